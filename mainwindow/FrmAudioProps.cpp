// The audio properties window.
#include "mainwindow/FrmAudioProps.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace S = qx::settings;

// Positions are slider values, and the sliders run with their minimum at the top, so a negative
// number is a boost: the -50 of "Dance" shows as 50. The list order matters elsewhere: it fills
// the preset box, the reset button and SelectPreset fall back on entry 0, and bandChanged selects
// entry 1. Entry 1 has all-zero bands that presetChanged does not apply, because its `user` flag
// is set.
const std::array<TEqPreset, 20> &EqPresets() {
  static const std::array<TEqPreset, 20> presets{{
      {"(Default)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"(User)", {}, true},
      {"Classical", {0, 0, 0, 0, 0, -10, 40, 40, 40, 50}, false},
      {"Club", {0, 0, -10, -20, -20, -20, -10, 0, 0, 0}, false},
      {"Dance", {-50, -40, -20, 5, 0, 20, 30, 20, 0, 0}, false},
      {"Full Bass", {-50, -50, -50, -30, -10, 10, 30, 50, 50, 50}, false},
      {"Full Bass & Treble", {-30, -20, 0, 30, 20, -10, -40, -50, -50, -50}, false},
      {"Full Treble", {50, 50, 50, 20, -10, -50, -80, -80, -80, -90}, false},
      {"Laptop", {-15, -50, -25, 20, 10, -5, -15, -30, -50, -60}, false},
      {"Large Hall", {-50, -50, -30, -20, 0, 20, 30, 30, 0, 0}, false},
      {"Live", {30, 0, -10, -15, -20, -20, -10, -5, -5, 0}, false},
      {"Loudness", {-90, -70, -50, -20, 0, -10, -20, -50, -70, -90}, false},
      {"Party", {-30, -30, 0, 0, 0, 0, 0, 0, -30, -30}, false},
      {"Pop", {10, -15, -25, -25, -15, 10, 20, 20, 10, 10}, false},
      {"Reggae", {0, 0, 5, 30, 0, -30, -30, 0, 0, 0}, false},
      {"Rock", {-40, -30, 30, 40, 20, -20, -40, -45, -45, -45}, false},
      {"Ska", {10, 20, 10, 0, -10, -20, -30, -35, -30, -25}, false},
      {"Soft", {-15, -5, 5, 15, 5, -15, -30, -40, -45, -50}, false},
      {"Soft Rock", {-15, -15, -10, 5, 15, 25, 15, 5, -10, -30}, false},
      {"Techno", {-30, -30, 0, 30, 20, 0, -20, -30, -30, -20}, false},
  }};
  return presets;
}

// Both ends belong to the snap zone: 5 becomes 0, while 6 stays 6.
int SnapBand(int position) { return position >= -5 && position <= 5 ? 0 : position; }
int SnapGain(int position) { return position >= -14 && position <= -10 ? -12 : position; }
// The limits themselves are kept: 499 becomes 0, but 500 stays 500.
int SnapBalance(int position) { return position != 0 && position > -500 && position < 500 ? 0 : position; }

// A "-" is kept wherever it stands, so "1.5 s" becomes "15" and "12-3" stays "12-3", which ShiftMs
// then reads as 0.
QString CleanShiftText(const QString &text) {
  QString out;
  for (QChar c : text)
    if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) out += c;
  return out;
}

// An empty text, a lone "-", a misplaced "-" and a number too large for an int all fail the
// conversion and give 0.
int ShiftMs(const QString &cleaned) {
  bool ok = false;
  const int v = cleaned.toInt(&ok);
  return ok ? v : 0;
}

namespace {
const char *const kBandLabels[10] = {"60", "170", "310", "600", "1K", "3K", "6K", "12K", "14K", "16K"};
}  // namespace

// Builds the controls, loads the settings into them and connects the handlers last, so that
// loading does not act like a user's change. The band sliders are the exception: buildEqualizer
// connects them at once, and `loading_` keeps their handler quiet instead.
TfrAudioProps::TfrAudioProps(QWidget *parent, CXMLPrefs &prefs, TAudioPropsHooks hooks)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prefs_(prefs),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frAudioProps"));
  setWindowTitle(Translate(CommandLangKey(Cmd::AudioSettings)));
  auto *main = new QVBoxLayout(this);

  cbEnableAudioSwitcher_ = new QCheckBox(Translate("AudioProps.cbEnableAudioSwitcher"), this);
  cbEnableAudioSwitcher_->setObjectName(QStringLiteral("cbEnableAudioSwitcher"));
  QFont bold = cbEnableAudioSwitcher_->font();
  bold.setBold(true);
  cbEnableAudioSwitcher_->setFont(bold);
  main->addWidget(cbEnableAudioSwitcher_);

  auto *top = new QHBoxLayout;
  top->addLayout(buildSwitches());
  top->addLayout(buildBalanceAndBoost());
  main->addLayout(top);

  QPushButton *btnReset = buildEqualizer(main);
  QPushButton *btnAddSound = buildStreamsRow(main);
  // The window keeps the size its controls need: a window manager then draws no resize handle
  // along the bottom edge and offers no maximise button.
  main->setSizeConstraint(QLayout::SetFixedSize);

  // Showing: the settings into the controls.
  cbDownsample_->setChecked(S::AudioSw_DownSamp.get(prefs_));
  cbEnableAudioSwitcher_->setChecked(S::AudioSw_Enabled.get(prefs_));
  // The box has three entries, so a stored value outside 0..2 is brought to the nearest one.
  cbNormalize_->setCurrentIndex(qBound(0, S::AudioSw_Norm.get(prefs_), 2));
  cbRegain_->setChecked(S::AudioSw_Regain.get(prefs_));
  tbBoost_->setValue(S::AudioSw_Boost.get(prefs_));
  edtShift_->setText(QString::number(S::AudioSw_Shift.get(prefs_)));
  // Without this flag the first band set below would run bandChanged, whose storeEq writes all ten
  // slider positions over settings that the loop has still to read.
  loading_ = true;
  cbEqEnabled_->setChecked(S::AudioSw_Eq_Enabled.get(prefs_));
  // The gain is stored positive but the slider runs from -25 to -5, so a stored 12 becomes
  // position -12. The bands are stored as their raw positions and need no change of sign.
  tbGain_->setValue(-S::AudioSw_Eq_Gain.get(prefs_));
  for (int i = 0; i < 10; ++i) bands_[std::size_t(i)]->setValue(S::AudioSw_Eq_Band.at(i + 1).get(prefs_));
  SelectPreset(S::AudioSw_Eq_Preset.get(prefs_));
  loading_ = false;
  fillStreams();
  // The boost slider is not connected yet, so its handler is called by hand to fill the label and,
  // with a video present, to send the boost to the player.
  boostChanged();
  // From here on the handler of the shift text may call ApplyToPlayer.
  shiftLoading_ = false;
  updateSwitcherControls();
  updateEqControls();
  cbEnableAudioSwitcher_->setFocus();

  connectControls(btnReset, btnAddSound);
}

// The switcher's own settings: normalisation, regain, down-sampling and the time shift.
QVBoxLayout *TfrAudioProps::buildSwitches() {
  auto *switches = new QVBoxLayout;
  cbNormalize_ = new QComboBox(this);
  cbNormalize_->setObjectName(QStringLiteral("cbNormalize"));
  cbNormalize_->addItems({Translate("AudioProps.cbNormalizeOff"), Translate("AudioProps.cbNormalize1"),
                          Translate("AudioProps.cbNormalize2")});
  cbNormalize_->setToolTip(Translate("AudioProps.cbNormalize.Hint"));
  cbRegain_ = new QCheckBox(Translate("AudioProps.cbRegain"), this);
  cbRegain_->setObjectName(QStringLiteral("cbRegain"));
  cbDownsample_ = new QCheckBox(Translate("AudioProps.cbDownsample"), this);
  cbDownsample_->setObjectName(QStringLiteral("cbDownsample"));
  switches->addWidget(cbNormalize_);
  switches->addWidget(cbRegain_);
  switches->addWidget(cbDownsample_);
  gbTimeshift_ = new QGroupBox(Translate("AudioProps.gbTimeshift"), this);
  gbTimeshift_->setObjectName(QStringLiteral("gbTimeshift"));
  auto *shiftRow = new QHBoxLayout(gbTimeshift_);
  edtShift_ = new QLineEdit(gbTimeshift_);
  edtShift_->setObjectName(QStringLiteral("edtShift"));
  edtShift_->installEventFilter(this);
  // The group box is watched for a double click, which eventFilter turns into a shift of 0.
  gbTimeshift_->installEventFilter(this);
  auto *up = new QPushButton(QStringLiteral("+"), gbTimeshift_);
  auto *down = new QPushButton(QStringLiteral("-"), gbTimeshift_);
  up->setObjectName(QStringLiteral("UpDown1Up"));
  down->setObjectName(QStringLiteral("UpDown1Down"));
  for (QPushButton *b : {up, down}) {
    b->setFixedWidth(24);
    // Push buttons in a dialog are auto-default, so Enter could otherwise press one of them.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, b, up] {
      // One click moves the shift by 100 ms within -32767..32767: 32700 plus 100 gives 32767. An
      // unreadable text counts as 0, so "+" then gives 100. Setting the text fires textChanged,
      // which brings the new shift to the player.
      const int v = qBound(-32767, ShiftMs(CleanShiftText(edtShift_->text())) + (b == up ? 100 : -100), 32767);
      edtShift_->setText(QString::number(v));
    });
  }
  shiftRow->addWidget(edtShift_);
  shiftRow->addWidget(up);
  shiftRow->addWidget(down);
  switches->addWidget(gbTimeshift_);
  return switches;
}

QVBoxLayout *TfrAudioProps::buildBalanceAndBoost() {
  auto *right = new QVBoxLayout;
  auto *gbBalance = new QGroupBox(Translate("AudioProps.Balance"), this);
  gbBalance->setObjectName(QStringLiteral("gbBalance"));
  tbBalance_ = new QSlider(Qt::Horizontal, gbBalance);
  tbBalance_->setObjectName(QStringLiteral("tbBalance"));
  // The unit is a hundredth of a percent: balanceChanged shows 10000 as "100 %".
  tbBalance_->setRange(-10000, 10000);
  tbBalance_->setTickInterval(100);
  tbBalance_->setSingleStep(100);
  tbBalance_->setPageStep(1000);
  (new QVBoxLayout(gbBalance))->addWidget(tbBalance_);
  auto *gbBoost = new QGroupBox(Translate("AudioProps.gbAudioBoost"), this);
  gbBoost->setObjectName(QStringLiteral("gbAudioBoost"));
  auto *boostRow = new QHBoxLayout(gbBoost);
  tbBoost_ = new QSlider(Qt::Horizontal, gbBoost);
  tbBoost_->setObjectName(QStringLiteral("tbBoost"));
  // The unit is a tenth of a decibel, so the slider covers 0.0 to 3.0 dB.
  tbBoost_->setRange(0, 30);
  lblBoost_ = new QLabel(gbBoost);
  lblBoost_->setObjectName(QStringLiteral("lblBoost"));
  lblBoost_->setMinimumWidth(50);
  boostRow->addWidget(tbBoost_);
  boostRow->addWidget(lblBoost_);
  right->addWidget(gbBalance);
  right->addWidget(gbBoost);
  return right;
}

// The equaliser group, added to `main`; its reset button is returned.
QPushButton *TfrAudioProps::buildEqualizer(QVBoxLayout *main) {
  auto *gbEq = new QGroupBox(Translate("AudioProps.Eq"), this);
  gbEq->setObjectName(QStringLiteral("gbEq"));
  auto *eq = new QGridLayout(gbEq);
  cbEqEnabled_ = new QCheckBox(Translate("AudioProps.Eq.Enabled"), gbEq);
  cbEqEnabled_->setObjectName(QStringLiteral("cbEqEnabled"));
  eq->addWidget(cbEqEnabled_, 0, 0, 1, 4);
  eq->addWidget(new QLabel(Translate("AudioProps.Eq.Preset"), gbEq), 0, 4, 1, 2);
  cbPreset_ = new QComboBox(gbEq);
  cbPreset_->setObjectName(QStringLiteral("cbPreset"));
  for (const TEqPreset &p : EqPresets()) cbPreset_->addItem(QString::fromLatin1(p.name));
  eq->addWidget(cbPreset_, 0, 6, 1, 3);
  auto *btnReset = new QPushButton(Translate("AudioProps.Eq.Reset"), gbEq);
  // updateEqControls finds the button by this name, as no member holds it; the two must stay the
  // same.
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setAutoDefault(false);
  eq->addWidget(btnReset, 0, 9, 1, 2);
  tbGain_ = new QSlider(Qt::Vertical, gbEq);
  tbGain_->setObjectName(QStringLiteral("tbGain"));
  tbGain_->setInvertedAppearance(true);  // the minimum at the top
  tbGain_->setRange(-25, -5);
  tbGain_->setValue(-12);
  pnGain_ = new QLabel(gbEq);
  pnGain_->setObjectName(QStringLiteral("pnGain"));
  eq->addWidget(new QLabel(Translate("AudioProps.Eq.Gain"), gbEq), 1, 0);
  eq->addWidget(tbGain_, 2, 0, Qt::AlignHCenter);
  eq->addWidget(pnGain_, 3, 0, Qt::AlignHCenter);
  for (int i = 0; i < 10; ++i) {
    auto *band = new QSlider(Qt::Vertical, gbEq);
    band->setObjectName(QStringLiteral("tbBand_%1").arg(i + 1));
    // The minimum is at the top here too, and updateEqControls shows the negated position, so the
    // top reads 100 and the bottom -100.
    band->setInvertedAppearance(true);
    band->setRange(-100, 100);
    band->setTickInterval(10);
    band->setTickPosition(QSlider::TicksBothSides);
    band->setMinimumHeight(120);
    auto *value = new QLabel(gbEq);
    value->setObjectName(QStringLiteral("pnBandVal%1").arg(i + 1));
    bands_[std::size_t(i)] = band;
    bandValues_[std::size_t(i)] = value;
    eq->addWidget(new QLabel(QLatin1String(kBandLabels[i]), gbEq), 1, i + 1, Qt::AlignHCenter);
    eq->addWidget(band, 2, i + 1, Qt::AlignHCenter);
    eq->addWidget(value, 3, i + 1, Qt::AlignHCenter);
    // The handler is not told which band moved; it goes through all ten.
    connect(band, &QSlider::valueChanged, this, [this] { bandChanged(); });
  }
  main->addWidget(gbEq);
  return btnReset;
}

// The sound stream row, added to `main`; its add button is returned.
QPushButton *TfrAudioProps::buildStreamsRow(QVBoxLayout *main) {
  auto *streams = new QHBoxLayout;
  cbSoundStream_ = new QComboBox(this);
  cbSoundStream_->setObjectName(QStringLiteral("cbSoundStream"));
  auto *btnAddSound = new QPushButton(Translate(CommandLangKey(Cmd::ExternalAudio)), this);
  btnAddSound->setObjectName(QStringLiteral("btnAddSound"));
  btnAddSound->setAutoDefault(false);
  streams->addWidget(cbSoundStream_, 1);
  streams->addWidget(btnAddSound);
  main->addLayout(streams);
  return btnAddSound;
}

void TfrAudioProps::connectControls(QPushButton *btnReset, QPushButton *btnAddSound) {
  // The click itself just enables or greys the other controls. The player gets the switch from
  // ApplyToPlayer, at the next shift change or at closing.
  connect(cbEnableAudioSwitcher_, &QCheckBox::clicked, this, [this] {
    updateSwitcherControls();
    updateEqControls();
  });
  connect(cbNormalize_, &QComboBox::currentIndexChanged, this, [this] { updateSwitcherControls(); });
  connect(tbBoost_, &QSlider::valueChanged, this, [this] { boostChanged(); });
  connect(tbBalance_, &QSlider::valueChanged, this, [this] { balanceChanged(); });
  connect(tbGain_, &QSlider::valueChanged, this, [this] { gainChanged(); });
  connect(cbPreset_, &QComboBox::currentIndexChanged, this, [this] { presetChanged(); });
  connect(btnReset, &QPushButton::clicked, this, [this] {
    // With the flag off, the bands moved below do not turn the preset to "(User)". If another
    // preset was selected, setCurrentIndex runs presetChanged, which zeroes the bands itself and
    // sets the flag again, so the loop finds nothing to move. If entry 0 was already selected, no
    // signal comes and the loop does the work with the flag still off.
    presetFollowsBands_ = false;
    cbPreset_->setCurrentIndex(0);
    for (QSlider *b : bands_) b->setValue(0);
    tbGain_->setValue(-12);
    presetFollowsBands_ = true;
  });
  connect(cbEqEnabled_, &QCheckBox::clicked, this, [this](bool on) {
    S::AudioSw_Eq_Enabled.set(prefs_, on);
    if (hooks_.applyEQ) hooks_.applyEQ();
  });
  connect(edtShift_, &QLineEdit::textChanged, this, [this] {
    if (edtShift_->text().isEmpty()) {
      // Setting "0" fires textChanged again, and that inner run applies the shift; returning here
      // avoids a second pass.
      edtShift_->setText(QStringLiteral("0"));
      return;
    }
    if (!shiftLoading_) ApplyToPlayer();
  });
  // `activated` comes from a user's choice and not from setCurrentIndex, so filling the list does
  // not switch the stream.
  connect(cbSoundStream_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || cbSoundStream_->count() == 0) return;
    if (hooks_.setStream) hooks_.setStream(index);
    // The balance slider takes over what the player reports after the switch; a changed value runs
    // balanceChanged.
    if (hooks_.getBalance) tbBalance_->setValue(hooks_.getBalance());
  });
  connect(btnAddSound, &QPushButton::clicked, this, [this] {
    const int before = hooks_.streamsCount ? hooks_.streamsCount() : 0;
    if (hooks_.openExternalAudio) hooks_.openExternalAudio();
    fillStreams();
    const int after = hooks_.streamsCount ? hooks_.streamsCount() : 0;
    // A higher count means a sound file was added, and it is taken to be the last stream: from 2
    // to 3 streams, index 2 is chosen. With an unchanged count the selection stays as fillStreams
    // left it. setStream is called directly because setCurrentIndex does not emit `activated`.
    if (after > before && hooks_.setStream) {
      hooks_.setStream(after - 1);
      cbSoundStream_->setCurrentIndex(after - 1);
    }
  });
}

int TfrAudioProps::Boost() const { return tbBoost_->value(); }

// Rebuilds the list from the player; without a video it stays empty. A stream without a name is
// shown by its number counted from 1.
void TfrAudioProps::fillStreams() {
  cbSoundStream_->clear();
  const int count = hooks_.hasVideo && hooks_.hasVideo() && hooks_.streamsCount ? hooks_.streamsCount() : 0;
  for (int i = 0; i < count; ++i) {
    const QString name = hooks_.streamName ? hooks_.streamName(i) : QString();
    cbSoundStream_->addItem(name.isEmpty() ? QString::number(i + 1) : name);
  }
  const int current = count > 0 && hooks_.streamIndex ? hooks_.streamIndex() : -1;
  if (current >= 0 && current < count) cbSoundStream_->setCurrentIndex(current);
}

// The name is matched regardless of case, and an unknown one selects entry 0.
void TfrAudioProps::SelectPreset(const QString &name) {
  int index = 0;
  for (int i = 0; i < cbPreset_->count(); ++i)
    if (cbPreset_->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  const bool wasLoading = loading_;
  loading_ = true;  // selecting the stored preset does not move the stored bands
  // presetChanged does not check `loading_`; this blocker is what keeps it from running and
  // overwriting the bands.
  const QSignalBlocker block(cbPreset_);
  cbPreset_->setCurrentIndex(index);
  // The former value is put back rather than false, since the constructor calls this in the middle
  // of its own loading.
  loading_ = wasLoading;
}

void TfrAudioProps::updateSwitcherControls() {
  const bool on = cbEnableAudioSwitcher_->isChecked();
  cbDownsample_->setEnabled(on);
  cbNormalize_->setEnabled(on);
  tbBoost_->setEnabled(on);
  gbTimeshift_->setEnabled(on);
  // Regain can be chosen with the first normalisation mode alone, the entry that ApplyToPlayer
  // reports as NormalizeMode1.
  cbRegain_->setEnabled(on && cbNormalize_->currentIndex() == 1);
}

void TfrAudioProps::updateEqControls() {
  pnGain_->setText(QString::number(-tbGain_->value()) + QStringLiteral("db"));
  for (int i = 0; i < 10; ++i) bandValues_[std::size_t(i)]->setText(QString::number(-bands_[std::size_t(i)]->value()));
  // The controls follow the switcher box, not the equaliser's own box, so the bands can be set
  // while the equaliser is off.
  const bool on = cbEnableAudioSwitcher_->isChecked();
  cbEqEnabled_->setEnabled(on);
  tbGain_->setEnabled(on);
  for (QSlider *b : bands_) b->setEnabled(on);
  cbPreset_->setEnabled(on);
  if (QWidget *reset = findChild<QWidget *>(QStringLiteral("btnReset"))) reset->setEnabled(on);
}

// The settings count the bands from 1, the array from 0.
void TfrAudioProps::storeEq() {
  for (int i = 0; i < 10; ++i) S::AudioSw_Eq_Band.at(i + 1).set(prefs_, bands_[std::size_t(i)]->value());
}

void TfrAudioProps::bandChanged() {
  if (loading_) return;
  for (QSlider *b : bands_)
    if (SnapBand(b->value()) != b->value()) {
      // Blocked, because a signal from the snapped slider would enter this handler again.
      const QSignalBlocker block(b);
      b->setValue(SnapBand(b->value()));
    }
  if (presetFollowsBands_) {
    const QSignalBlocker block(cbPreset_);
    cbPreset_->setCurrentIndex(1);
  }
  // applyEQ takes no values and sends the stored settings, so storing has to come first.
  storeEq();
  if (hooks_.applyEQ) hooks_.applyEQ();
  updateEqControls();
}

// Works like bandChanged for one slider: position -11 snaps to -12, is stored as 12 and shown as
// "12db".
void TfrAudioProps::gainChanged() {
  if (loading_) return;
  if (SnapGain(tbGain_->value()) != tbGain_->value()) {
    const QSignalBlocker block(tbGain_);
    tbGain_->setValue(SnapGain(tbGain_->value()));
  }
  S::AudioSw_Eq_Gain.set(prefs_, -tbGain_->value());
  if (hooks_.applyEQ) hooks_.applyEQ();
  updateEqControls();
}

// Copies the preset's bands into the sliders. "(User)" returns early and leaves the bands alone.
void TfrAudioProps::presetChanged() {
  const int index = cbPreset_->currentIndex();
  if (index < 0 || index >= int(EqPresets().size()) || EqPresets()[std::size_t(index)].user) return;
  presetFollowsBands_ = false;
  // Each slider that moves runs bandChanged, which snaps and stores; the 5 in the fourth band of
  // "Dance" thus ends at 0. The flag is off meanwhile, or the first moved band would switch the
  // box to "(User)".
  for (int i = 0; i < 10; ++i) bands_[std::size_t(i)]->setValue(EqPresets()[std::size_t(index)].bands[std::size_t(i)]);
  presetFollowsBands_ = true;
  // Bands already at the preset's values moved nothing: the settings follow all the same.
  storeEq();
  S::AudioSw_Eq_Preset.set(prefs_, cbPreset_->currentText());
  if (hooks_.applyEQ) hooks_.applyEQ();
  updateEqControls();
}

// Changes the boost alone in the player's record and sends the record on with its other fields as
// they stand. The label follows even without a video: position 15 reads "1.5 dB".
void TfrAudioProps::boostChanged() {
  if (hooks_.hasVideo && hooks_.hasVideo() && hooks_.record && hooks_.setAudioParams) {
    TAudioParams &r = hooks_.record();
    r.Boost = tbBoost_->value();
    hooks_.setAudioParams(r);
  }
  lblBoost_->setText(QString::asprintf("%0.1f dB", tbBoost_->value() / 10.0));
}

void TfrAudioProps::balanceChanged() {
  const int snapped = SnapBalance(tbBalance_->value());
  if (snapped != tbBalance_->value()) {
    tbBalance_->setValue(snapped);  // runs this handler again with the snapped value
    return;
  }
  // Rounded to whole percent, halves away from zero: 2550 shows as "26 %".
  const QString hint = QString::number(int(std::lround(snapped / 100.0))) + QStringLiteral(" %");
  tbBalance_->setToolTip(hint);
  QToolTip::hideText();
  // A balance set while the window is hidden pops up no tip at the cursor.
  if (tbBalance_->isVisible()) QToolTip::showText(QCursor::pos(), hint, tbBalance_);
  if (hooks_.fileLoaded && hooks_.fileLoaded() && hooks_.setBalance) hooks_.setBalance(snapped);
}

// Copies the controls into the player's own record, stores the equaliser settings and sends both.
// Without a video or a record it returns before storing anything. A shift change comes through
// here too, so it also sends the switches as they stand at that moment.
void TfrAudioProps::ApplyToPlayer() {
  if (!hooks_.hasVideo || !hooks_.hasVideo() || !hooks_.record) return;
  TAudioParams &r = hooks_.record();
  // Compared before the next line overwrites r.Enabled; afterwards the two would agree.
  SwitcherChanged = cbEnableAudioSwitcher_->isChecked() != (r.Enabled != 0);
  r.Enabled = cbEnableAudioSwitcher_->isChecked() ? -1 : 0;
  r.DownSample = cbDownsample_->isChecked() ? -1 : 0;
  r.ShiftMs = ShiftMs(CleanShiftText(edtShift_->text()));
  // The three entries become two flags, with -1 for true: entry 0 clears both, entry 1 sets
  // Normalize and NormalizeMode1, entry 2 sets Normalize alone.
  r.Normalize = cbNormalize_->currentIndex() > 0 ? -1 : 0;
  r.Regain = cbRegain_->isChecked() ? -1 : 0;
  r.NormalizeMode1 = cbNormalize_->currentIndex() == 1 ? -1 : 0;
  r.Boost = tbBoost_->value();
  S::AudioSw_Eq_Enabled.set(prefs_, cbEqEnabled_->isChecked());
  S::AudioSw_Eq_Gain.set(prefs_, -tbGain_->value());
  storeEq();
  S::AudioSw_Eq_Preset.set(prefs_, cbPreset_->currentText());
  if (hooks_.applyEQ) hooks_.applyEQ();
  if (hooks_.setAudioParams) hooks_.setAudioParams(r);
}

// Returning true swallows the event, false lets the edit handle it. Text pasted from the edit's
// context menu does not pass this key filter; CleanShiftText deals with it later.
bool TfrAudioProps::eventFilter(QObject *watched, QEvent *e) {
  if (watched == edtShift_ && e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    const QString t = k->text();
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left ||
        k->key() == Qt::Key_Right || k->key() == Qt::Key_Home || k->key() == Qt::Key_End || t.isEmpty())
      return false;
    // One "-" is let through at any position; a second is dropped.
    if (t == QStringLiteral("-")) return edtShift_->text().contains(QLatin1Char('-'));
    // A further 0 is dropped while the text is just "0". Other digits pass, so "05" can arise and
    // is read as 5.
    if (t.size() == 1 && t[0].isDigit()) return t == QStringLiteral("0") && edtShift_->text() == QStringLiteral("0");
    return true;  // anything else is dropped
  }
  if (watched == gbTimeshift_ && e->type() == QEvent::MouseButtonDblClick) {
    edtShift_->setText(QStringLiteral("0"));
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

// accept, reject and the window's close button all end here, so Escape applies the values as well.
// ShiftText is filled before QDialog::done ends the dialog, since the caller reads it afterwards.
void TfrAudioProps::done(int result) {
  ShiftText = CleanShiftText(edtShift_->text());
  ApplyToPlayer();
  QDialog::done(result);
}
