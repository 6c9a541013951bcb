/*
 * Edits a schedule in two layers. Apply writes the schedule itself (enabled flags, action, due
 * times, alarm source), while CloseWindow writes the positions of the controls and starts the
 * timers. Apply ends through CloseWindow, so closing without applying keeps the positions but
 * leaves the schedule as it was. LoadFromSettings fills the controls and notes which sections are
 * on, for ApplyEnabled to compare with. Code that ticks a box or radio button must itself call
 * enableControls or the matching handler, since setChecked does not emit clicked.
 */
#include "mainwindow/SchedulerWindow.h"

#include "core/CommandCatalogue.h"
#include "skin/PrevNextEdit.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/Scheduler.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace S = qx::settings;
using namespace qx::scheduler;

namespace {

QComboBox *list(QWidget *parent, const char *name, const QStringList &items) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  return c;
}

QStringList hours() {
  QStringList out;
  for (int h = 0; h < 24; ++h) out << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
  return out;
}

// Twelve items in steps of five: item 6 is "30". The settings keep the position, and TScheduler
// multiplies it by five, so another step here would have to be matched there.
QStringList minutes() {
  QStringList out;
  for (int m = 0; m < 60; m += 5) out << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
  return out;
}

// A position outside the list clears the selection: 12 in the minute list (0..11) gives -1, and a
// stored -1 stays unselected.
void setIndex(QComboBox *c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); }

// A header bar whose click flips its check box.
class THeaderBar : public QWidget {
 public:
  THeaderBar(QWidget *parent, const char *name, QCheckBox *box, const QString &text) : QWidget(parent), box_(box) {
    setObjectName(QLatin1String(name));
    setAutoFillBackground(true);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    box->setParent(this);
    auto *label = new QLabel(text, this);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    h->addWidget(box);
    h->addWidget(label, 1);
  }

 protected:
  // click() emits clicked, on which enableControls depends; setChecked would change the tick and
  // leave the other controls behind. A press on the box itself is taken by the box and does not
  // arrive here, so it is not flipped twice.
  void mousePressEvent(QMouseEvent *) override { box_->click(); }

 private:
  QCheckBox *box_;
};

}  // namespace

TfrScheduler::TfrScheduler(CXMLPrefs *prefs, TScheduler &scheduler, Hooks hooks, QWidget *parent)
    : QDialog(parent), prefs_(prefs), scheduler_(scheduler), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frScheduler"));
  setWindowTitle(Translate(CommandLangKey(Cmd::Scheduler)));
  auto *v = new QVBoxLayout(this);

  // Power-off section
  cbPowerOff_ = new QCheckBox(this);
  cbPowerOff_->setObjectName(QStringLiteral("cbPowerOff"));
  v->addWidget(new THeaderBar(this, "Panel1", cbPowerOff_, Translate("Scheduler.PowerOffTitle")));
  auto *g = new QGridLayout;
  QStringList modes, conds;
  for (const char *k : {"Scheduler.PowerOff.Mode.0", "Scheduler.PowerOff.Mode.1", "Scheduler.PowerOff.Mode.2",
                        "Scheduler.PowerOff.Mode.3", "Scheduler.PowerOff.Mode.4", "Scheduler.PowerOff.Mode.5"})
    modes << Translate(k);
  for (const char *k : {"Scheduler.PowerOff.Cond.0", "Scheduler.PowerOff.Cond.1", "Scheduler.PowerOff.Cond.2"})
    conds << Translate(k);
  cbPowerOff_Mode_ = list(this, "cbPowerOff_Mode", modes);
  cbPowerOff_Cond_ = list(this, "cbPowerOff_Cond", conds);
  rbInThisTime_ = new QRadioButton(Translate("Scheduler.AtGivenTime"), this);
  rbInThisTime_->setObjectName(QStringLiteral("rbInThisTime"));
  rbAfterThisTime_ = new QRadioButton(Translate("Scheduler.OnTimeElapsed"), this);
  rbAfterThisTime_->setObjectName(QStringLiteral("rbAfterThisTime"));
  // The four radio buttons share one parent, and Qt would treat them as one exclusive set. Two
  // groups keep the time choice and the alarm source apart, so picking a playlist entry does not
  // clear the power-off choice.
  auto *timeGroup = new QButtonGroup(this);
  timeGroup->addButton(rbInThisTime_);
  timeGroup->addButton(rbAfterThisTime_);
  lblTime_ = new QLabel(Translate("Scheduler.Time"), this);
  cbHr_ = list(this, "cbHr", hours());
  lbl1_ = new QLabel(QStringLiteral(":"), this);
  cbMn_ = list(this, "cbMn", minutes());
  g->addWidget(cbPowerOff_Mode_, 0, 0, 1, 2);
  g->addWidget(cbPowerOff_Cond_, 0, 2, 1, 3);
  g->addWidget(rbInThisTime_, 1, 0, 1, 2);
  g->addWidget(rbAfterThisTime_, 1, 2, 1, 3);
  g->addWidget(lblTime_, 2, 0);
  g->addWidget(cbHr_, 2, 1);
  g->addWidget(lbl1_, 2, 2);
  g->addWidget(cbMn_, 2, 3);
  v->addLayout(g);

  // Alarm section
  cbAlarm_ = new QCheckBox(this);
  cbAlarm_->setObjectName(QStringLiteral("cbAlarm"));
  v->addWidget(new THeaderBar(this, "Panel3", cbAlarm_, Translate("Scheduler.AlarmTitle")));
  auto *a = new QGridLayout;
  cbHr2_ = list(this, "cbHr2", hours());
  cbMn2_ = list(this, "cbMn2", minutes());
  a->addWidget(new QLabel(Translate("Scheduler.Time"), this), 0, 0);
  a->addWidget(cbHr2_, 0, 1);
  a->addWidget(new QLabel(QStringLiteral(":"), this), 0, 2);
  a->addWidget(cbMn2_, 0, 3);
  cbVolume_ = new QCheckBox(Translate("Config.Mouse.WheelType.0"), this);
  cbVolume_->setObjectName(QStringLiteral("cbVolume"));
  // The alarm volume: a number between two arrow buttons that step it by 5 within 0..100
  // (held buttons repeat, the wheel steps too); no free text.
  VolumeEdit_ = new TPrevNextEdit(this);
  VolumeEdit_->setObjectName(QStringLiteral("VolumeEdit"));
  VolumeEdit_->setFixedSize(80, 17);
  VolumeEdit_->SetText(QStringLiteral("50"));
  VolumeEdit_->SetOnPrevClick([this] { VolumeDown(); });
  VolumeEdit_->SetOnNextClick([this] { VolumeUp(); });
  // The volume box sits below its check box, at the same left edge.
  a->addWidget(cbVolume_, 1, 0, 1, 2);
  a->addWidget(VolumeEdit_, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
  rbPlayFile_ = new QRadioButton(Translate("Scheduler.Playfile"), this);
  rbPlayFile_->setObjectName(QStringLiteral("rbPlayFile"));
  edtFilePath_ = new QLineEdit(this);
  edtFilePath_->setObjectName(QStringLiteral("edtFilePath"));
  btnBrowse_ = new QPushButton(QStringLiteral("..."), this);
  btnBrowse_->setObjectName(QStringLiteral("btnBrowse"));
  // Push buttons in a dialog are auto-default, and Enter in the path line would press one of them.
  // The bottom buttons are treated the same way.
  btnBrowse_->setAutoDefault(false);
  rbFromPlaylist_ = new QRadioButton(Translate("Scheduler.FromPlaylist"), this);
  rbFromPlaylist_->setObjectName(QStringLiteral("rbFromPlaylist"));
  auto *playGroup = new QButtonGroup(this);
  playGroup->addButton(rbPlayFile_);
  playGroup->addButton(rbFromPlaylist_);
  cbPlaylist_ = list(this, "cbPlaylist", {});
  a->addWidget(rbPlayFile_, 3, 0);
  a->addWidget(edtFilePath_, 3, 1, 1, 3);
  a->addWidget(btnBrowse_, 3, 4);
  a->addWidget(rbFromPlaylist_, 4, 0);
  a->addWidget(cbPlaylist_, 4, 1, 1, 4);
  v->addLayout(a);

  cbShowPLEnd_ = new QCheckBox(Translate("Scheduler.ShowPLEnd"), this);
  cbShowPLEnd_->setObjectName(QStringLiteral("cbShowPLEnd"));
  cbShowPLEnd_->setToolTip(Translate("Scheduler.ShowPLEnd.Hint"));
  cbSaveState_ = new QCheckBox(Translate("Scheduler.KeepState"), this);
  cbSaveState_->setObjectName(QStringLiteral("cbSaveState"));
  v->addWidget(cbShowPLEnd_);
  v->addWidget(cbSaveState_);
  auto *buttons = new QHBoxLayout;
  btnApply_ = new QPushButton(Translate("SubsProps.Ok"), this);
  btnApply_->setObjectName(QStringLiteral("btnApply"));
  btnCancel_ = new QPushButton(Translate("Scheduler.Reset"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnClose_ = new QPushButton(Translate("SubsProps.Close"), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  for (QPushButton *b : {btnApply_, btnCancel_, btnClose_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  v->addLayout(buttons);

  connect(cbPowerOff_, &QCheckBox::clicked, this, [this] { enableControls(); });
  connect(cbAlarm_, &QCheckBox::clicked, this, [this] { enableControls(); });
  connect(cbVolume_, &QCheckBox::clicked, this, [this] { enableControls(); });
  connect(cbPowerOff_Cond_, &QComboBox::currentIndexChanged, this, [this] { conditionChanged(); });
  connect(rbPlayFile_, &QRadioButton::clicked, this, [this] { playFileChosen(); });
  connect(rbFromPlaylist_, &QRadioButton::clicked, this, [this] { fromPlaylistChosen(); });
  connect(btnBrowse_, &QPushButton::clicked, this, [this] {
    const QString file = hooks_.browseFile ? hooks_.browseFile() : QString();
    if (file.isEmpty()) return;
    // setChecked emits no clicked, so playFileChosen is called by hand to drop the playlist entry
    // and enable the path line. An empty result has already returned, with the earlier choice
    // untouched.
    rbPlayFile_->setChecked(true);
    playFileChosen();
    edtFilePath_->setText(file);
  });
  connect(btnApply_, &QPushButton::clicked, this, &TfrScheduler::Apply);
  connect(btnCancel_, &QPushButton::clicked, this, [this] {
    // The alarm source is cleared here and not in ResetControls, because the constructor calls
    // that too and would wipe a stored alarm file.
    ResetControls();
    S::Scheduler_Alarma_FromPlaylistFile.set(prefs_, QString());
    S::Scheduler_Alarma_PlayFile.set(prefs_, QString());
  });
  connect(btnClose_, &QPushButton::clicked, this, &TfrScheduler::CloseWindow);
  ResetControls();
}

// The start values are an interval of one hour (items 1 and 0) and an alarm at 07:00 (items 7 and
// 0). The applied flags stay as they are, so after a reset of a schedule in force the Apply button
// remains enabled and can switch it off.
void TfrScheduler::ResetControls() {
  cbSaveState_->setChecked(false);
  cbPowerOff_->setChecked(false);
  setIndex(cbPowerOff_Mode_, 0);
  setIndex(cbPowerOff_Cond_, 0);
  rbAfterThisTime_->setChecked(true);
  setIndex(cbHr_, 1);
  setIndex(cbMn_, 0);
  rbPlayFile_->setChecked(true);
  playFileChosen();
  cbAlarm_->setChecked(false);
  setIndex(cbHr2_, 7);
  setIndex(cbMn2_, 0);
  edtFilePath_->clear();
  cbPlaylist_->setCurrentIndex(-1);
  cbVolume_->setChecked(false);
  VolumeEdit_->SetText(QStringLiteral("50"));
  enableControls();
  // These two settings hand the power-off over to the end of the file or playlist. The constructor
  // comes through here as well, so making the window clears them when no schedule is kept.
  if (prefs_ && !S::Scheduler_SaveState.get(prefs_)) {
    S::Scheduler_PowerOff_OnFileEnd.set(prefs_, false);
    S::Playlist_OnPlayListEnd.set(prefs_, -1);
  }
}

void TfrScheduler::LoadFromSettings() {
  CXMLPrefs *p = prefs_;
  cbSaveState_->setChecked(S::Scheduler_SaveState.get(p));
  cbShowPLEnd_->setChecked(S::FrontEnd_ShowPLEnd.get(p));
  cbPowerOff_->setChecked(S::Scheduler_PowerOff_Enabled.get(p));
  cbAlarm_->setChecked(S::Scheduler_Alarma_Enabled.get(p));
  appliedPowerOff_ = cbPowerOff_->isChecked();
  appliedAlarm_ = cbAlarm_->isChecked();
  setIndex(cbPowerOff_Mode_, S::Scheduler_PowerOff_Mode.get(p));
  setIndex(cbPowerOff_Cond_, S::Scheduler_PowerOff_Cond.get(p));
  setIndex(cbHr_, S::Scheduler_PowerOff_Hour.get(p));
  setIndex(cbMn_, S::Scheduler_PowerOff_Min.get(p));
  // TimeType is true for a time of day, the reverse of TimeKind, where a value other than 0 is an
  // interval. TimeType restores the radio buttons; TimeKind steers the tick.
  const bool atTime = S::Scheduler_PowerOff_TimeType.get(p);
  rbInThisTime_->setChecked(atTime);
  rbAfterThisTime_->setChecked(!atTime);
  cbVolume_->setChecked(S::Scheduler_Alarma_DoVolume.get(p));
  VolumeEdit_->SetText(S::Scheduler_Alarma_Volume.text(p));
  setIndex(cbHr2_, S::Scheduler_Alarma_Hour.get(p));
  setIndex(cbMn2_, S::Scheduler_Alarma_Min.get(p));
  // Despite its name this setting holds the alarm's source: true for a file, false for a playlist
  // entry. CloseWindow writes it from the same radio button.
  const bool playFile = S::Scheduler_PowerOff_PlayType.get(p);
  rbPlayFile_->setChecked(playFile);
  rbFromPlaylist_->setChecked(!playFile);
  cbPlaylist_->clear();
  if (hooks_.playlistNames) cbPlaylist_->addItems(hooks_.playlistNames());
  // Item i of the list stands for paths_[i], so both are renewed together and Apply can turn a
  // position back into a path. A stored path that is not among them gives -1, no selection.
  paths_ = hooks_.playlistPaths ? hooks_.playlistPaths() : QStringList();
  const QString entry = S::Scheduler_Alarma_FromPlaylistFile.get(p);
  cbPlaylist_->setCurrentIndex(entry.isEmpty() ? -1 : int(paths_.indexOf(entry)));
  const QString file = S::Scheduler_Alarma_PlayFile.get(p);
  if (!file.isEmpty()) edtFilePath_->setText(DecodeForm(file));
  enableControls();
}

// Goes from broad to narrow: each section first follows its check box, then the alarm source that
// is not chosen is switched off again. In the other order the loop would undo the finer choice.
void TfrScheduler::enableControls() {
  const bool power = cbPowerOff_->isChecked();
  for (QWidget *w : std::initializer_list<QWidget *>{rbInThisTime_, rbAfterThisTime_, cbPowerOff_Mode_, cbPowerOff_Cond_, cbHr_, cbMn_})
    w->setEnabled(power);
  const bool alarm = cbAlarm_->isChecked();
  for (QWidget *w : std::initializer_list<QWidget *>{cbHr2_, cbMn2_, rbPlayFile_, edtFilePath_, btnBrowse_, rbFromPlaylist_, cbPlaylist_, cbVolume_})
    w->setEnabled(alarm);
  if (alarm) {
    if (rbPlayFile_->isChecked()) {
      cbPlaylist_->setEnabled(false);
    } else {
      edtFilePath_->setEnabled(false);
      btnBrowse_->setEnabled(false);
    }
  }
  // Reads the enabled state of cbVolume_, which the alarm loop has just set, so it must stay below
  // that loop.
  VolumeEdit_->setEnabled(cbVolume_->isEnabled() && cbVolume_->isChecked());
  conditionChanged();
  btnApply_->setEnabled(ApplyEnabled());
}

// True when a section is ticked or when a tick differs from what was applied. With both boxes
// clear, an alarm in force still allows Apply, which is how it is turned off; with nothing in
// force there is nothing to apply.
bool TfrScheduler::ApplyEnabled() const {
  return !(!cbPowerOff_->isChecked() && !cbAlarm_->isChecked() && cbPowerOff_->isChecked() == appliedPowerOff_ &&
           cbAlarm_->isChecked() == appliedAlarm_);
}

void TfrScheduler::conditionChanged() {
  const bool byTime = cbPowerOff_Cond_->currentIndex() == 0;
  for (QWidget *w : std::initializer_list<QWidget *>{rbInThisTime_, rbAfterThisTime_, lblTime_, cbHr_, lbl1_, cbMn_})
    w->setVisible(byTime);
}

// Drops the other source's choice, so that one source at a time is filled in. The enabled state
// follows the alarm box because ResetControls may call this while the alarm is off.
void TfrScheduler::playFileChosen() {
  cbPlaylist_->setEnabled(false);
  cbPlaylist_->setCurrentIndex(-1);
  edtFilePath_->setEnabled(cbAlarm_->isChecked());
  btnBrowse_->setEnabled(cbAlarm_->isChecked());
}

void TfrScheduler::fromPlaylistChosen() {
  cbPlaylist_->setEnabled(cbAlarm_->isChecked());
  edtFilePath_->clear();
  edtFilePath_->setEnabled(false);
  btnBrowse_->setEnabled(false);
}

// Stops at the upper end, so 98 gives 100; a text that is no number stays as it is. VolumeDown
// mirrors this, with 3 giving 0.
void TfrScheduler::VolumeUp() {
  bool ok = false;
  const int v = VolumeEdit_->Text().trimmed().toInt(&ok);
  if (ok) VolumeEdit_->SetText(QString::number(std::min(v + 5, 100)));
}

void TfrScheduler::VolumeDown() {
  bool ok = false;
  const int v = VolumeEdit_->Text().trimmed().toInt(&ok);
  if (ok) VolumeEdit_->SetText(QString::number(std::max(v - 5, 0)));
}

// The item texts are joined, not the positions: "07" and "30" make 730. The result -1 means that a
// list has no selection, and Apply then stores the section as off.
int TfrScheduler::clockOf(const QComboBox *hour, const QComboBox *minute) const {
  if (hour->currentIndex() < 0 || minute->currentIndex() < 0) return -1;
  return (hour->currentText() + minute->currentText()).toInt();
}

void TfrScheduler::Apply() {
  CXMLPrefs *p = prefs_;
  const int powerClock = clockOf(cbHr_, cbMn_);
  const int alarmClock = clockOf(cbHr2_, cbMn2_);
  S::Scheduler_PowerOff_Enabled.set(p, cbPowerOff_->isChecked() && powerClock >= 0);
  S::Scheduler_Alarma_Enabled.set(p, cbAlarm_->isChecked() && alarmClock >= 0);
  if (cbPowerOff_->isChecked()) {
    const int cond = cbPowerOff_Cond_->currentIndex();
    const int mode = cbPowerOff_Mode_->currentIndex();
    if (cond != 0) {
      // An end condition has no due time. Kind 1 with an empty due time is what PowerOffTick takes
      // as nothing due, so it does not build a time of day from the lists.
      S::Scheduler_PowerOff_TimeKind.set(p, 1);
      S::Scheduler_PowerOff_Due.set(p, QString());
    } else {
      const bool after = rbAfterThisTime_->isChecked();
      S::Scheduler_PowerOff_TimeKind.set(p, after ? 1 : 0);
      if (powerClock >= 0) scheduler_.ArmPowerOff(after, powerClock);
    }
    // For the end of the playlist the action itself is the stored value and -1 stands for off;
    // PowerOffTick gives way to a value of 0 or more.
    S::Playlist_OnPlayListEnd.set(p, cond == 1 ? mode : -1);
    S::Scheduler_PowerOff_OnFileEnd.set(p, cond == 2);
    S::Scheduler_PowerOff_Action.set(p, mode);
  } else {
    S::Scheduler_PowerOff_Enabled.set(p, false);
    S::Playlist_OnPlayListEnd.set(p, -1);
    S::Scheduler_PowerOff_OnFileEnd.set(p, false);
    S::Scheduler_PowerOff_TimeKind.set(p, 1);
    S::Scheduler_PowerOff_Action.set(p, 0);
    S::Scheduler_PowerOff_Due.set(p, QString());
  }
  if (cbAlarm_->isChecked()) {
    const int i = cbPlaylist_->currentIndex();
    // The source not chosen is stored empty. That matters because AlarmTick tries the file first,
    // and a path left over from before would win over the playlist entry.
    S::Scheduler_Alarma_FromPlaylistFile.set(p, rbFromPlaylist_->isChecked() && i >= 0 && i < paths_.size() ? paths_[i] : QString());
    S::Scheduler_Alarma_PlayFile.set(p, rbPlayFile_->isChecked() ? EncodeForm(edtFilePath_->text()) : QString());
    if (alarmClock >= 0) scheduler_.ArmAlarm(alarmClock);
  } else {
    S::Scheduler_Alarma_Enabled.set(p, false);
    S::Scheduler_Alarma_Due.set(p, QString());
  }
  // Must come before the flags are noted, because CloseWindow clears both ticks when neither
  // section ended up enabled, for instance when no time was selected.
  CloseWindow();
  appliedPowerOff_ = cbPowerOff_->isChecked();
  appliedAlarm_ = cbAlarm_->isChecked();
}

void TfrScheduler::CloseWindow() {
  CXMLPrefs *p = prefs_;
  S::Scheduler_SaveState.set(p, cbSaveState_->isChecked());
  S::FrontEnd_ShowPLEnd.set(p, cbShowPLEnd_->isChecked());
  S::Scheduler_PowerOff_Mode.set(p, cbPowerOff_Mode_->currentIndex());
  S::Scheduler_PowerOff_Cond.set(p, cbPowerOff_Cond_->currentIndex());
  S::Scheduler_PowerOff_Hour.set(p, cbHr_->currentIndex());
  S::Scheduler_PowerOff_Min.set(p, cbMn_->currentIndex());
  S::Scheduler_PowerOff_TimeType.set(p, rbInThisTime_->isChecked());
  S::Scheduler_Alarma_DoVolume.set(p, cbVolume_->isChecked());
  S::WriteText(p, *S::Scheduler_Alarma_Volume.row(), VolumeEdit_->Text());
  S::Scheduler_Alarma_Hour.set(p, cbHr2_->currentIndex());
  S::Scheduler_Alarma_Min.set(p, cbMn2_->currentIndex());
  S::Scheduler_PowerOff_PlayType.set(p, rbPlayFile_->isChecked());
  // Both timers start even with nothing scheduled; a tick that finds its section off stops its own
  // timer.
  scheduler_.Start();
  if (hooks_.captionChanged) hooks_.captionChanged();
  // Read from the settings, not the boxes: a tick that was not applied does not count. With both
  // sections off the ticks are cleared, so the window does not go on showing a schedule that is
  // not in force.
  const bool on = S::Scheduler_PowerOff_Enabled.get(p) || S::Scheduler_Alarma_Enabled.get(p);
  if (!on) {
    cbPowerOff_->setChecked(false);
    cbAlarm_->setChecked(false);
  }
  if (hooks_.scheduled) hooks_.scheduled(on);
  LogMsg("Scheduler: window closed");
  hide();
}

void TfrScheduler::closeEvent(QCloseEvent *e) {
  // Ignoring the event and hiding instead keeps the window and its controls for the next opening.
  e->ignore();
  CloseWindow();
}

void TfrScheduler::keyPressEvent(QKeyEvent *e) {
  // QDialog would answer Escape with reject(), which hides the window without storing the controls
  // or starting the timers.
  if (e->key() == Qt::Key_Escape) {
    CloseWindow();
    return;
  }
  QDialog::keyPressEvent(e);
}
