/*
 * Builds the options page with three tabs: skins, interface options and languages. Plain options
 * go through the binder of the base class, while the skin, the language and the active tab are
 * read and written here by hand. LoadSettings fills the lists and then the bound controls;
 * ApplyChanges stores the skin and language choices before the bound ones. Accepting a skin in the
 * list only tries it out, and the destructor brings the stored one back if the trial was not kept.
 * The dialog pointer may be null, and so may the Core and frMain globals, so their use is guarded.
 */
#include "options/InterfacePage.h"
#include "platform/TerminationRequests.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "skin/SkinListInfo.h"
#include "options/SkinListView.h"
#include "core/VersionInfo.h"
#include "core/WebAddresses.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

// Items of both lists hold their name under this role; it is what the settings are compared with
// and written from. The next role, Qt::UserRole + 1, marks a skin that was tried out but not
// stored.
constexpr int kNameRole = Qt::UserRole;

// The platform's program folder stands in when the page runs without a Core.
QString programFolder() { return Core ? Core->GetExeDir() : qx::platform::programDir(); }

// "Key=Value" lines of a small text file (skin information, language headers).
QString lineValue(const QString &text, const QString &key) {
  // The first line with the key wins and only its first "=" splits, so "LangName = A=B" gives
  // "A=B". Trimming also removes the carriage return that a CR LF file leaves at the end of a
  // line. A line that starts with "=" has no key and is passed over.
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      return line.mid(eq + 1).trimmed();
  }
  return QString();
}

// Reads no more than `limit` bytes, so a huge file costs little; keys beyond that point are not
// found. A file that can't be opened reads as empty, which lineValue then treats as having no
// keys.
QString readHead(const QString &path, qint64 limit = 64 * 1024) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.read(limit));
}

QStringList sortedEntries(const QDir &dir, QDir::Filters filters) {
  QStringList names = dir.entryList(filters);
  QCollator collator;
  // Numeric mode puts "Skin2" before "Skin10".
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), collator);
  return names;
}

}  // namespace

// Controls are made without captions; TranslateTexts sets the tab titles, group titles and the
// link text. The tab order 0, 1, 2 (skins, interface, languages) is relied on by TranslateTexts,
// tabChanged and the stored tab number.
InterfacePage::InterfacePage(CXMLPrefs *prefs, OptionsForm *dialog)
    : OptionsPage(prefs, QStringLiteral("CPInterface")), dialog_(dialog) {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pcTabs"));
  (new QVBoxLayout(this))->addWidget(tabs_);

  // Skins.
  auto *tsSkins = new QWidget;
  tsSkins->setObjectName(QStringLiteral("tsSkins"));
  skinList_ = new SkinListView(SkinListView::Mode::Skins);
  skinList_->setObjectName(QStringLiteral("SkinList"));
  // The skins page, opened in the desktop's browser as the about box's links are.
  lblSkinsLink_ = new QLabel;
  lblSkinsLink_->setObjectName(QStringLiteral("lblSkinsLink"));
  lblSkinsLink_->setAlignment(Qt::AlignCenter);
  lblSkinsLink_->setTextFormat(Qt::RichText);
  lblSkinsLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // With this on, QLabel would open the link itself and not emit linkActivated, so the handler
  // below would not run.
  lblSkinsLink_->setOpenExternalLinks(false);
  lblSkinsLink_->setCursor(Qt::PointingHandCursor);
  QFont linkFont(QStringLiteral("Verdana"));
  linkFont.setBold(true);
  lblSkinsLink_->setFont(linkFont);
  connect(lblSkinsLink_, &QLabel::linkActivated, this,
          [](const QString &address) {
            qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl(address)); });
          });
  auto *skinsLayout = new QVBoxLayout(tsSkins);
  skinsLayout->addWidget(skinList_, 1);
  connect(skinList_, &SkinListView::UrlClicked, this, [](const QString &link) { OpenSkinLink(link); });
  auto *linkRow = new QHBoxLayout;
  linkRow->addWidget(lblSkinsLink_, 1);
  // Kept as a member because UpdateHiddenOptions shows or hides it. The connection further down
  // casts it to QComboBox without a check, so its kind has to remain Choice.
  deltaScroll_ = Binder().Add({"cbDeltaScroll", S::FrontEnd_DeltaScroll.row(), Kind::Choice,
                               "CPInterface.DeltaScroll", nullptr,
                               {"CPInterface.DeltaScroll.0", "CPInterface.DeltaScroll.1",
                                "CPInterface.DeltaScroll.2", "CPInterface.DeltaScroll.3",
                                "CPInterface.DeltaScroll.4", "CPInterface.DeltaScroll.5",
                                "CPInterface.DeltaScroll.6", "CPInterface.DeltaScroll.7",
                                "CPInterface.DeltaScroll.8"}},
                              linkRow);
  skinsLayout->addLayout(linkRow);
  tabs_->addTab(tsSkins, QString());
  connect(skinList_, &SkinListView::AcceptItem, this, [this] { previewSkin(skinList_->currentItem()); });
  // The scroll speed takes effect at once; it is stored with the page.
  connect(static_cast<QComboBox *>(deltaScroll_), &QComboBox::currentIndexChanged, this, [this](int index) {
    double factor = 1.0;
    // An index without a factor leaves the current scroll speed alone.
    if (SkinListView::ScrollFactorForIndex(index, &factor)) skinList_->SetScrollFactor(factor);
  });

  // Interface options: one table.
  auto *tsInt = new QWidget;
  tsInt->setObjectName(QStringLiteral("tsInt"));
  auto *intLayout = new QVBoxLayout(tsInt);
  auto *gbCaption = new QGroupBox;
  gbCaption->setObjectName(QStringLiteral("gbCaption"));
  auto *caption = new QVBoxLayout(gbCaption);
  // The first string is the control's object name, and later code looks some controls up by it:
  // applyEnableRules, LoadExpertMode, LoadSettings and TranslateTexts. Several of them use the
  // result without a null check, so renaming an entry means changing those places too.
  Binder().Add({"cbCaptionNoFullScr", S::FrontEnd_NeverFullScrCaption.row(), Kind::Check, "CPInterface.CaptionNoFullScr", "Config.Caption.NoFullScr.Hint"}, caption);
  Binder().Add({"cbCaptionWnd", S::FrontEnd_AlwaysWindowCaption.row(), Kind::Check, "CPInterface.CaptionWnd", "Config.Caption.Window.Hint"}, caption);
  Binder().Add({"cbShowNumbers", S::FrontEnd_CaptionShowNumbs.row(), Kind::Check, "CPInterface.ShowNumbers", "Config.Caption.ShowNumbs.Hint"}, caption);
  Binder().Add({"cbNameFromTags", S::FrontEnd_CaptionFromTags.row(), Kind::Check, "CPInterface.NameFromTags"}, caption);
  auto *gbControlPanel = new QGroupBox;
  gbControlPanel->setObjectName(QStringLiteral("gbControlPanel"));
  Binder().Add({"cbRememberPanelsState", S::FrontEnd_RememberPanelsState.row(), Kind::Choice, nullptr, nullptr,
                {"CPInterface.RememberPanels.0", "CPInterface.RememberPanels.1", "CPInterface.RememberPanels.2"}},
               new QVBoxLayout(gbControlPanel));
  auto *gbWindow = new QGroupBox;
  gbWindow->setObjectName(QStringLiteral("gbWindow"));
  auto *window = new QGridLayout(gbWindow);
  auto *left = new QVBoxLayout, *right = new QVBoxLayout;
  window->addLayout(left, 0, 0);
  window->addLayout(right, 0, 1);
  Binder().Add({"cbShowHints", S::FrontEnd_ShowHints.row(), Kind::Check, "CPInterface.ShowHints", "Config.Window.Hints.Hint", {}, 1, 0, Restart}, left);
  Binder().Add({"cbStickyWindow", S::FrontEnd_Sticky.row(), Kind::Check, "CPInterface.Sticky", "Config.Window.Sticky.Hint"}, left);
  Binder().Add({"cbDoNotAcrossWorkArea", S::FrontEnd_DoNotAcrossWorkArea.row(), Kind::Check, "CPInterface.DoNotAcrossWorkArea", "Config.Window.DoNotAcrossWorkArea.Hint"}, left);
  Binder().Add({"cbMultiInstance", S::FrontEnd_MultiInstance.row(), Kind::Check, "CPInterface.MultiInstance", "Config.Window.MultiInstance.Hint", {}, 1, 0, Restart}, left);
  Binder().Add({"cbReversePlayTime", S::FrontEnd_ReversePlayTime.row(), Kind::Check, "CPInterface.ReversePlayTime", "Config.Window.ReversePlayTime.Hint"}, left);
  Binder().Add({"cbLargeFontTimeLine", S::FrontEnd_LargeFontTimeLine.row(), Kind::Check, "CPInterface.LargeFontTimeLine", "Config.Window.LargeFontTimeLine.Hint"}, left);
  Binder().Add({"cbShowSkinLogo", S::FrontEnd_ShowSkinLogo.row(), Kind::Check, "CPInterface.ShowSkinLogo", nullptr, {}, 1, 0, Restart}, right);
  Binder().Add({"cbShowTackBarState", S::Zarar_ShowTackBarState.row(), Kind::Check, "CPInterface.ShowTackBarState"}, right);
  Binder().Add({"cbBookMarkMkv", S::OnOpen_BookMarkMkv.row(), Kind::Check, "CPInterface.BookMarkMkv", "Config.OnLoad.BookMarkMkv.Hint"}, right);
  Binder().Add({"cbAspectRatioVF", S::FrontEnd_AspectRatioVF.row(), Kind::Check, "Config.Window.AspectRatioVF", "Config.Window.AspectRatioVF.Hint"}, right);
  Binder().Add({"cbAspectRatioVF_PList", S::FrontEnd_AspectRatioVF_PList.row(), Kind::Check, "Config.Window.AspectRatioVF_PList", "Config.Window.AspectRatioVF_PList.Hint"}, right);
  Binder().Add({"cbCoverResize", S::OnOpen_CoverResize.row(), Kind::Check, "CPInterface.CoverResize", "Config.Interface.Cover.Resize.Hint"}, right);
  Binder().Add({"cbCoverCenter", S::OnOpen_CoverCenter.row(), Kind::Check, "CPInterface.CoverCenter", "Config.Interface.Cover.Center.Hint"}, right);
  // The tray and the file-open window each have a group of their own, side by side.
  auto *gbTray = new QGroupBox;
  gbTray->setObjectName(QStringLiteral("gbTray"));
  Binder().Add({"cbTray", S::FrontEnd_MinimizeToTray.row(), Kind::Choice, nullptr, "Config.Window.Tray.Hint",
                {"CPInterface.Tray.0", "CPInterface.Tray.1", "CPInterface.Tray.2", "CPInterface.Tray.3"}, 1, 0, Restart},
               new QVBoxLayout(gbTray));
  auto *gbTypeOpenFile = new QGroupBox;
  gbTypeOpenFile->setObjectName(QStringLiteral("gbTypeOpenFile"));
  Binder().Add({"cbTypeOpenFile", S::Zarar_GlobalOpenWinNew.row(), Kind::Choice, nullptr, nullptr,
                {"PopupAdd.1", "PopupAdd.2", "PopupAdd.3", "PopupAdd.4", "PopupAdd.5"}},
               new QVBoxLayout(gbTypeOpenFile));
  // The stretches go in after the last check box of each column, so columns of different length
  // both stay packed at the top.
  left->addStretch();
  right->addStretch();
  auto *lastRow = new QHBoxLayout;
  lastRow->addWidget(gbTray);
  lastRow->addWidget(gbTypeOpenFile);
  intLayout->addWidget(gbCaption);
  intLayout->addWidget(gbControlPanel);
  intLayout->addWidget(gbWindow);
  intLayout->addLayout(lastRow);
  intLayout->addStretch();
  tabs_->addTab(tsInt, QString());
  // The album-cover group is kept hidden: its two boxes are not offered.
  for (const char *name : {"cbCoverResize", "cbCoverCenter"}) Binder().Control(QString::fromLatin1(name))->hide();
  // These two boxes exclude each other, so a change of either has to recompute what is enabled.
  // The dependent playlist box needs no connection, as nothing hangs on its state.
  for (const char *name : {"cbAspectRatioVF", "cbDoNotAcrossWorkArea"})
    connect(static_cast<QCheckBox *>(Binder().Control(QString::fromLatin1(name))), &QCheckBox::toggled, this,
            &InterfacePage::applyEnableRules);

  // Languages.
  auto *tsLangs = new QWidget;
  tsLangs->setObjectName(QStringLiteral("tsLangs"));
  langList_ = new SkinListView(SkinListView::Mode::Languages);
  langList_->setObjectName(QStringLiteral("LangList"));
  btnApply_ = new QPushButton;
  btnApply_->setObjectName(QStringLiteral("btnApply"));
  auto *langLayout = new QVBoxLayout(tsLangs);
  langLayout->addWidget(langList_, 1);
  langLayout->addWidget(btnApply_);
  tabs_->addTab(tsLangs, QString());
  // A double purpose handler for the list and the button: it applies the whole dialog, not just
  // the language, and so reaches setLanguage through ApplyChanges. Without a dialog it does
  // nothing.
  auto accept = [this] {
    if (dialog_) dialog_->ApplyAll();
  };
  connect(langList_, &SkinListView::AcceptItem, this, accept);
  connect(btnApply_, &QPushButton::clicked, this, accept);

  const int tab = S::Config_ActiveTabInterface.get(Prefs());
  // A stored number outside 0..2 opens the first tab.
  tabs_->setCurrentIndex(tab >= 0 && tab <= 2 ? tab : 0);
  // Connected last, so that adding the tabs and restoring the stored one don't call tabChanged on
  // a half-built page.
  connect(tabs_, &QTabWidget::currentChanged, this, &InterfacePage::tabChanged);
}

// The child widgets are still alive here, since Qt deletes them in the base class destructor that
// runs afterwards; that is why the tabs and the list can still be read.
InterfacePage::~InterfacePage() {
  // Having no current tab (-1) counts as the first one, so the stored number stays within 0..2.
  const int tab = tabs_->currentIndex() == 2 ? 2 : tabs_->currentIndex() == 1 ? 1 : 0;
  // Written only when it differs, so closing the page on the same tab leaves the settings
  // untouched.
  if (S::Config_ActiveTabInterface.get(Prefs()) != tab) S::Config_ActiveTabInterface.set(Prefs(), tab);
  // A skin tried out in the list but not stored: the stored one comes back.
  QListWidgetItem *item = skinList_->currentItem();
  if (item && Core && item->data(kNameRole).toString() != S::FrontEnd_Skin.get(Prefs()).trimmed() &&
      item->data(Qt::UserRole + 1).toBool())
    Core->ReloadSkin();
}

// The base class knows the keys of its own controls; the ones added here are written by applySkin,
// setLanguage and the destructor. A setting newly written by hand in this class belongs in this
// list as well.
QStringList InterfacePage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  for (const auto *s : {&S::FrontEnd_Skin, &S::Zarar_Skin_SkinV, &S::FrontEnd_Language}) keys << s->key();
  keys << S::Config_ActiveTabInterface.key();
  return keys;
}

// Rebuilds the list from scratch: the built-in skin first, then packages and folders from "Skins"
// in natural order. Ends by selecting the entry that the setting names and remembering its row for
// applySkin.
void InterfacePage::fillSkins() {
  LogMsgW(QStringLiteral("+TCPInterface.FillSkins"));
  skinList_->clear();
  // The preview's size from the settings; a size outside 50..400 takes the default.
  const int pw = S::Zarar_Skin_PreviewSkinWidth.get(Prefs()), ph = S::Zarar_Skin_PreviewSkinHeight.get(Prefs());
  // Width and height are checked separately and both limits are allowed: 30x300 becomes 200x300.
  skinList_->SetPreviewSize(pw >= 50 && pw <= 400 ? pw : 200, ph >= 50 && ph <= 400 ? ph : 150);
  double factor = 1.0;
  // Set here directly, because the combo box reports only changes of its index and would stay
  // silent when the stored value is already the selected one.
  if (SkinListView::ScrollFactorForIndex(S::FrontEnd_DeltaScroll.get(Prefs()), &factor)) skinList_->SetScrollFactor(factor);
  // One entry: the preview, the title (the name when it has none), "by" the author, the
  // version, the web page and the comment.
  auto add = [this](const QString &name, const SkinListTexts &t, const QImage &preview) {
    skinList_->AddSkin(name, preview, t.title.isEmpty() ? name : t.title,
                       t.author.isEmpty() ? QString() : Translate("CPInterface.By") + QLatin1Char(' ') + t.author,
                       t.version, t.www, t.comment);
  };
  {
    // Added even when the resource can't be opened; the texts are then empty and the entry shows
    // its name as the title.
    QFile builtin(QStringLiteral(":/skin/DEFNEWSKIN"));
    SkinPackageInfo info;
    if (builtin.open(QIODevice::ReadOnly)) info = ReadSkinPackage(&builtin);
    add(QString::fromLatin1(kBuiltinSkin), info.texts, info.preview);
  }
  const QDir dir(programFolder() + QStringLiteral("/Skins"));
  // Files and folders are sorted together, so both kinds of skin mix in one order. The entry name
  // is used as the skin's name with its extension, for example "Blue.qxs".
  for (const QString &entry : sortedEntries(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QFileInfo fi(dir.filePath(entry));
    const QString ext = fi.suffix().toLower();
    if (fi.isFile() && (ext == QLatin1String("qxs") || ext == QLatin1String("qxz") || ext == QLatin1String("zip"))) {
      LogMsgW(QStringLiteral(" Load skin from .QXS: ") + fi.filePath());
      QFile file;
      SkinPackageInfo info;
      if (qx::platform::openRegularFile(file, fi.filePath())) info = ReadSkinPackage(&file);
      else info.why = QStringLiteral("  Unable to open archive");
      if (!info.why.isEmpty()) LogMsgW(info.why);
      // A package that is not marked as listed is left out; its reason, if there is one, has
      // already gone to the log.
      if (!info.listed) continue;
      add(entry, info.texts, info.preview);
      LogMsgW(QStringLiteral("  .. parsed successfully"));
    } else if (fi.isDir()) {
      const QString xml = qx::platform::findFileNoCase(fi.filePath(), QStringLiteral("interface.xml"));
      const QString info = qx::platform::findFileNoCase(fi.filePath(), QStringLiteral("skininfo.txt"));
      // A folder counts as a skin only with both files present; a folder lacking either is passed
      // over without a log line.
      if (xml.isEmpty() || info.isEmpty()) continue;
      LogMsgW(QStringLiteral(" Parsing skin from directory: ") + fi.filePath());
      const QString preview = qx::platform::findFileNoCase(fi.filePath(), QStringLiteral("preview.png"));
      // The lookup's result is used as it is when it contains a slash and is otherwise joined to
      // the folder, so both a bare name and a path work.
      QString infoPath = info.contains(QLatin1Char('/')) ? info : fi.filePath() + QLatin1Char('/') + info;
      QString previewPath = preview.isEmpty() || preview.contains(QLatin1Char('/')) ? preview : fi.filePath() + QLatin1Char('/') + preview;
      // Regular files only: a FIFO or /proc file would block the page.
      QByteArray infoBytes, previewBytes;
      // At most 64 KiB of information and 16 MiB of picture are asked for. The results of both
      // reads are ignored: the skin is listed even if one fails, and a picture that can't be
      // decoded becomes a null image.
      qx::platform::readRegularFile(infoPath, 64 * 1024, &infoBytes);
      if (!previewPath.isEmpty()) qx::platform::readRegularFile(previewPath, 16 << 20, &previewBytes);
      add(entry, ParseSkinInfo(infoBytes, true), QImage::fromData(previewBytes));
    }
  }
  // The current skin by its exact name; failing that, by its name with letter case ignored
  // (the first such); failing that, the last entry whose name occurs within the setting, letter
  // case ignored (a full path, as "/SKIN=" and the skin editor store it). A skin not listed
  // leaves the list without a choice, so storing keeps the setting as it is.
  const QString current = S::FrontEnd_Skin.get(Prefs()).trimmed();
  int chosen = -1;
  for (int i = 0; i < skinList_->count() && chosen < 0; ++i)
    if (skinList_->item(i)->data(kNameRole).toString() == current) chosen = i;
  for (int i = 0; i < skinList_->count() && chosen < 0; ++i)
    if (skinList_->item(i)->data(kNameRole).toString().compare(current, Qt::CaseInsensitive) == 0) chosen = i;
  for (int i = skinList_->count() - 1; i >= 0 && chosen < 0; --i)
    if (current.contains(skinList_->item(i)->data(kNameRole).toString(), Qt::CaseInsensitive)) chosen = i;
  skinList_->setCurrentRow(chosen);
  skinList_->SetCurrentIndex(chosen);
  // Remembered because a setting matched loosely, such as a full path, differs from the entry's
  // name although the user changed nothing; applySkin compares rows to notice that.
  loadedSkinRow_ = chosen;
  LogMsgW(QStringLiteral("-TCPInterface.FillSkins"));
}

// Lists each ".txt" file of "Langs" under its base name, which is also the value stored in the
// setting. Authors and version come from the file's header lines.
void InterfacePage::fillLangs() {
  langList_->clear();
  // The program's version in the form that IsOldLanguage compares with the file's LangVer.
  const QString version = ProgramVersion().Expand(QStringLiteral("{maj}.{min}{ri}"));
  const QDir dir(programFolder() + QStringLiteral("/Langs"));
  for (const QString &file : sortedEntries(dir, QDir::Files)) {
    if (!file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) continue;
    const QString text = readHead(dir.filePath(file));
    const QString name = QFileInfo(file).completeBaseName();
    const QString langName = lineValue(text, QStringLiteral("LangName"));
    // A file "German.txt" with LangName=Deutsch is shown as "Deutsch (German)"; without a LangName
    // the bare file name is shown.
    langList_->AddLanguage(name, langName.isEmpty() ? name : langName + QStringLiteral(" (") + name + QLatin1Char(')'),
                           lineValue(text, QStringLiteral("LangAuthor")), lineValue(text, QStringLiteral("LangUpdatedBy")),
                           SkinListView::IsOldLanguage(lineValue(text, QStringLiteral("LangVer")), version), false);
  }
  const QString current = S::FrontEnd_Language.get(Prefs());
  // Clears the choice first, so a stored language that has no file leaves nothing selected and
  // setLanguage then keeps the setting.
  langList_->setCurrentRow(-1);
  langList_->SetCurrentIndex(-1);
  for (int i = 0; i < langList_->count(); ++i)
    if (langList_->item(i)->data(kNameRole).toString().compare(current, Qt::CaseInsensitive) == 0) {
      langList_->setCurrentRow(i);
      langList_->SetCurrentIndex(i);
      // The freshly loaded list shows the stored language, so no change is pending.
      if (dialog_) dialog_->SetLanguageChanged(false);
    }
}

// The lists are filled before the base class loads the bound controls. The steps after it depend
// on loaded values: the enable rules read the check boxes, which send no toggled signal when
// loading leaves them as they were.
void InterfacePage::LoadSettings() {
  fillLangs();
  fillSkins();
  OptionsPage::LoadSettings();
  // A stored tray mode that names no item shows the first.
  if (auto *tray = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbTray"))); tray->currentIndex() < 0)
    tray->setCurrentIndex(0);
  applyEnableRules();
  UpdateHiddenOptions();
  tabChanged();
}

// Runs after the base class has handled the bound controls, because the logo box gets its tooltip
// replaced here with one that includes a folder.
void InterfacePage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  tabs_->setTabText(0, Translate("CPInterface.tsSkins"));
  tabs_->setTabText(1, Translate("CPInterface.tsInt"));
  tabs_->setTabText(2, Translate("CPInterface.tsLangs"));
  // The logo's hint names the program's folder, where the player keeps its own logo.
  const QString exeDir = Core ? Core->GetExeDir() : qx::platform::programDir();
  Binder().Control(QStringLiteral("cbShowSkinLogo"))
      ->setToolTip(Translate("Config.FrontEnd.SkinLogo.Hint").replace(QStringLiteral("%s"), QDir::toNativeSeparators(exeDir)));
  findChild<QGroupBox *>(QStringLiteral("gbCaption"))->setTitle(Translate("CPInterface.gbCaption"));
  findChild<QGroupBox *>(QStringLiteral("gbWindow"))->setTitle(Translate("CPInterface.gbWindow"));
  findChild<QGroupBox *>(QStringLiteral("gbControlPanel"))->setTitle(Translate("CPInterface.RememberPanels"));
  findChild<QGroupBox *>(QStringLiteral("gbTray"))->setTitle(Translate("CPInterface.Tray"));
  findChild<QGroupBox *>(QStringLiteral("gbTypeOpenFile"))->setTitle(Translate("CPInterface.TypeOpenFile"));
  // Not "OK": the dialog's own OK button is right below it.
  btnApply_->setText(Translate("CPInterface.ApplyLanguage"));
  // The label shows rich text, so the translated caption is escaped; a "<" or "&" in it would
  // otherwise be read as markup. Both arguments go in with one call, which keeps a "%1" inside the
  // caption from being replaced.
  lblSkinsLink_->setText(QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline\">%2</a>")
                             .arg(QLatin1String(qx::web::kSkinsPage), Translate("CPInterface.SkinsLink").toHtmlEscaped()));
}

// The scroll speed box appears only when the dialog asks for it, and without a dialog it stays
// hidden. Its label is a separate widget found by name, so it has to be switched along with the
// box.
void InterfacePage::UpdateHiddenOptions() {
  const bool on = dialog_ && dialog_->ShowDeltaScroll();
  deltaScroll_->setVisible(on);
  if (QWidget *label = findChild<QWidget *>(QStringLiteral("cbDeltaScrollLabel"))) label->setVisible(on);
}

void InterfacePage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  // Runs after the base class so that these two boxes end up following the Expert flag.
  for (const char *name : {"cbAspectRatioVF", "cbAspectRatioVF_PList"}) Binder().Control(QString::fromLatin1(name))->setVisible(Expert);
}

void InterfacePage::showEvent(QShowEvent *event) {
  OptionsPage::showEvent(event);
  // tabChanged does nothing while another page is active, so the dialog's buttons have to be
  // brought up to date when this page appears.
  tabChanged();
}

void InterfacePage::tabChanged() {
  // The two buttons belong to the dialog and not to this page, so they must not be touched while
  // another page is in front.
  if (!dialog_ || dialog_->ActivePageIndex() != kInterfacePage) return;
  const bool skins = tabs_->currentIndex() == 0;
  // The skin editor button goes with the skins tab and the expert button with the other two, so
  // exactly one of them is set visible.
  dialog_->RunSkinEditorButton()->setVisible(skins);
  dialog_->ExpertButton()->setVisible(!skins);
}

// Checking one of the two main boxes disables the other. The playlist box is a refinement of the
// first and is usable only while that one is checked and the second is not. With only
// cbAspectRatioVF checked, cbDoNotAcrossWorkArea is disabled and the playlist box enabled.
void InterfacePage::applyEnableRules() {
  auto *vf = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbAspectRatioVF")));
  auto *plist = Binder().Control(QStringLiteral("cbAspectRatioVF_PList"));
  auto *across = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbDoNotAcrossWorkArea")));
  across->setEnabled(!vf->isChecked());
  plist->setEnabled(vf->isChecked() && !across->isChecked());
  vf->setEnabled(!across->isChecked());
}

// Needs a Core, since there is no main window to show the skin on without it.
void InterfacePage::previewSkin(QListWidgetItem *item) {
  if (!item || !Core) return;
  LogMsgW(QStringLiteral("TCPInterface.ReloadSkin"));
  // Kept exactly as stored, without trimming, so that putting it back changes nothing.
  const QString kept = S::FrontEnd_Skin.get(Prefs());
  // The main window shows the accepted skin while the setting keeps its value until OK.
  S::FrontEnd_Skin.set(Prefs(), item->data(kNameRole).toString());
  Core->ReloadSkin();
  S::FrontEnd_Skin.set(Prefs(), kept);
  // Tells the destructor that the main window may be showing a skin that was not stored.
  item->setData(Qt::UserRole + 1, true);
  // Brings the dialog back to the front after the main window was reloaded.
  window()->raise();
}

void InterfacePage::applySkin() {
  LogMsgW(QStringLiteral("TCPInterface.ApplySkin"));
  QListWidgetItem *item = skinList_->currentItem();
  if (!item) return;
  const QString name = item->data(kNameRole).toString();
  // Cleared before the early return below, so the destructor doesn't reload the skin after the
  // choice was accepted.
  item->setData(Qt::UserRole + 1, false);
  // Only a changed choice is stored, so OK without a change writes nothing. Letter case counts:
  // two skins may differ in it alone.
  if (name == S::FrontEnd_Skin.get(Prefs()).trimmed() || skinList_->currentRow() == loadedSkinRow_) return;
  S::FrontEnd_Skin.set(Prefs(), name);
  if (Core) Core->ReloadSkin();
  // The video skin follows the new choice only if the name differs from both the one in use and
  // the one stored. With "Dark.qxs" for both, choosing "Blue.qxs" stores "Blue.qxs"; if either is
  // already "Blue.qxs" in any letter case, the setting is left alone. Without a main window both
  // comparisons use the stored name.
  const QString video = frMain ? frMain->VideoSkinName() : S::Zarar_Skin_SkinV.get(Prefs());
  if (name.compare(video.trimmed(), Qt::CaseInsensitive) != 0 &&
      name.compare(S::Zarar_Skin_SkinV.get(Prefs()).trimmed(), Qt::CaseInsensitive) != 0)
    S::Zarar_Skin_SkinV.set(Prefs(), name);
}

void InterfacePage::setLanguage() {
  QListWidgetItem *item = langList_->currentItem();
  if (!item) return;  // none listed as current: the setting stays
  const QString name = item->data(kNameRole).toString();
  // Letter case is ignored here, as in fillLangs, so a setting spelled "english" is not rewritten
  // and asks for no restart.
  if (name.compare(S::FrontEnd_Language.get(Prefs()), Qt::CaseInsensitive) == 0) return;
  S::FrontEnd_Language.set(Prefs(), name);
  // Only a real change gets this far; it is reported to the dialog and also requests a restart.
  if (dialog_) dialog_->SetLanguageChanged(true);
  NeedRestart = true;
}

// The order matters: the main window takes over the settings last, when skin, language and the
// bound options are all stored. If the base class fails, that step is skipped and false is
// returned, but the skin and language have been written by then.
bool InterfacePage::ApplyChanges(QString *error) {
  LogMsgW(QStringLiteral("TCPInterface.ApplyChanges"));
  applySkin();
  setLanguage();
  if (!OptionsPage::ApplyChanges(error)) return false;
  if (frMain) frMain->ApplySettings();
  return true;
}

// Gives the names as they would be stored, in list order, and not the titles shown; the built-in
// skin is the first.
QStringList InterfacePage::SkinNames() const {
  QStringList names;
  for (int i = 0; i < skinList_->count(); ++i) names << skinList_->item(i)->data(kNameRole).toString();
  return names;
}

QStringList InterfacePage::LanguageNames() const {
  QStringList names;
  for (int i = 0; i < langList_->count(); ++i) names << langList_->item(i)->data(kNameRole).toString();
  return names;
}

// The address comes from a skin's own texts, so only http and https with a host name are passed to
// the desktop. A "file:" address or a bare word such as "skins" gives false and opens nothing.
bool InterfacePage::OpenSkinLink(const QString &address) {
  // Strict mode makes a malformed address invalid, where Qt's tolerant mode would try to repair
  // it.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
    return false;
  return qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(url); });
}

}  // namespace qx::options
