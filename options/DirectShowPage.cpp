/*
 * Moves codec settings between the store and the page's widgets. LoadSettings fills the check
 * lists, the hardware values and codecs_, whose index also selects the widget in boxes_; the
 * filter windows edit codecs_ in place and call FillCodecCombos, and ApplyChanges writes the
 * result back. While code fills or cascades through widgets, updating_ is raised, so their signals
 * neither cascade again nor mark the media for a reload. The AtLoad members hold what was last
 * loaded or applied, and ApplyChanges compares against them. The candidate tabs stay hidden until
 * applyTabLock finds the hidden options switched on.
 */
#include "options/DirectShowPage.h"

#include "core/Core.h"
#include "core/HwDecoderValues.h"
#include "core/LanguageManager.h"
#include "core/Modules.h"
#include "options/DelCustomCodecsForm.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

// The position of an entry is also its row in the check list. A header row carries no settings
// key, but its check box switches the rows of its group.
struct SwitchRow {
  const char *caption;
  const char *flag;  // nullptr: a header row
};

const SwitchRow kSplitters[] = {
    {"----- Splitters -----", nullptr}, {"AVI", "AVI"}, {"CDDA (AUDIO CD)", "CDDA"}, {"CDXA (VCD/SVCD/XCD)", "CDXA"},
    {"DirectShow Media", "DSM"}, {"DTS/AC3", "DTSAC3"}, {"DVD Video Title Set", "VTS"}, {"DVD2AVI Project File", "D2V"},
    {"FLAC", "FLAC"}, {"FLI/FLC", "FLIC"}, {"FLV", "FLV"}, {"Matroska (MKV)", "MATROSKA"}, {"MP4/MOV", "MP4"},
    {"MPEG AUDIO", "MPA"}, {"MPEG PS/TS/PVA", "MPEG"}, {"OGG", "OGG"}, {"REALMEDIA", "REALMEDIA"},
    {"SHOUTCAST", "SHOUTCAST"}, {"WavPack", "WAVPACK"}, {"MusePack", "MPAC"}};

// Two groups in one list: the video rows are 1 to 30, the audio header is 31 and the audio rows
// are 32 to 53. An entry added or removed above the audio header moves it, and kAudioHeaderRow has
// to follow.
const SwitchRow kDecoders[] = {
    {"----- Video -----", nullptr}, {"AMV VIDEO", "AMVV"}, {"AVC/H264 (DXVA)", "H264DXVA"}, {"AVC/H264 (FFMPEG)", "H264"},
    {"DIVX", "DIVX"}, {"FLV 1/4", "FLV4"}, {"H263", "H263"}, {"INDEO", "INDEO"}, {"MJPEG", "MJPEG"},
    {"MPEG-1 VIDEO", "MPEG1"}, {"MPEG-2 (DXVA)", "MPEG2DXVA"}, {"MPEG-2 VIDEO", "MPEG2"}, {"MS MPEG-4", "MSMPEG4"},
    {"REAL VIDEO", "RV"}, {"SVQ 1/3", "SVQ"}, {"THEORA", "THEORA"}, {"VC1 (DXVA)", "VC1DXVA"}, {"VC1 (FFMPEG)", "VC1"},
    {"VP 5/6", "VP62"}, {"VP 8", "VP8"}, {"WMV 1/2/3", "WMV"}, {"WMV3 (DXVA)", "WMV3DXVA"}, {"XVID", "XVID"},
    {"CamStudio (CSCD)", "CSCD"}, {"TechSmith Screen Capture (TSCC)", "TSCC"}, {"QuickTime RLE", "QTRLE"},
    {"DV/DVHD/DVCPRO 25/50/100", "DV"}, {"UtVideo", "UTVD"}, {"Dirac", "DIRAC"}, {"Lagarith", "LAGARITH"},
    {"Apple ProRes", "APPLEPR"}, {"----- Audio -----", nullptr}, {"AAC", "AAC"}, {"AC3", "AC3"}, {"ALAC", "ALAC"},
    {"AMR", "AMR"}, {"DTS", "DTS"}, {"FLAC", "FLAC"}, {"LPCM", "LPCM"}, {"MPEG AUDIO", "MPA"},
    {"NELLYMOSER", "NELLY"}, {"PS2 AUDIO (PCM/ADPCM)", "PS2AUD"}, {"QT PCM", "PCM"}, {"REAL AUDIO", "RA"},
    {"VORBIS", "VORBIS"}, {"QDM2", "QDM2"}, {"ALS", "ALS"}, {"WavPack", "WV"}, {"MusePack (MPC)", "MPC"},
    {"Monkey Audio (APE)", "APE"}, {"TrueSpeech", "DSP_TS"}, {"Windows Media Audio Pro", "WMAPRO"},
    {"Windows Media Audio Lossless", "WMALOSS"}, {"Windows Media Audio v1/v2", "WMA12"}};

constexpr int kSplitterRows = int(sizeof(kSplitters) / sizeof(kSplitters[0]));
constexpr int kDecoderRows = int(sizeof(kDecoders) / sizeof(kDecoders[0]));

// The side of the audio header decides the flag family: row 1 is looked up as AMVV among the video
// flags, row 32 as AAC among the audio flags. Header rows have no flag, so callers test for one
// first.
S::Setting<bool> decoderKey(int row) {
  const QString flag = QString::fromLatin1(kDecoders[row].flag);
  return row < DirectShowPage::kAudioHeaderRow ? S::Codecs_VideoFlag.find(flag) : S::Codecs_AudioFlag.find(flag);
}
S::Setting<bool> splitterKey(int row) { return S::Codecs_SplitterFlag.find(QString::fromLatin1(kSplitters[row].flag)); }

QListWidget *checkList(const char *name, const SwitchRow *rows, int count) {
  auto *list = new QListWidget;
  list->setObjectName(QString::fromLatin1(name));
  QFont header(QStringLiteral("Courier New"));
  header.setBold(true);
  for (int i = 0; i < count; ++i) {
    auto *item = new QListWidgetItem(QString::fromLatin1(rows[i].caption), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    if (!rows[i].flag) {
      item->setFont(header);
      item->setBackground(QColor(192, 192, 192));
    }
  }
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  return list;
}

bool isOn(const QListWidgetItem *item) { return item->checkState() == Qt::Checked; }

// The substitution is for display only: the record keeps "N/A", so what is written back does not
// depend on the language.
QString shownName(const TCodecPr &r) { return r.Name == BuiltInName() ? Translate("UseBuiltInCodecs") : r.Name; }

// The renderer's decoders as custom filter records: Clsid "{name}", Name the description.
CodecList rendererDecoders() {
  CodecList out;
  if (!Core || !Core->GetDShowHelper()) return out;
  for (const auto &d : Core->GetDShowHelper()->Decoders()) {
    // The name makes the Clsid, so an entry without one is skipped; a missing description is
    // replaced by the name. The pair "aac" and "" gives Clsid "{aac}" and Name "aac".
    if (d.first.isEmpty()) continue;
    TCodecPr r;
    r.IsCustom = true;
    r.Clsid = QLatin1Char('{') + d.first + QLatin1Char('}');
    r.Name = d.second.isEmpty() ? d.first : d.second;
    out.append(r);
  }
  return out;
}

}  // namespace

// Builds one tab from the lists that kCodecLists assigns to it and stores each box under its list
// index. LoadSettings and FillCodecCombos use boxes_ 0 to 24 without a null test, so each format
// list has to belong to one of the three tabs built here.
QWidget *DirectShowPage::buildChoiceTab(CodecTab tab, const char *name, const char *label, const char *button) {
  auto *page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  auto *layout = new QVBoxLayout(page);
  auto *caption = new QLabel;
  caption->setObjectName(QString::fromLatin1(label));
  caption->setWordWrap(true);
  layout->addWidget(caption);
  auto *form = new QFormLayout;
  for (int i = 0; i < kFormatListCount; ++i) {
    if (kCodecLists[i].tab != tab) continue;
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(kCodecLists[i].box));
    // currentIndexChanged also fires when code refills a box; updating_ tells those changes from
    // the user's.
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (!updating_) NeedReloadMedia = true;  // a change of any choice
    });
    boxes_[i] = box;
    form->addRow(QString::fromLatin1(kCodecLists[i].caption), box);
  }
  layout->addLayout(form);
  layout->addStretch(1);
  auto *sys = new QPushButton;
  sys->setObjectName(QString::fromLatin1(button));
  connect(sys, &QPushButton::clicked, this, [this, tab] { OpenCustomCodecs(tab); });
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(sys);
  layout->addLayout(row);
  return page;
}

// Puts the custom and the blocked list on one tab, each with its own add and delete buttons. Here
// boxes_ holds QListWidget pointers, unlike entries 0 to 24, so a cast has to match the index.
QWidget *DirectShowPage::buildFiltersTab() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("tsCustomCodecs"));
  auto *layout = new QVBoxLayout(page);
  struct Side {
    int list;
    const char *label, *add, *del;
  };
  for (const Side &side : {Side{kCustomFiltersList, "lCustomFilters", "btnAddCustomFilter", "btnDeleteCustomFilter"},
                           Side{kBlockedFiltersList, "lBlockedFilters", "btnAddBlockedFilter", "btnDeleteBlockedFilter"}}) {
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(side.label));
    auto *box = new QListWidget;
    box->setObjectName(QString::fromLatin1(kCodecLists[side.list].box));
    box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    boxes_[side.list] = box;
    auto *add = new QPushButton;
    add->setObjectName(QString::fromLatin1(side.add));
    auto *del = new QPushButton;
    del->setObjectName(QString::fromLatin1(side.del));
    del->setEnabled(false);
    connect(box, &QListWidget::itemSelectionChanged, del, [box, del] { del->setEnabled(!box->selectedItems().isEmpty()); });
    // side refers to an element that is gone after the loop, so the handlers capture a copy of the
    // number.
    const int list = side.list;
    connect(add, &QPushButton::clicked, this, [this, list] { OpenCustomCodecs(CodecTab::Filters, list); });
    connect(del, &QPushButton::clicked, this, [this, list] { deleteFilters(list); });
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addLayout(buttons);
    layout->addWidget(label);
    layout->addLayout(row, 1);
  }
  return page;
}

DirectShowPage::DirectShowPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("frDirectShow")) {
  (void)dialog;
  auto *tabs = new QTabWidget(this);
  tabs_ = tabs;
  tabs->setObjectName(QStringLiteral("PageControl"));
  (new QVBoxLayout(this))->addWidget(tabs);
  auto *internal = new QWidget;
  internal->setObjectName(QStringLiteral("tsInternalCodecs"));
  auto *layout = new QVBoxLayout(internal);
  auto *lists = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  auto *right = new QVBoxLayout;
  auto *lIntSplitters = new QLabel;
  lIntSplitters->setObjectName(QStringLiteral("lIntSplitters"));
  auto *lIntDecoders = new QLabel;
  lIntDecoders->setObjectName(QStringLiteral("lIntDecoders"));
  chbIntSplitters_ = checkList("chbIntSplitters", kSplitters, kSplitterRows);
  chbIntDecoders_ = checkList("chbIntDecoders", kDecoders, kDecoderRows);
  left->addWidget(lIntSplitters);
  left->addWidget(chbIntSplitters_, 1);
  right->addWidget(lIntDecoders);
  right->addWidget(chbIntDecoders_, 1);
  lists->addLayout(left, 1);
  lists->addLayout(right, 1);
  layout->addLayout(lists, 1);
  // The video decoder's hardware decoding values.
  auto *hw = new QHBoxLayout;
  auto *lblDXVACompat = new QLabel;
  lblDXVACompat->setObjectName(QStringLiteral("lblDXVACompat"));
  cbDXVACompatCheck_ = new QComboBox;
  cbDXVACompatCheck_->setObjectName(QStringLiteral("cbDXVACompatCheck"));
  // Four empty rows for the values 0 to 3; TranslateTexts gives them their captions, and the row
  // number is the stored value.
  for (int i = 0; i < 4; ++i) cbDXVACompatCheck_->addItem(QString());
  lblDXVACompat->setBuddy(cbDXVACompatCheck_);
  cbDisDxvaSD_ = new QCheckBox;
  cbDisDxvaSD_->setObjectName(QStringLiteral("cbDisDxvaSD"));
  cbDXVACompatCheck_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  hw->addWidget(lblDXVACompat);
  hw->addWidget(cbDXVACompatCheck_);
  hw->addStretch(1);
  layout->addLayout(hw);
  layout->addWidget(cbDisDxvaSD_);
  tabs->addTab(internal, QString());
  // The per-format choices and filter lists: loaded and written back, locked unless the
  // hidden options are shown.
  tabs->addTab(buildChoiceTab(CodecTab::Splitters, "tsSplitters", "lblSplittersChoice", "btnSysSplitter"), QString());
  tabs->addTab(buildChoiceTab(CodecTab::Video, "tsVideoFilters", "lblChoiceVideoFltr", "btnSysVidDec"), QString());
  tabs->addTab(buildChoiceTab(CodecTab::Audio, "tsAudioFilters", "lblChoiceAudioFltr", "btnSysAudDec"), QString());
  tabs->addTab(buildFiltersTab(), QString());
  btnDeleteCustomCodec_ = new QPushButton;
  btnDeleteCustomCodec_->setObjectName(QStringLiteral("btnDeleteCustomCodec"));
  connect(btnDeleteCustomCodec_, &QPushButton::clicked, this, &DirectShowPage::OpenDelCustomCodecs);
  btnDeleteCustomCodec_->hide();  // it belongs to the choice tabs
  // Qualified because the local variable layout hides the member function.
  QWidget::layout()->addWidget(btnDeleteCustomCodec_);
  // Connected only now because applyTabLock uses the delete button, and adding the first tab to an
  // empty tab widget already emits currentChanged.
  connect(tabs, &QTabWidget::currentChanged, this, [this] { applyTabLock(); });
  applyTabLock();
  // A copy goes to the custom codec window when that is first made, so another source has to be
  // set before then.
  filterSource_ = rendererDecoders;

  connect(chbIntSplitters_, &QListWidget::itemChanged, this, &DirectShowPage::splitterToggled);
  connect(chbIntDecoders_, &QListWidget::itemChanged, this, &DirectShowPage::decoderToggled);
  auto menu = [this](QListWidget *list, int last) {
    connect(list, &QListWidget::customContextMenuRequested, this, [this, list, last](const QPoint &at) {
      QMenu m;
      QAction *all = m.addAction(Translate("CheckAll"));
      m.addSeparator();
      QAction *none = m.addAction(Translate("UncheckAll"));
      QAction *chosen = m.exec(list->viewport()->mapToGlobal(at));
      if (!chosen) return;
      // With updating_ raised the toggle handlers return at once, so no header cascade runs and
      // the DXVA controls have to be updated by hand afterwards.
      updating_ = true;
      setRows(list, 0, last, chosen == all);
      updating_ = false;
      (void)none;
      if (list == chbIntDecoders_) dxvaEnabled(isOn(list->item(0)));
    });
  };
  menu(chbIntSplitters_, kSplitterRows - 1);
  menu(chbIntDecoders_, kDecoderRows - 1);
}

// Header rows are left out for want of a key, and the last loop stops at the format lists because
// entries 25 and 26 have no choice name.
QStringList DirectShowPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  for (int i = 0; i < kSplitterRows; ++i)
    if (kSplitters[i].flag) keys << splitterKey(i).key();
  for (int i = 0; i < kDecoderRows; ++i)
    if (kDecoders[i].flag) keys << decoderKey(i).key();
  for (int i = 0; i < kFormatListCount; ++i) keys << S::Codecs_Choice.find(QLatin1String(kCodecLists[i].choice)).key();
  return keys;
}

bool DirectShowPage::ChoiceTabsOpen() const { return S::Zarar_ShowExpertMode.get(Prefs()); }

// Shows or hides tabs 1 to 4 and sets their captions, so TranslateTexts relies on it for the tab
// texts. The captions follow the order of the addTab calls: tab 1 takes captions[0].
void DirectShowPage::applyTabLock() {
  const bool open = ChoiceTabsOpen();
  const char *const captions[] = {"Config.Codecs.Splitters", "Config.Codecs.VideoDecoders", "Config.Codecs.AudioDecoders",
                                  "Config.Codecs.Filters"};
  for (int i = 1; i < tabs_->count(); ++i) {
    tabs_->setTabEnabled(i, open);
    tabs_->setTabText(i, Translate(open ? captions[i - 1] : "Config.Codecs.Locked"));
    // Locked tabs are covered: four headers that all read "Off" tell the user nothing.
    tabs_->setTabVisible(i, open);
  }
  // A hidden tab must not stay current. The change of index calls this method again through
  // currentChanged, and that nested run finds index 0 and goes no deeper.
  if (!open && tabs_->currentIndex() != 0) tabs_->setCurrentIndex(0);
  btnDeleteCustomCodec_->setVisible(open && tabs_->currentIndex() != 0);
}

void DirectShowPage::UpdateHiddenOptions() { applyTabLock(); }

void DirectShowPage::showEvent(QShowEvent *event) {
  // F9 may have switched the hidden options on another page since this one was made.
  applyTabLock();
  OptionsPage::showEvent(event);
}

// Both ends are included, and a too large end is cut at the list's size. setCheckState emits
// itemChanged, so callers raise updating_ first.
void DirectShowPage::setRows(QListWidget *list, int from, int to, bool on) {
  for (int i = from; i <= to && i < list->count(); ++i) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The range must leave the header out, or a checked header would keep itself on.
bool DirectShowPage::anyChecked(QListWidget *list, int from, int to) const {
  for (int i = from; i <= to && i < list->count(); ++i)
    if (isOn(list->item(i))) return true;
  return false;
}

// Follows the video header. Disabling leaves the values in the controls, and ApplyChanges still
// writes them.
void DirectShowPage::dxvaEnabled(bool on) {
  for (const char *name : {"cbDXVACompatCheck", "lblDXVACompat", "cbDisDxvaSD"})
    if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) w->setEnabled(on);
}

// A header click sets its rows; a click on a row sets the header to whether some row is still
// checked. Unchecking the last checked splitter thus clears row 0. updating_ stops the changes
// made here from entering the handler again.
void DirectShowPage::splitterToggled(QListWidgetItem *item) {
  if (updating_) return;
  updating_ = true;
  const int row = chbIntSplitters_->row(item);
  if (row == 0) setRows(chbIntSplitters_, 1, kSplitterRows - 1, isOn(item));
  else chbIntSplitters_->item(0)->setCheckState(anyChecked(chbIntSplitters_, 1, kSplitterRows - 1) ? Qt::Checked : Qt::Unchecked);
  updating_ = false;
}

// Applies the same rule to two independent groups: unchecking row 0 clears rows 1 to 30 and leaves
// audio alone, and a change at row 40 only recomputes the header at row 31.
void DirectShowPage::decoderToggled(QListWidgetItem *item) {
  if (updating_) return;
  updating_ = true;
  const int row = chbIntDecoders_->row(item);
  const int lastVideo = kAudioHeaderRow - 1, lastAudio = kDecoderRows - 1;
  if (row == 0) {
    setRows(chbIntDecoders_, 1, lastVideo, isOn(item));
  } else if (row == kAudioHeaderRow) {
    setRows(chbIntDecoders_, kAudioHeaderRow + 1, lastAudio, isOn(item));
  } else if (row < kAudioHeaderRow) {
    chbIntDecoders_->item(0)->setCheckState(anyChecked(chbIntDecoders_, 1, lastVideo) ? Qt::Checked : Qt::Unchecked);
  } else {
    chbIntDecoders_->item(kAudioHeaderRow)
        ->setCheckState(anyChecked(chbIntDecoders_, kAudioHeaderRow + 1, lastAudio) ? Qt::Checked : Qt::Unchecked);
  }
  dxvaEnabled(isOn(chbIntDecoders_->item(0)));
  updating_ = false;
}

// One character per row, headers included, so a change undone before applying compares equal and
// causes no reload.
QString DirectShowPage::decoderState() const {
  QString s;
  for (int i = 0; i < kDecoderRows; ++i) s += isOn(chbIntDecoders_->item(i)) ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

void DirectShowPage::LoadSettings() {
  OptionsPage::LoadSettings();
  CXMLPrefs *p = Prefs();
  // Keeps the toggle handlers out while rows are loaded; the headers are worked out once, after
  // their rows are known.
  updating_ = true;
  for (int i = 1; i < kSplitterRows; ++i)
    chbIntSplitters_->item(i)->setCheckState(splitterKey(i).get(p) ? Qt::Checked : Qt::Unchecked);
  for (int i = 0; i < kDecoderRows; ++i)
    if (kDecoders[i].flag) chbIntDecoders_->item(i)->setCheckState(decoderKey(i).get(p) ? Qt::Checked : Qt::Unchecked);
  chbIntSplitters_->item(0)->setCheckState(anyChecked(chbIntSplitters_, 1, kSplitterRows - 1) ? Qt::Checked : Qt::Unchecked);
  chbIntDecoders_->item(0)->setCheckState(anyChecked(chbIntDecoders_, 1, kAudioHeaderRow - 1) ? Qt::Checked : Qt::Unchecked);
  chbIntDecoders_->item(kAudioHeaderRow)
      ->setCheckState(anyChecked(chbIntDecoders_, kAudioHeaderRow + 1, kDecoderRows - 1) ? Qt::Checked : Qt::Unchecked);
  updating_ = false;
  // decoderToggled was held off, so the DXVA controls are set here; the snapshot below is taken
  // after the headers, which are part of it.
  dxvaEnabled(isOn(chbIntDecoders_->item(0)));
  decodersAtLoad_ = decoderState();
  const THwDecoderValues hw = HwDecoderValues::Read();
  cbDXVACompatCheck_->setCurrentIndex(hw.compatCheck);
  cbDisDxvaSD_->setChecked(hw.offForSD);
  compatAtLoad_ = hw.compatCheck;
  offForSDAtLoad_ = hw.offForSD;

  // Refilling emits currentIndexChanged, which would mark a reload merely for loading the page.
  updating_ = true;
  for (int i = 0; i < kCodecListCount; ++i) {
    int selected = -1;
    LoadCodecList(p, i, &codecs_[i], &selected);
    if (i < kFormatListCount) {
      auto *box = static_cast<QComboBox *>(boxes_[i]);
      box->clear();
      for (const TCodecPr &r : codecs_[i]) box->addItem(shownName(r));
      box->setCurrentIndex(selected >= 0 && selected < box->count() ? selected : -1);
    }
  }
  updating_ = false;
  fillFilterBoxes();
  applyTabLock();
}

// Rebuilds the boxes from codecs_ after a window changed it. The row number is kept: a filter
// appended by CustomCodecsForm leaves the choice as it was, while number 3 in a list cut to two
// rows falls back to 0, and an empty list gives -1. The fill itself marks no reload, so
// CustomCodecsForm sets NeedReloadMedia itself.
void DirectShowPage::FillCodecCombos() {
  updating_ = true;
  for (int i = 0; i < kFormatListCount; ++i) {
    auto *box = static_cast<QComboBox *>(boxes_[i]);
    const int kept = box->currentIndex();
    box->clear();
    for (const TCodecPr &r : codecs_[i]) box->addItem(shownName(r));
    box->setCurrentIndex(kept >= 0 && kept < box->count() ? kept : (box->count() > 0 ? 0 : -1));
  }
  updating_ = false;
  fillFilterBoxes();
}

// Rebuilding drops the selection, so both delete buttons go off. They are found by the names given
// in buildFiltersTab and used without a null test.
void DirectShowPage::fillFilterBoxes() {
  for (int i : {kCustomFiltersList, kBlockedFiltersList}) {
    auto *box = static_cast<QListWidget *>(boxes_[i]);
    box->clear();
    for (const TCodecPr &r : codecs_[i]) box->addItem(shownName(r));
  }
  for (const char *name : {"btnDeleteCustomFilter", "btnDeleteBlockedFilter"})
    findChild<QPushButton *>(QString::fromLatin1(name))->setEnabled(false);
}

void DirectShowPage::deleteFilters(int list) {
  auto *box = static_cast<QListWidget *>(boxes_[list]);
  // From the bottom up, so a removal does not shift the rows still to visit: with 1 and 3
  // selected, 3 goes first and 1 still names the same record in the widget and in codecs_.
  for (int row = box->count() - 1; row >= 0; --row)
    if (box->item(row)->isSelected()) {
      delete box->takeItem(row);
      if (row < codecs_[list].size()) codecs_[list].removeAt(row);
    }
  findChild<QPushButton *>(QString::fromLatin1(list == kCustomFiltersList ? "btnDeleteCustomFilter" : "btnDeleteBlockedFilter"))
      ->setEnabled(!box->selectedItems().isEmpty());
}

// Makes the window on first use and then readies the same one, so its texts are set again in case
// the language changed. For the filters tab only kBlockedFiltersList picks the blocked list;
// another value means the custom one.
CustomCodecsForm *DirectShowPage::PrepareCustomCodecs(CodecTab tab, int filterList) {
  if (!customForm_) customForm_ = new CustomCodecsForm(this, filterSource_, window());
  customForm_->TranslateTexts();
  if (tab == CodecTab::Filters) {
    customForm_->SetFixedFormat(QString::fromLatin1(kCodecLists[filterList == kBlockedFiltersList ? kBlockedFiltersList
                                                                                                   : kCustomFiltersList]
                                                        .format));
  } else {
    QStringList formats;
    for (int i = 0; i < kFormatListCount; ++i)
      if (kCodecLists[i].tab == tab) formats << QString::fromLatin1(kCodecLists[i].format);
    customForm_->SetFormats(formats);
  }
  return customForm_;
}

void DirectShowPage::OpenCustomCodecs(CodecTab tab, int filterList) { PrepareCustomCodecs(tab, filterList)->exec(); }

void DirectShowPage::OpenDelCustomCodecs() {
  // Made anew each time because its constructor reads the custom records only once.
  DelCustomCodecsForm form(this, window());
  form.exec();
}

void DirectShowPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  auto *tabs = findChild<QTabWidget *>(QStringLiteral("PageControl"));
  tabs->setTabText(0, Translate("tsInternalCodecs"));
  applyTabLock();
  findChild<QLabel *>(QStringLiteral("lIntSplitters"))->setText(Translate("lIntSplitters"));
  findChild<QLabel *>(QStringLiteral("lIntDecoders"))->setText(Translate("lIntDecoders"));
  findChild<QLabel *>(QStringLiteral("lblDXVACompat"))->setText(Translate("Config.Codecs.DXVACompat"));
  const char *const compat[] = {"Config.Codecs.DXVACompat.0", "Config.Codecs.DXVACompat.1", "Config.Codecs.DXVACompat.2",
                                "Config.Codecs.DXVACompat.3"};
  for (int i = 0; i < 4; ++i) cbDXVACompatCheck_->setItemText(i, Translate(compat[i]));
  cbDisDxvaSD_->setText(Translate("Config.Codecs.DisableDXVASD"));
  cbDisDxvaSD_->setToolTip(Translate("Config.Codecs.DisableDXVASD.Hint"));
  // Object name first, then the key of its text. The lookup result is used unchecked, so renaming
  // a widget means changing its name here too.
  const char *const texts[][2] = {{"lblSplittersChoice", "lblSplittersChoice"}, {"lblChoiceVideoFltr", "lblChoiceVideoFltr"},
                                  {"lblChoiceAudioFltr", "lblChoiceAudioFltr"}, {"lCustomFilters", "CustomF.CustomF2"},
                                  {"lBlockedFilters", "CustomF.BlockedF"}};
  for (const auto &t : texts) findChild<QLabel *>(QString::fromLatin1(t[0]))->setText(Translate(t[1]));
  const char *const buttons[][2] = {{"btnSysSplitter", "btnSysSplitter"}, {"btnSysVidDec", "btnSysVidDec"},
                                    {"btnSysAudDec", "btnSysAudDec"}, {"btnAddCustomFilter", "Config.Sound.ChoiceDirs.btnAdd"},
                                    {"btnAddBlockedFilter", "Config.Sound.ChoiceDirs.btnAdd"},
                                    {"btnDeleteCustomFilter", "Config.Sound.ChoiceDirs.btnDelete"},
                                    {"btnDeleteBlockedFilter", "Config.Sound.ChoiceDirs.btnDelete"},
                                    {"btnDeleteCustomCodec", "Forms.DelCustomCodecs"}};
  for (const auto &b : buttons) findChild<QPushButton *>(QString::fromLatin1(b[0]))->setText(Translate(b[1]));
  // The built-in candidate's row text follows the language.
  updating_ = true;
  // Box rows and codecs_ entries run in parallel, so the texts can be replaced in place and the
  // selection stays.
  for (int i = 0; i < kFormatListCount; ++i)
    for (int row = 0; row < codecs_[i].size(); ++row)
      static_cast<QComboBox *>(boxes_[i])->setItemText(row, shownName(codecs_[i][row]));
  updating_ = false;
}

// When the base class fails, nothing below is written and the reload mark stays as it was.
bool DirectShowPage::ApplyChanges(QString *error) {
  if (!OptionsPage::ApplyChanges(error)) return false;
  CXMLPrefs *p = Prefs();
  for (int i = 1; i < kSplitterRows; ++i)
    if (splitterKey(i).get(p) != isOn(chbIntSplitters_->item(i))) splitterKey(i).set(p, isOn(chbIntSplitters_->item(i)));
  for (int i = 0; i < kDecoderRows; ++i)
    if (kDecoders[i].flag && decoderKey(i).get(p) != isOn(chbIntDecoders_->item(i)))
      decoderKey(i).set(p, isOn(chbIntDecoders_->item(i)));
  const QString now = decoderState();
  if (now != decodersAtLoad_) NeedReloadMedia = true;
  // Becomes the new reference, so a second apply without a change asks for no reload.
  decodersAtLoad_ = now;
  // Written on every apply (the key is made when missing); a failing store is not reported.
  THwDecoderValues hw;
  // An index of -1, no row selected, is written as 3.
  hw.compatCheck = cbDXVACompatCheck_->currentIndex() >= 0 ? cbDXVACompatCheck_->currentIndex() : 3;
  hw.offForSD = cbDisDxvaSD_->isChecked();
  HwDecoderValues::Write(hw);
  if (hw.compatCheck != compatAtLoad_ || hw.offForSD != offForSDAtLoad_) NeedReloadMedia = true;
  compatAtLoad_ = hw.compatCheck;
  offForSDAtLoad_ = hw.offForSD;
  // Lists 25 and 26 have no choice box, so they pass -1; for the others the box gives the index
  // and codecs_ the records, with "N/A" still in place of the translated name.
  for (int i = 0; i < kCodecListCount; ++i)
    WriteCodecList(p, i, codecs_[i], i < kFormatListCount ? static_cast<QComboBox *>(boxes_[i])->currentIndex() : -1);
  return true;
}

}  // namespace qx::options
