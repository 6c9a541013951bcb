/*
 * Runs the options dialog: a category list picks a page, and a page is built when first shown,
 * then kept until the dialog is destroyed. The link between the two is categoryMap_, which gives
 * the page number for each list row and is rebuilt from the expert flag and the user's mask. A
 * change of row runs through categoryChanged to ShowPage, which puts the page's scroll area on the
 * stack. OK and the expert button go through ApplyAll, where the built pages store their values
 * and then get a second pass. Restoring defaults and applying a settings pack change the
 * preferences directly and close by reject, so no page stores over them.
 */
#include "options/OptionsForm.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/AviSynthPage.h"
#include "options/DirectShowPage.h"
#include "options/DvdPage.h"
#include "options/EventsPage.h"
#include "options/FileTypesPage.h"
#include "options/GlobalKeysPage.h"
#include "options/InterfacePage.h"
#include "options/KeyboardPage.h"
#include "options/MousePage.h"
#include "options/OSDPage.h"
#include "options/PlaylistPage.h"
#include "options/SettingsPack.h"
#include "options/RemotePage.h"
#include "options/SoundPage.h"
#include "options/SystemPage.h"
#include "options/VideoPage.h"
#include "platform/Dialogs.h"
#include "platform/TerminationRequests.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>

namespace S = qx::settings;

namespace qx::options {

namespace {

// One character per page, in page order; here index 13 is hidden and the other 14 pages are shown.
// The length has to equal kPageCount, because buildCategories reads one character for each page
// without checking the length again.
constexpr char kDefaultMask[] = "111111111111101";

// The text of a category: the language key "Config." with the page index.
QString categoryText(int page) { return ::Translate(QString::fromLatin1("Config.") + QString::number(page)); }

// Gives a table row its factory. P must derive from OptionsPage and have a constructor taking the
// preferences and the form; nothing is constructed until ShowPage calls the result.
template <class P>
std::function<OptionsPage *(CXMLPrefs *, OptionsForm *)> maker() {
  return [](CXMLPrefs *prefs, OptionsForm *form) -> OptionsPage * { return new P(prefs, form); };
}

}  // namespace

// Rows are found by position, table_[page], so their order must follow the page numbers. A new
// page also needs a character in kDefaultMask, an entry in kLooks and a decision about the limit
// of 13 in buildCategories. The table is built once, on the first call.
const std::vector<PageEntry> &PageTable() {
  static const std::vector<PageEntry> table = {
      {kInterfacePage, "Interface", maker<InterfacePage>()},
      {kMousePage, "Mouse", maker<MousePage>()},
      {kPlaylistPage, "PlayList", maker<PlaylistPage>()},
      {kEventsPage, "Events", maker<EventsPage>()},
      {kVideoPage, "Video", maker<VideoPage>()},
      {kDvdPage, "Dvd", maker<DvdPage>()},
      {kSoundPage, "Sound", maker<SoundPage>()},
      {kSystemPage, "System", maker<SystemPage>()},
      {kOSDPage, "OSD", maker<OSDPage>()},
      {kFileTypesPage, "FileTypes", maker<FileTypesPage>()},
      {kKeyboardPage, "Keyboard", maker<KeyboardPage>()},
      {kRemotePage, "WinLIRC", maker<RemotePage>()},
      {kGlobalKeysPage, "GlobalKeys", maker<GlobalKeysPage>()},
      {kDirectShowPage, "DirectShow", maker<DirectShowPage>()},
      {kAviSynthPage, "AviSynth", maker<AviSynthPage>()},
  };
  return table;
}

// The form keeps its own copy of the table, so a caller's table need not outlive the constructor.
// It must have a row for each page below kPageCount, since rows are read by page number without a
// bounds check.
OptionsForm::OptionsForm(CXMLPrefs *prefs, QWidget *parent, const std::vector<PageEntry> *table)
    : QDialog(parent), prefs_(prefs), table_(table ? *table : PageTable()) {
  setObjectName(QStringLiteral("frConfig"));
  LogMsgW(QStringLiteral("TfrConfig.FormCreate"));

  tvCategory_ = new QTreeWidget;
  tvCategory_->setObjectName(QStringLiteral("tvCategory"));
  tvCategory_->setHeaderHidden(true);
  tvCategory_->setRootIsDecorated(false);
  tvCategory_->setFixedWidth(173);
  tvCategory_->setIconSize(QSize(14, 14));  // the title bar shows the page's icon at 32 x 32
  tvCategory_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tvCategory_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont listFont(QStringLiteral("Arial"));
  listFont.setPixelSize(15);
  tvCategory_->setFont(listFont);
  // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter for
  // middle and right clicks has to sit there.
  tvCategory_->viewport()->installEventFilter(this);

  auto *title = new QFrame;
  title->setObjectName(QStringLiteral("Panel1"));
  title->setFrameShape(QFrame::Panel);
  title->setFrameShadow(QFrame::Sunken);
  title->setFixedHeight(38);
  lbPage_ = new QLabel(QStringLiteral("Configuration"), title);
  lbPage_->setObjectName(QStringLiteral("lbPage"));
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  lbPage_->setFont(titleFont);
  imPage_ = new QLabel(title);
  imPage_->setObjectName(QStringLiteral("imPage"));
  imPage_->setFixedSize(32, 32);
  auto *titleLayout = new QHBoxLayout(title);
  titleLayout->setContentsMargins(5, 2, 4, 2);
  titleLayout->addWidget(imPage_);
  titleLayout->addWidget(lbPage_, 1);

  pnModuleForm_ = new QStackedWidget;
  pnModuleForm_->setObjectName(QStringLiteral("pnModuleForm"));
  placeholder_ = new QWidget;
  placeholder_->setObjectName(QStringLiteral("PagePlaceholder"));
  placeholderText_ = new QLabel(placeholder_);
  placeholderText_->setObjectName(QStringLiteral("PagePlaceholderText"));
  placeholderText_->setAlignment(Qt::AlignCenter);
  placeholderText_->setWordWrap(true);
  (new QVBoxLayout(placeholder_))->addWidget(placeholderText_);
  pnModuleForm_->addWidget(placeholder_);

  btnDefaults_ = new QPushButton;
  btnDefaults_->setObjectName(QStringLiteral("btnDefaults"));
  btnRunSE_ = new QPushButton;
  btnRunSE_->setObjectName(QStringLiteral("btnRunSE"));
  btnRunSE_->hide();
  btnProMode_ = new QPushButton;
  btnProMode_->setObjectName(QStringLiteral("btnProMode"));
  btnProMode_->hide();
  btOK_ = new QPushButton(QStringLiteral("OK"));
  btOK_->setObjectName(QStringLiteral("btOK"));
  btCancel_ = new QPushButton;
  btCancel_->setObjectName(QStringLiteral("btCancel"));
  // OK remains the default button although Cancel gets the focus at the end: an auto-default
  // button would take over the default role once focused, which is why Cancel gives that up.
  btOK_->setDefault(true);
  btCancel_->setAutoDefault(false);

  auto *right = new QVBoxLayout;
  right->setSpacing(0);
  right->addWidget(title);
  right->addWidget(pnModuleForm_, 1);
  auto *top = new QHBoxLayout;
  top->addWidget(tvCategory_);
  top->addLayout(right, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnDefaults_);
  buttons->addWidget(btnRunSE_, 1);
  buttons->addWidget(btnProMode_, 1);
  buttons->addStretch();
  buttons->addWidget(btOK_);
  buttons->addWidget(btCancel_);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->addLayout(top, 1);
  outer->addLayout(buttons);

  connect(btOK_, &QPushButton::clicked, this, &OptionsForm::okClicked);
  connect(btCancel_, &QPushButton::clicked, this, &OptionsForm::CancelClose);
  connect(btnDefaults_, &QPushButton::clicked, this, &OptionsForm::defaultsClicked);
  connect(btnRunSE_, &QPushButton::clicked, this, &OptionsForm::runSkinEditorClicked);
  connect(btnProMode_, &QPushButton::clicked, this, &OptionsForm::expertClicked);
  connect(tvCategory_, &QTreeWidget::currentItemChanged, this, [this] { categoryChanged(); });

  // Both flags must be read before buildCategories, which uses expert_ to decide which rows exist.
  showExpertMode_ = S::Zarar_ShowExpertMode.get(prefs_);
  expert_ = S::FrontEnd_Expert.get(prefs_);
  buildCategories();
  // One size for every page, chosen before any page shows: the largest pages fit without
  // scrolling, and the dialog stays within the screen. Pages never resize the dialog, so it
  // keeps its place (centred on its owner) while the user goes through the categories.
  QSize size(830, 700);
  // With 1366 x 728 available, the height is cut to 728 - 60 = 668 while the width stays 830. The
  // final minimumSizeHint still wins over this limit, and it is asked for after buildCategories so
  // that it reflects the translated texts.
  if (const QScreen *screen = parent ? parent->screen() : this->screen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  // A dialog of one size: a smaller one would cut every page, and with one size the window
  // manager draws no resize handle along its bottom edge.
  setFixedSize(size.expandedTo(minimumSizeHint()));
  btCancel_->setFocus();
}

// Pages are deleted here, while the form they were given a pointer to is still whole, instead of
// later by the child clean-up of QWidget. Deleting a page takes it out of its scroll area, so it
// is not deleted twice.
OptionsForm::~OptionsForm() {
  hideActivePage();
  for (OptionsPage *&p : pages_) {
    delete p;
    p = nullptr;
  }
  GlobalKeysSuspended = false;
}

void OptionsForm::SetWindowTopMost(QWidget *window, bool onTop) {
  if (window) window->raise();
  (void)onTop;
}

// Null means either a number out of range or a page that has not been opened yet, so callers have
// to test the result.
OptionsPage *OptionsForm::Page(int pageIndex) const {
  return pageIndex >= 0 && pageIndex < kPageCount ? pages_[pageIndex] : nullptr;
}

// Rebuilds the list and categoryMap_ together, keeping the rule that row n shows page
// categoryMap_[n]. While building_ is set, categoryChanged ignores the signals that clearing and
// filling the tree can raise, when rows and map do not match yet.
void OptionsForm::buildCategories() {
  building_ = true;
  // On a rebuild the current row counts; the stored one is used just when the list is empty or has
  // no current row. This must be read before clear(), which deletes the items. The value is a row
  // position, not a page number, so it can stand for another page once the set of rows changes.
  const int remembered = tvCategory_->topLevelItemCount() > 0 && tvCategory_->currentItem()
                             ? tvCategory_->indexOfTopLevelItem(tvCategory_->currentItem())
                             : S::Config_ActivePage.get(prefs_);
  tvCategory_->clear();
  categoryMap_.clear();
  int position = remembered;
  if (S::Config_UserCategory.get(prefs_)) {
    const QString stored = S::Config_UserString.get(prefs_);
    // A stored mask of the wrong length is replaced as a whole, not padded: "101" gives the
    // default mask.
    QString mask = stored.size() == kPageCount ? stored : QString::fromLatin1(kDefaultMask);
    LogMsgW(QStringLiteral("Config mask: default %1, stored %2, used %3")
                .arg(QString::fromLatin1(kDefaultMask), stored, mask));
    // Characters other than 0 and 1 count as shown, so a mask beginning "1x0" is used as "110".
    for (QChar &c : mask)
      if (c != QLatin1Char('0') && c != QLatin1Char('1')) c = QLatin1Char('1');
    // Page 0 is shown whatever the mask says. This also keeps categoryMap_ from being empty, which
    // the clamp below relies on: its upper bound would otherwise be -1, below its lower bound.
    mask[0] = QLatin1Char('1');
    for (int i = 0; i < kPageCount; ++i)
      if (expert_ || mask[i] == QLatin1Char('1')) categoryMap_.push_back(i);
    // The default mask gives 14 rows outside expert mode, so a remembered 14 becomes row 13, which
    // holds page 14.
    position = std::clamp(position, 0, int(categoryMap_.size()) - 1);
  } else {
    // Without a user mask, pages 13 and 14 appear in expert mode only. A row remembered from
    // there, such as 14, is brought back to row 11 of the shorter list.
    for (int i = 0; i < (expert_ ? kPageCount : 13); ++i) categoryMap_.push_back(i);
    if (position < 0) position = 0;
    if (!expert_ && position > 10) position = 11;
  }
  // The icons keep the rows as high as the text alone.
  const int rowHeight = QFontMetrics(tvCategory_->font()).height();
  for (int page : categoryMap_) {
    auto *item = new QTreeWidgetItem(tvCategory_);
    // The table's name is a first filling; translateAll below replaces it with the translated
    // category text.
    item->setText(0, QString::fromLatin1(table_[page].name));
    item->setIcon(0, QIcon(CategoryIcon(page)));
    item->setSizeHint(0, QSize(0, rowHeight));
  }
  translateAll();
  building_ = false;
  // If this changes the current row, the signal already runs categoryChanged; the direct call
  // covers the case where it does not. Running it twice is harmless, as a page is built once and
  // the stored row is written only when it differs.
  tvCategory_->setCurrentItem(tvCategory_->topLevelItem(position));
  categoryChanged();
}

// Draws the icon at 32 x 32, the size of the title bar's label; the list scales it down. A page
// number out of range gives a fully transparent picture.
QPixmap OptionsForm::CategoryIcon(int page) {
  // Page order: a colour and a symbol for each, drawn here so that no picture files are needed.
  struct Look { QRgb colour; char16_t symbol; };
  static constexpr Look kLooks[kPageCount] = {
      {0x2f6fba, u'\u25A6'}, {0x2a9d8f, u'\u2196'}, {0x3a9a4a, u'\u2630'}, {0xe07b22, u'\u26A1'},
      {0xc0392b, u'\u25B6'}, {0x7d4fb0, u'\u25C9'}, {0x1f9ec4, u'\u266A'}, {0x6b7480, u'\u2699'},
      {0x4b55b8, u'\u2139'}, {0x8d6e4a, u'\u25A3'}, {0x4f6d7a, u'\u2328'}, {0x7a8a2e, u'\u2637'},
      {0x287a6e, u'\u2318'}, {0x9b2f3f, u'\u2261'}, {0xc2508a, u'\u270E'},
  };
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  if (page < 0 || page >= kPageCount) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The table's colours have no alpha byte. QColor::fromRgb ignores alpha and gives an opaque
  // colour, so the short form is enough.
  const QColor colour = QColor::fromRgb(kLooks[page].colour);
  QLinearGradient fill(0, 0, 0, 32);
  fill.setColorAt(0, colour.lighter(130));
  fill.setColorAt(1, colour.darker(115));
  painter.setPen(QPen(colour.darker(140), 1));
  painter.setBrush(fill);
  // The half-pixel offset puts the edges at 1.5 and 30.5, so the one-pixel pen fills exactly
  // pixels 1 and 30 and leaves a transparent margin of one pixel.
  painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(19);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(QChar(kLooks[page].symbol)));
  return pixmap;
}

// Pages 8 and 11 have a title of their own, different from their list text. The others reuse the
// row's text, so the rows must be translated before this is called. A position without a row gives
// an empty string.
QString OptionsForm::titleOf(int position) const {
  const int page = position >= 0 && position < int(categoryMap_.size()) ? categoryMap_[position] : -1;
  if (page == 8) return Translate("Config.OSD_AnotherTitle");
  if (page == 11) return Translate("Config.WinLIRC_AnotherTitle");
  auto *item = tvCategory_->topLevelItem(position);
  return item ? item->text(0) : QString();
}

// Renews the texts of the dialog and of the built pages that have a row. Those pages also get
// LoadSettings, so callers with edits to keep must store them first. A built page without a row is
// passed over until a later rebuild lists it again.
void OptionsForm::translateAll() {
  setWindowTitle(Translate("Config"));
  for (int n = 0; n < tvCategory_->topLevelItemCount(); ++n) {
    const int page = categoryMap_[n];
    tvCategory_->topLevelItem(n)->setText(0, categoryText(page));
    if (OptionsPage *p = pages_[page]) {
      p->LoadExpertMode();
      p->TranslateTexts();
      p->LoadSettings();
    }
  }
  btCancel_->setText(Translate("Config.Cancel"));
  btnDefaults_->setText(Translate("btnDefaults"));
  btnRunSE_->setText(Translate("Config.RunSkinEd"));
  btnProMode_->setText(Translate(expert_ ? "Config.ProMode2" : "Config.ProMode"));
  placeholderText_->setText(Translate("Config.PageNotBuilt"));
  if (tvCategory_->currentItem()) lbPage_->setText(titleOf(tvCategory_->indexOfTopLevelItem(tvCategory_->currentItem())));
}

// Finds the widget that was added to the stack for a page. A page that is not inside a scroll area
// is returned itself, and null gives null.
QWidget *OptionsForm::pageFrame(OptionsPage *page) const {
  // The page's scroll area: page -> viewport -> scroll area.
  QWidget *viewport = page ? page->parentWidget() : nullptr;
  QWidget *scroll = viewport ? viewport->parentWidget() : nullptr;
  return qobject_cast<QScrollArea *>(scroll) ? scroll : page;
}

// Works on activePage_, so it has to run before ShowPage sets the new number. It hides the page
// inside its scroll area, not just the scroll area.
void OptionsForm::hideActivePage() {
  if (OptionsPage *p = Page(activePage_)) p->hide();
  pnModuleForm_->setCurrentWidget(placeholder_);
}

void OptionsForm::categoryChanged() {
  if (building_ || !tvCategory_->currentItem()) return;
  hideActivePage();
  const int position = tvCategory_->indexOfTopLevelItem(tvCategory_->currentItem());
  const int page = categoryMap_[position];
  // Written only on a real change, so opening the dialog on the remembered row causes no store.
  if (S::Config_ActivePage.get(prefs_) != position) S::Config_ActivePage.set(prefs_, position);
  lbPage_->setText(titleOf(position));
  imPage_->setPixmap(CategoryIcon(page));
  btnRunSE_->hide();
  btnProMode_->hide();
  ShowPage(page);
  if (page > 0) btnProMode_->show();
}

// Builds the page on first use and brings it to the front. A table row with an empty factory
// leaves the placeholder on view.
void OptionsForm::ShowPage(int pageIndex) {
  if (pageIndex < 0 || pageIndex >= kPageCount) return;
  activePage_ = pageIndex;
  OptionsPage *p = pages_[pageIndex];
  if (!p && table_[pageIndex].make) {
    p = table_[pageIndex].make(prefs_, this);
    // Entered in pages_ before Setup runs, so that Page() already finds this page if it is asked
    // for during Setup.
    pages_[pageIndex] = p;
    // A page taller or wider than the page panel scrolls inside it: the dialog keeps its size
    // and place whichever page is shown.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PageScroll") + QString::fromLatin1(table_[pageIndex].name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the list straight into the page
    scroll->setWidget(p);
    pnModuleForm_->addWidget(scroll);
    p->Setup();
  }
  if (p) {
    // Needed for a page seen before: hideActivePage hid the page itself, and raising its scroll
    // area alone would show an empty frame.
    p->show();
    pnModuleForm_->setCurrentWidget(pageFrame(p));
  } else {
    pnModuleForm_->setCurrentWidget(placeholder_);
  }
}

// Moves the list's current row and lets the signal do the rest, so list, title and page stay in
// step. Returns false when the page has no row, for example one masked out outside expert mode.
bool OptionsForm::SelectPage(int pageIndex) {
  for (int n = 0; n < int(categoryMap_.size()); ++n) {
    if (categoryMap_[n] == pageIndex) {
      tvCategory_->setCurrentItem(tvCategory_->topLevelItem(n));
      return true;
    }
  }
  return false;
}

// Stores the built pages; one never opened has nothing to store and is skipped. A failing page
// does not stop the others: messages are collected as "category: error", shown together at the
// end, and the result is false.
bool OptionsForm::ApplyAll() {
  LogMsgW(QStringLiteral("TfrConfig.ApplyAll"));
  needReloadMedia_ = false;
  bool restart = false;
  QStringList failed;
  for (int i = 0; i < kPageCount; ++i) {
    OptionsPage *p = pages_[i];
    if (!p) continue;
    QString error;
    bool ok = false;
    try {
      // An exception leaves ok false, so it is reported in the same way as a page that returns
      // false.
      ok = p->ApplyChanges(&error);
    } catch (const std::exception &e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("unknown error");
    }
    if (!ok) {
      failed << QStringLiteral("%1: %2").arg(categoryText(i), error);
      LogMsgW(QStringLiteral(" page %1 not stored: %2").arg(i).arg(error));
    }
    needReloadMedia_ = needReloadMedia_ || p->NeedReloadMedia;
    restart = restart || p->NeedRestart;
  }
  // A separate loop, so that this step starts only after each page has had its turn at storing.
  // NeedRestart is read again because a page may set it here.
  for (int i = 0; i < kPageCount; ++i) {
    OptionsPage *p = pages_[i];
    QString error;
    if (p && !p->AfterAllStored(&error)) {
      failed << QStringLiteral("%1: %2").arg(categoryText(i), error);
      LogMsgW(QStringLiteral(" page %1 not finished: %2").arg(i).arg(error));
    }
    restart = restart || (p && p->NeedRestart);
  }
  RestartOnExit = restart;
  // The two settings are not left on together: with several instances allowed, the audio list
  // option is switched off.
  if (S::FrontEnd_MultiInstance.get(prefs_) && S::Zarar_Skin_MinAudioList.get(prefs_))
    S::Zarar_Skin_MinAudioList.set(prefs_, false);
  // Comes after the storing loops because translateAll makes the pages load their settings again.
  // The language is reloaded first so that the new texts, including the error message below, are
  // in the new language.
  if (languageChanged_) {
    if (Core) Core->ReloadLang();
    languageChanged_ = false;
    translateAll();
  }
  if (!failed.isEmpty())
    qx::platform::dialogs().error(this, Translate("Config.StoreFailed") + QStringLiteral("\n") +
                                            failed.join(QLatin1Char('\n')));
  return failed.isEmpty();
}

// The dialog closes whatever ApplyAll returns; failures have been reported by then.
void OptionsForm::okClicked() {
  ApplyAll();
  accept();
}

void OptionsForm::CancelClose() { reject(); }

void OptionsForm::defaultsClicked() {
  if (!qx::platform::dialogs().askYesNo(this, Translate("Config.DefaultsAsk"), Translate("Config"), false))
    return;
  // Closing by reject, without ApplyAll, matters here: the pages still hold the old values and
  // would write them back over the fresh defaults.
  hide();
  if (Core) Core->InitPrefs();
  RestartOnExit = true;
  reject();
}

void OptionsForm::runSkinEditorClicked() {
  // Without a Core the folder of the running program is used, and the message below goes through
  // the platform dialogs instead of Core.
  const QString exeDir = Core ? Core->GetExeDir() : QCoreApplication::applicationDirPath();
  const QString editor = exeDir + QStringLiteral("/SkinEditor/QXSE");
  // The editor runs on its own: started with no arguments and not waited for.
  if (QFileInfo(editor).isExecutable() &&
      qx::platform::WithTerminationSignalsOpen([&] { return QProcess::startDetached(editor, {}); })) {
    LogMsgW(QStringLiteral("Skin editor started: ") + editor);
    return;
  }
  LogMsgW(QStringLiteral("Skin editor not started: ") + editor);
  // Takes the button away after a failed start, before the message is shown.
  btnRunSE_->hide();
  if (Core) Core->Alert(Translate("Config.SkinEdNotFound") + QLatin1Char('\n') + editor, true, 0);
  else qx::platform::dialogs().error(this, Translate("Config.SkinEdNotFound") + QLatin1Char('\n') + editor);
}

// Applies the pack file from the program's folder, if there is one. A missing file ends quietly,
// and an unreadable one is only logged. As with the defaults, reject keeps the open pages from
// storing their older values over the pack's entries.
void OptionsForm::applySettingsPack() {
  const QString exeDir = Core ? Core->GetExeDir() : QCoreApplication::applicationDirPath();
  QFile pack(exeDir + QLatin1Char('/') + QLatin1String(kSettingsPackName));
  if (!pack.exists()) return;
  if (!pack.open(QIODevice::ReadOnly)) {
    LogMsgW(QStringLiteral("Settings pack not readable: ") + pack.fileName());
    return;
  }
  const int written = ApplySettingsPack(pack.readAll(), prefs_);
  LogMsgW(QStringLiteral("Settings pack applied: %1 (%2 entries)").arg(pack.fileName()).arg(written));
  RestartOnExit = true;
  reject();
}

// Edits are stored before the switch, because buildCategories reloads the built pages through
// translateAll. They therefore stay stored even if the dialog is cancelled afterwards.
void OptionsForm::expertClicked() {
  ApplyAll();
  S::FrontEnd_Expert.set(prefs_, !expert_);
  expert_ = S::FrontEnd_Expert.get(prefs_);
  buildCategories();
}

void OptionsForm::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    // On the keyboard page Escape is handed to the page and does not close the dialog; elsewhere
    // it cancels.
    if (activePage_ == kKeyboardPage && pages_[kKeyboardPage]) {
      pages_[kKeyboardPage]->CaptureEscape();
      return;
    }
    CancelClose();
    return;
  }
  QDialog::keyPressEvent(event);
}

// F9 works on the system and interface pages only. The expert display flag is stored at once, so
// Cancel does not undo it, while showDeltaScroll_ is just flipped in memory, and only on the
// interface page. Both flags change before UpdateHiddenOptions, so the page sees the new values.
void OptionsForm::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F9 && (activePage_ == kSystemPage || activePage_ == kInterfacePage)) {
    showExpertMode_ = !showExpertMode_;
    S::Zarar_ShowExpertMode.set(prefs_, showExpertMode_);
    if (activePage_ == kInterfacePage) showDeltaScroll_ = !showDeltaScroll_;
    if (OptionsPage *p = pages_[activePage_]) p->UpdateHiddenOptions();
    event->accept();
    return;
  }
  QDialog::keyReleaseEvent(event);
}

// On the category list, releasing the middle button acts as OK and releasing the right one applies
// the settings pack. Returning true keeps these releases from the list; other events, left clicks
// included, go on as usual.
bool OptionsForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == tvCategory_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
    okClicked();
    return true;
  }
  if (watched == tvCategory_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
    applySettingsPack();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qx::options
