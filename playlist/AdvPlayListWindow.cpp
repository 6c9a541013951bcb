/*
 * Builds a playlist window from a list view, menus, tool bars with position and volume sliders,
 * and a search field, and turns what the user does there into calls on the playlist or on the
 * owner's hooks. Named actions are the shared core: menus and tool bars show the same action
 * objects, and later code finds them by name to set texts and check marks. State comes back
 * through SetPosition, SetVolume, PlayListChanged, Refresh and the Flip methods. The
 * `settingBars_` flag keeps slider moves made by the program from being sent out as user requests.
 * Key presses in the main controls pass through one event filter first.
 */
#include "playlist/AdvPlayListWindow.h"

#include "core/CommandCatalogue.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/ScreenFit.h"
#include "playlist/PlayList.h"
#include "playlist/PlayListView.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace {

// A theme icon, or a small drawn one with `glyph` when the desktop's theme has none.
QIcon actionIcon(const QString &theme, const QString &glyph) {
  QIcon icon = QIcon::fromTheme(theme);
  // With an empty glyph the result may be a null icon, so the caller has to cope with an action
  // that has none.
  if (!icon.isNull() || glyph.isEmpty()) return icon;
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(40, 60, 110));
  QFont f = p.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, glyph);
  return QIcon(pm);
}

}  // namespace

TfrAdvPList::TfrAdvPList(Hooks hooks, QWidget *parent) : QMainWindow(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frAdvPList"));
  setWindowFlag(Qt::Tool, true);
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(516, 465);
  setMinimumWidth(240);
  // The order of the build steps matters: menus and tool bars look their actions up by name, so
  // createActions runs before them, and the list panel lays out and connects the view made here.
  // The texts, total and transport marks come last because they write to widgets and actions from
  // all of these steps.
  QWidget *pnList = buildListView();
  createActions();
  buildMenus();
  buildToolBars();
  buildListPanel(pnList);

  placeFromSettings();
  SetTexts();
  UpdateTotal();
  setTransport();
  view_->setFocus();
}

// The list view and what it asks of the playlist; the panel it is put in is returned.
QWidget *TfrAdvPList::buildListView() {
  TPlayListView::Hooks vh;
  // The view gets the same list hook as the window. The functions below ask it anew on each call
  // instead of keeping a pointer, so a playlist that is absent or replaced is dealt with at the
  // time of use.
  vh.list = hooks_.list;
  vh.currentFileName = [this] {
    TPlayList *pl = hooks_.list ? hooks_.list() : nullptr;
    return pl ? pl->Host().CurrentFileName() : QString();
  };
  vh.playingHasVideo = [this] {
    TPlayList *pl = hooks_.list ? hooks_.list() : nullptr;
    return pl && pl->Player() && pl->Player()->HasVideo();
  };
  vh.loadSubtitles = [this](const QString &path) {
    TPlayList *pl = hooks_.list ? hooks_.list() : nullptr;
    if (pl && pl->Player()) pl->Player()->LoadExternalSubs(path);
  };
  // One double click plays the entry once: here, with the window's own bookkeeping.
  vh.doubleClicked = [this] {
    TPlayList *pl = hooks_.list ? hooks_.list() : nullptr;
    const int i = view_->SelectedIndex();
    // A busy playlist or a view without a selection makes the double click do nothing, rather than
    // start a second operation in the middle of the first.
    if (!pl || pl->Busy || i < 0) return;
    pl->PlayIndex(i, -1, true);
    setTransport();
    UpdateTotal();
  };
  auto *pnList = new QWidget(this);
  pnList->setObjectName(QStringLiteral("pnList"));
  view_ = new TPlayListView(pnList, vh);
  QFont vf(QStringLiteral("Tahoma"));
  vf.setPointSize(11);
  view_->setFont(vf);
  // The filter sees the view's key presses before the view does, which lets eventFilter handle
  // Escape and the playback commands.
  view_->installEventFilter(this);
  connect(view_, &QAbstractItemView::clicked, this, [this] {
    const int i = view_->SelectedIndex();
    TPlayList *pl = hooks_.list ? hooks_.list() : nullptr;
    if (i >= 0 && pl && pl->Count() > 0 && hooks_.gridSelect) hooks_.gridSelect(i);
  });
  return pnList;
}

// Actions.
void TfrAdvPList::createActions() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  // Wraps a playlist method without arguments as an action handler. The playlist is looked up when
  // the action runs, not when it is made, and without one the action does nothing.
  auto playlistDo = [this](void (TPlayList::*op)()) {
    return [this, op] {
      if (TPlayList *pl = hooks_.list ? hooks_.list() : nullptr) (pl->*op)();
    };
  };

  add("aAddFiles", QStringLiteral("Add Files..."), QStringLiteral("list-add"), [this] {
    if (hooks_.addFiles) hooks_.addFiles();
  });
  add("aAddFolder", QStringLiteral("Add Folder..."), QStringLiteral("folder-new"), [this] {
    if (hooks_.addFolder) hooks_.addFolder();
  });
  add("aExport", QStringLiteral("Save to file..."), QStringLiteral("document-save"), [this] {
    if (hooks_.savePlayList) hooks_.savePlayList();
  });
  add("aImport", QStringLiteral("Load from file..."), QStringLiteral("document-open"), [this] {
    if (hooks_.openFiles) hooks_.openFiles();
  });
  add("aSortByTitle", QStringLiteral("Sort by title"), QStringLiteral("view-sort-ascending"), playlistDo(&TPlayList::SortByTitle));
  add("aSortByFileName", QStringLiteral("Sort by filename"), QString(), playlistDo(&TPlayList::SortByFileName));
  add("aSortByFullPath", QStringLiteral("Sort by full path"), QString(), playlistDo(&TPlayList::SortByFullPath));
  QAction *shuffle = add("aShuffle", QStringLiteral("Shuffle"), QStringLiteral("media-playlist-shuffle"), [this] {
    if (TPlayList *pl = hooks_.list ? hooks_.list() : nullptr) pl->ToggleShuffle();
  });
  shuffle->setCheckable(true);
  // The action flips its own mark at each click while the handler flips the playlist's shuffle, so
  // both have to start from the same state to stay in step.
  shuffle->setChecked(l && l->ShuffleOn());
  add("aReverse", QStringLiteral("Reverse"), QString(), playlistDo(&TPlayList::Reverse));
  add("aClear", QStringLiteral("Clear playlist"), QStringLiteral("edit-clear"), playlistDo(&TPlayList::Clear));
  add("aSelectAll", QStringLiteral("Select All"), QStringLiteral("edit-select-all"), [this] { view_->SelectAllItems(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  add("aSelectNone", QStringLiteral("Select None"), QString(), [this] { view_->ClearItemSelection(); });
  add("aSelectInvert", QStringLiteral("Invert Selection"), QString(), [this] { view_->InvertSelection(); });
  add("aMoveUp", QStringLiteral("Move Up"), QStringLiteral("go-up"), [this] { view_->MoveSelectedUp(); });
  add("aMoveDown", QStringLiteral("Move Down"), QStringLiteral("go-down"), [this] { view_->MoveSelectedDown(); });
  add("aRemove", QStringLiteral("Remove selected"), QStringLiteral("list-remove"), [this] {
    // The index is read before the removal changes the list. The entry above is selected
    // afterwards: with 3 selected, 2 is next.
    const int i = view_->SelectedIndex();
    view_->RemoveSelected();
    view_->SelectIndex(i - 1);
  })->setShortcut(QKeySequence(Qt::Key_Delete));
  add("aCrop", QStringLiteral("Crop selected"), QString(), [this] {
    // Removal works on the selection, so inverting it first leaves just the entries that were
    // selected.
    view_->InvertSelection();
    view_->RemoveSelected();
  });
  // A checkable action has already flipped its mark when its handler runs; play() and
  // pauseAction() therefore set the marks themselves instead of relying on the click.
  add("aPlay", QStringLiteral("Play"), QStringLiteral("media-playback-start"), [this] { play(); })->setCheckable(true);
  add("aPause", QStringLiteral("Pause"), QStringLiteral("media-playback-pause"), [this] { pauseAction(); })->setCheckable(true);
  add("aStop", QStringLiteral("Stop"), QStringLiteral("media-playback-stop"), [this] {
    if (TPlayList *pl = hooks_.list ? hooks_.list() : nullptr) pl->Stop();
    Action(QStringLiteral("aPause"))->setChecked(false);
    Action(QStringLiteral("aPlay"))->setChecked(false);
  })->setCheckable(true);
  add("aNext", QStringLiteral("Next"), QStringLiteral("media-skip-forward"), playlistDo(&TPlayList::PlayNext));
  add("aPrevious", QStringLiteral("Previous"), QStringLiteral("media-skip-backward"), playlistDo(&TPlayList::PlayPrev));
  QAction *mute = add("aMute", QStringLiteral("aMute"), QStringLiteral("audio-volume-high"), [this] { FlipMute(); });
  mute->setToolTip(QStringLiteral("Mute"));
  mute->setCheckable(true);
  mute->setChecked(hooks_.muted && hooks_.muted());
  // The glyphs drawn where the icon theme has none.
  const std::pair<const char *, const char *> glyphs[] = {
      {"aAddFiles", "+"}, {"aAddFolder", "F"}, {"aExport", "S"}, {"aImport", "L"}, {"aSortByTitle", "T"},
      {"aSortByFileName", "N"}, {"aSortByFullPath", "P"}, {"aShuffle", "?"}, {"aReverse", "R"}, {"aClear", "C"},
      {"aSelectAll", "A"}, {"aSelectNone", "0"}, {"aMoveUp", "\u2191"}, {"aMoveDown", "\u2193"},
      {"aPlay", "\u25B6"}, {"aPause", "\u2016"}, {"aStop", "\u25A0"}, {"aNext", "\u00BB"},
      {"aPrevious", "\u00AB"}, {"aMute", "M"}};
  // An icon found in the theme is kept. The empty theme name passed here makes actionIcon go
  // straight to drawing the glyph.
  for (const auto &[name, glyph] : glyphs)
    if (QAction *a = Action(QString::fromLatin1(name)); a && a->icon().isNull())
      a->setIcon(actionIcon(QString(), QString::fromUtf8(glyph)));
}

// Menus.
void TfrAdvPList::buildMenus() {
  // An empty string in the list stands for a separator. The object name is what SetTexts later
  // matches to translate the title, so a renamed menu needs the same change there.
  auto menu = [this](const char *name, const QString &title, const QStringList &actions) {
    QMenu *m = menuBar()->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    for (const QString &a : actions) {
      if (a.isEmpty()) m->addSeparator();
      else m->addAction(Action(a));
    }
  };
  menu("mPL", QStringLiteral("Play&list"), {QStringLiteral("aClear"), QString(), QStringLiteral("aImport"), QStringLiteral("aExport")});
  menu("mEdit", QStringLiteral("Edit"),
       {QStringLiteral("aAddFiles"), QStringLiteral("aAddFolder"), QString(), QStringLiteral("aMoveUp"),
        QStringLiteral("aMoveDown"), QString(), QStringLiteral("aRemove"), QStringLiteral("aCrop")});
  menu("mSel", QStringLiteral("Select"), {QStringLiteral("aSelectAll"), QStringLiteral("aSelectNone"), QStringLiteral("aSelectInvert")});
  menu("mSort", QStringLiteral("Sort"),
       {QStringLiteral("aSortByFileName"), QStringLiteral("aSortByFullPath"), QStringLiteral("aSortByTitle"), QString(),
        QStringLiteral("aShuffle"), QStringLiteral("aReverse")});
}

// Tool bars.
void TfrAdvPList::buildToolBars() {
  auto *tb1 = addToolBar(QStringLiteral("ToolBar1"));
  tb1->setObjectName(QStringLiteral("ToolBar1"));
  // These are the same action objects the menus hold, so a new text, icon or check mark shows in
  // both places without extra work.
  for (const char *a : {"aAddFiles", "aAddFolder", "", "aSortByTitle", "aShuffle", "", "aSelectAll", "aMoveUp",
                        "aMoveDown", "", "aClear"}) {
    if (!*a) tb1->addSeparator();
    else tb1->addAction(Action(QString::fromLatin1(a)));
  }
  // Each break starts a new row, which puts the position slider between the editing buttons and
  // the playback buttons.
  addToolBarBreak();
  auto *tb3 = addToolBar(QStringLiteral("ToolBar3"));
  tb3->setObjectName(QStringLiteral("ToolBar3"));
  tbPos_ = new QSlider(Qt::Horizontal, tb3);
  tbPos_->setObjectName(QStringLiteral("tbPos"));
  // A placeholder range: SetPosition replaces it with the duration of the playing file.
  tbPos_->setMaximum(100);
  lblCurPos_ = new QLabel(QStringLiteral("   00:00:00"), tb3);
  lblCurPos_->setObjectName(QStringLiteral("lblCurPos"));
  QFont bold(QStringLiteral("Tahoma"));
  bold.setBold(true);
  lblCurPos_->setFont(bold);
  tb3->addWidget(tbPos_);
  tb3->addWidget(lblCurPos_);
  addToolBarBreak();
  auto *tb2 = addToolBar(QStringLiteral("ToolBar2"));
  tb2->setObjectName(QStringLiteral("ToolBar2"));
  for (const char *a : {"aPrevious", "aStop", "aPlay", "aPause", "aNext", "", "aMute"}) {
    if (!*a) tb2->addSeparator();
    else tb2->addAction(Action(QString::fromLatin1(a)));
  }
  tbVol_ = new QSlider(Qt::Horizontal, tb2);
  tbVol_->setObjectName(QStringLiteral("tbVol"));
  tbVol_->setToolTip(QStringLiteral("Volume"));
  tbVol_->setSingleStep(5);
  tbVol_->setMaximum(100);
  tb2->addWidget(tbVol_);
  // Only a drag by the user seeks. SetPosition raises `settingBars_` around its own changes, and
  // isSliderDown() leaves out moves by keys or wheel, which come without the handle being held.
  connect(tbPos_, &QSlider::valueChanged, this, [this](int v) {
    if (!settingBars_ && tbPos_->isSliderDown() && hooks_.seek) hooks_.seek(v);
  });
  connect(tbVol_, &QSlider::valueChanged, this, [this](int v) {
    if (!settingBars_ && tbVol_->isSliderDown() && hooks_.setVolume) hooks_.setVolume(v);
  });
  // With the filter on both sliders, the seek and playlist keys still work while one of them has
  // the focus.
  tbPos_->installEventFilter(this);
  tbVol_->installEventFilter(this);
}

// The list and the bottom panel.
void TfrAdvPList::buildListPanel(QWidget *pnList) {
  QFont bold(QStringLiteral("Tahoma"));
  bold.setBold(true);
  auto *central = new QWidget(this);
  auto *cl = new QVBoxLayout(central);
  cl->setContentsMargins(0, 0, 0, 0);
  auto *pl = new QVBoxLayout(pnList);
  pl->setContentsMargins(1, 1, 1, 1);
  pl->addWidget(view_);
  // The stretch of 1 gives all spare height to the list; the search row keeps its own.
  cl->addWidget(pnList, 1);
  auto *bottom = new QWidget(central);
  auto *bl = new QHBoxLayout(bottom);
  bl->setContentsMargins(4, 2, 20, 2);
  edSearch_ = new QLineEdit(bottom);
  edSearch_->setObjectName(QStringLiteral("edSearch"));
  edSearch_->setFont(QFont(QStringLiteral("Tahoma")));
  sbFind_ = new QToolButton(bottom);
  sbFind_->setObjectName(QStringLiteral("sbFind"));
  sbFind_->setToolTip(QStringLiteral("Play next selected"));
  sbFind_->setIcon(actionIcon(QStringLiteral("media-seek-forward"), QStringLiteral("\u00BB")));
  lbTotalDur_ = new QLabel(QStringLiteral("00:00:00+"), bottom);
  lbTotalDur_->setObjectName(QStringLiteral("lbTotalDur"));
  lbTotalDur_->setFont(bold);
  bl->addWidget(edSearch_, 1);
  bl->addWidget(sbFind_);
  bl->addWidget(lbTotalDur_);
  cl->addWidget(bottom);
  setCentralWidget(central);
  // The search is not finished at once for each letter, so code that needs its result calls
  // FinishFind first, as the button and the Enter key do.
  connect(edSearch_, &QLineEdit::textChanged, this, [this](const QString &t) { view_->FindTextSoon(t); });
  edSearch_->installEventFilter(this);
  connect(sbFind_, &QToolButton::clicked, this, [this] {
    view_->FinishFind();  // the entry the text typed finds
    // A negative index means there is no selected entry left to take, and the click then changes
    // nothing.
    const int i = view_->PopSelected();
    if (i < 0) return;
    if (TPlayList *pl = hooks_.list ? hooks_.list() : nullptr) pl->SetCurrentIndex(i);
    play();
  });
}

TfrAdvPList::~TfrAdvPList() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  // The list hook is called here, so it and the playlist's host have to be usable until the window
  // is destroyed. Without a playlist or settings the place is not saved.
  if (CXMLPrefs *p = l ? l->Host().Prefs() : nullptr) {
    // pos() counts the window frame and so does the move() in placeFromSettings, while width,
    // height and resize() leave it out; keeping these pairs together stops the window from
    // drifting between sessions.
    S::Playlist_Pos.set(p, TSystemHelper::PointToStr(pos()));
    S::Playlist_Size.set(p, TSystemHelper::PointToStr(QPoint(width(), height())));
  }
}

// Makes an action, names it for Action() and adds it to the window, so that its shortcut works
// even if no menu or tool bar shows it. The handler hangs on `triggered`, which a click or
// shortcut sends but setChecked() does not; the marks can therefore be set from code without
// running the action.
QAction *TfrAdvPList::add(const char *name, const QString &caption, const QString &icon, std::function<void()> run) {
  auto *a = new QAction(caption, this);
  a->setObjectName(QString::fromLatin1(name));
  if (!icon.isEmpty()) a->setIcon(QIcon::fromTheme(icon));
  connect(a, &QAction::triggered, this, [run] { run(); });
  addAction(a);
  return a;
}

// Gives null for an unknown name. Many callers use the result without a test, so the names they
// pass have to match those given in createActions.
QAction *TfrAdvPList::Action(const QString &name) const { return findChild<QAction *>(name); }

QRect AdvPListActivationPlace(const QRect &window, const QRect &monitor) {
  QRect r = window;
  // An empty monitor rectangle means its place is not known, and the window is then left where it
  // is.
  if (monitor.isEmpty()) return r;
  // Each edge is corrected only on a monitor that starts at 0 in that direction; on one placed
  // further right or down the window keeps its coordinate.
  if (monitor.top() == 0 && r.top() < 0) r.moveTop(0);
  if (monitor.left() == 0) {
    if (r.left() < 0) r.moveLeft(0);
    // The width is cut before the right edge is tested, so the move below cannot push the left
    // edge under 0. On a 1920 wide monitor a window 516 wide at 1800 would end at 2316 and is
    // moved to 1404.
    if (r.width() > monitor.width()) r.setWidth(monitor.width());
    if (r.left() + r.width() > monitor.width()) r.moveLeft(monitor.width() - r.width());
  }
  return r;
}

bool TfrAdvPList::event(QEvent *e) {
  // Shown without being activated (Alt+P), a place kept on a monitor that is gone is brought
  // onto a screen all the same.
  if (e->type() == QEvent::Show) qx::platform::FitOntoScreen(this);
  if (e->type() == QEvent::WindowActivate && hooks_.monitor) {
    const QRect now(pos(), size());
    const QRect placed = AdvPListActivationPlace(now, hooks_.monitor());
    // Size and place are set only when they differ, so activating a window that already fits
    // causes no geometry change.
    if (placed.size() != now.size()) resize(placed.size());
    if (placed.topLeft() != now.topLeft()) move(placed.topLeft());
  }
  return QMainWindow::event(e);
}

// A kept place: the left and top edges are kept on the main window's monitor.
void TfrAdvPList::placeFromSettings() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  CXMLPrefs *p = l ? l->Host().Prefs() : nullptr;
  // Without a saved position the saved size is not used either, and the window keeps the size set
  // in the constructor.
  if (!p || S::Playlist_Pos.get(p).isEmpty()) return;
  QPoint at = TSystemHelper::StrToPoint(S::Playlist_Pos.get(p));
  const QPoint size = TSystemHelper::StrToPoint(S::Playlist_Size.get(p));
  const QRect mon = hooks_.monitor ? hooks_.monitor() : QRect();
  if (!mon.isEmpty()) {
    // With the monitor's left edge at 0, a saved x of -200 becomes 0. The right and bottom edges
    // are not looked at here; the fitting done when the window is shown comes later.
    at.setX(std::max(at.x(), mon.left()));
    at.setY(std::max(at.y(), mon.top()));
  }
  move(at);
  // A size with a zero or negative part is ignored. A width under the minimum is raised to it, so
  // a saved 100 gives 240.
  if (size.x() > 0 && size.y() > 0) resize(std::max(size.x(), minimumWidth()), size.y());
}

// Can be called again after a change of language: it writes over the texts of existing actions,
// menus and headers. The fallback for most of them is the text they show now, so a key without a
// translation leaves it as it is.
void TfrAdvPList::SetTexts() {
  auto tr = [this](const char *key, const QString &fallback) {
    const QString t = hooks_.translate ? hooks_.translate(key) : QString();
    return t.isEmpty() ? fallback : t;
  };
  setWindowTitle(tr("AdvPL", QStringLiteral("Advanced Playlist")));
  const std::pair<const char *, const char *> texts[] = {
      {"aClear", "AdvPL.PL.Clear"},      {"aImport", "AdvPL.PL.Load"},     {"aExport", "AdvPL.PL.Save"},
      {"aAddFiles", "AdvPL.Edit.AddF"},  {"aAddFolder", "AdvPL.Edit.AddD"}, {"aMoveUp", "AdvPL.Edit.MU"},
      {"aMoveDown", "AdvPL.Edit.MD"},    {"aRemove", "AdvPL.Edit.RS"},     {"aCrop", "AdvPL.Edit.CropSel"},
      {"aSelectAll", "AdvPL.Sel.A"},     {"aSelectNone", "AdvPL.Sel.N"},   {"aSelectInvert", "AdvPL.Sel.Inv"},
      {"aSortByFileName", "AdvPL.Srt.FN"}, {"aSortByFullPath", "AdvPL.Srt.FP"}, {"aSortByTitle", "AdvPL.Srt.T"},
      {"aShuffle", "AdvPL.Srt.VisShuf"}, {"aReverse", "AdvPL.Srt.Shuf"},   {"aPrevious", "AdvPL.PB.Prev"},
      {"aStop", "AdvPL.PB.Stop"},        {"aPlay", "AdvPL.PB.Play"},       {"aPause", "AdvPL.PB.Pause"},
      {"aNext", "AdvPL.PB.Next"}};
  for (const auto &[name, key] : texts)
    if (QAction *a = Action(QString::fromLatin1(name))) {
      const QString t = tr(key, a->text());
      a->setText(t);
      a->setToolTip(t);
    }
  if (QAction *a = Action(QStringLiteral("aMute"))) {
    // The temporary byte array behind constData() lives until the end of this statement, long
    // enough for the call; keeping the pointer for later use would leave it dangling.
    const QString t = tr(CommandLangKey(Cmd::Mute).toLatin1().constData(), a->text());
    a->setText(t);
    a->setToolTip(t);
  }
  // Only menus directly under the menu bar are taken, and they are told apart by object name
  // because their titles change with the language.
  const QList<QMenu *> menus = menuBar()->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
  const std::pair<const char *, const char *> menuKeys[] = {
      {"mPL", "AdvPL.PL"}, {"mEdit", "AdvPL.Edit"}, {"mSel", "AdvPL.Sel"}, {"mSort", "AdvPL.Srt"}};
  for (QMenu *m : menus)
    for (const auto &[name, key] : menuKeys)
      if (m->objectName() == QLatin1String(name)) m->setTitle(tr(key, m->title()));
  tbVol_->setToolTip(tr("Config.Mouse.AdditionalKeys.0", tbVol_->toolTip()));
  // The headers follow the column order: number, title, time. The first one is not translated.
  view_->Model()->SetHeaders({QStringLiteral("No"), tr("Info.Title", QStringLiteral("Title")),
                              tr("Info.Duration", QStringLiteral("Time"))});
}

void TfrAdvPList::setTransport() {
  // State 3 marks Pause, 1 and 4 mark Play, and other values leave both unmarked; without the hook
  // the state counts as 0. Stop is cleared in every case, which also undoes the mark its own click
  // left.
  const int state = hooks_.playerState ? hooks_.playerState() : 0;
  Action(QStringLiteral("aPause"))->setChecked(state == 3);
  Action(QStringLiteral("aStop"))->setChecked(false);
  Action(QStringLiteral("aPlay"))->setChecked(state == 1 || state == 4);
}

void TfrAdvPList::Refresh() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  // The old selection is cleared first, so that afterwards the playing entry stands alone and can
  // be scrolled to.
  view_->ClearItemSelection();
  if (l) view_->SelectIndex(l->PlayingIndex());
  view_->ShowSelected();
  setTransport();
}

void TfrAdvPList::UpdateTotal() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  if (!l || l->Count() == 0) {
    lbTotalDur_->setText(QStringLiteral("00:00:00+"));
    return;
  }
  lbTotalDur_->setText(TSystemHelper::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, l->TotalDuration()));
}

void TfrAdvPList::PlayListChanged() {
  view_->Invalidate();
  // The total is a pass over every entry: made on the next turn of the event loop, once however
  // many changes this turn told, and apart from the change's own work.
  if (totalDue_) return;
  totalDue_ = true;
  // Three changes in one turn give three repaints of the view but one total. Passing `this` as the
  // context drops the call if the window is destroyed first, and the flag is cleared before the
  // sum so that a change made during it can ask for another.
  QTimer::singleShot(0, this, [this] {
    totalDue_ = false;
    UpdateTotal();
  });
}

void TfrAdvPList::SetPosition(std::int64_t pos, std::int64_t duration, const QString &text) {
  settingBars_ = true;
  // While the user holds the handle, the slider is left alone so that playback does not pull it
  // away; the time text still follows.
  if (!tbPos_->isSliderDown()) {
    // The range is set before the value because a slider cuts values to its range: with the old
    // maximum of 100, a position of 3000 would end up at 100. Both are limited to what an int
    // holds.
    tbPos_->setMaximum(int(std::clamp<std::int64_t>(duration, 0, INT32_MAX)));
    tbPos_->setValue(int(std::clamp<std::int64_t>(pos, 0, INT32_MAX)));
  }
  lblCurPos_->setText(text);
  settingBars_ = false;
}

void TfrAdvPList::SetVolume(int value) {
  // The flag stops the slider's handler from sending this value back to the setVolume hook as if
  // the user had dragged it.
  settingBars_ = true;
  tbVol_->setValue(value);
  settingBars_ = false;
}

void TfrAdvPList::FlipShuffle() {
  QAction *a = Action(QStringLiteral("aShuffle"));
  // Changes the mark alone: setChecked() does not send `triggered`, so the playlist's shuffle is
  // not toggled a second time.
  a->setChecked(!a->isChecked());
}

void TfrAdvPList::FlipMute() {
  if (hooks_.toggleMute) hooks_.toggleMute();
  QAction *a = Action(QStringLiteral("aMute"));
  // The mark is read back after the toggle, so it shows the real state even when the click has
  // already flipped it.
  a->setChecked(hooks_.muted ? hooks_.muted() : !a->isChecked());
}

void TfrAdvPList::play() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  // With nothing to play, the Play button offers to add files instead.
  if (!l || l->Count() == 0) {
    if (hooks_.addFiles) hooks_.addFiles();
    return;
  }
  int a = view_->SelectedIndex();
  // Without a selection the owner's grid cursor decides, and without that hook the first entry is
  // taken.
  if (a < 0) a = hooks_.gridCursor ? hooks_.gridCursor() : 0;
  const int state = hooks_.playerState ? hooks_.playerState() : 0;
  // States 3 and 5 go on through the play hook and ignore the chosen entry; 0 and 1 start that
  // entry. In other states nothing is started and only the marks below are set.
  if (state == 3 || state == 5) {
    if (hooks_.play) hooks_.play();
  } else if (state == 1 || state == 0) {
    l->PlayIndex(a, -1, true);
    view_->SelectIndex(a);
  }
  Action(QStringLiteral("aPlay"))->setChecked(true);
  Action(QStringLiteral("aPause"))->setChecked(false);
  Action(QStringLiteral("aStop"))->setChecked(false);
  UpdateTotal();
}

void TfrAdvPList::pauseAction() {
  TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
  if (!l || l->Host().CurrentFileName().isEmpty()) {
    // Without a current file there is nothing to pause, and this takes back the mark the click has
    // just set on the action.
    setTransport();
    return;
  }
  const int state = hooks_.playerState ? hooks_.playerState() : 0;
  // States 3 and 0 call the play hook, the others the pause hook, so a second click on Pause
  // resumes.
  if (state != 3 && state != 0) {
    if (hooks_.pause) hooks_.pause();
    Action(QStringLiteral("aPause"))->setChecked(true);
    Action(QStringLiteral("aPlay"))->setChecked(false);
  } else {
    if (hooks_.play) hooks_.play();
    Action(QStringLiteral("aPause"))->setChecked(false);
    Action(QStringLiteral("aPlay"))->setChecked(true);
  }
}

void TfrAdvPList::closeEvent(QCloseEvent *e) {
  // The window never closes by itself: the event is refused and the owner is asked, so the object
  // and its contents stay usable until the owner acts.
  e->ignore();
  if (hooks_.closeRequested) hooks_.closeRequested();
}

bool TfrAdvPList::eventFilter(QObject *watched, QEvent *e) {
  // Other events go on untouched; past this test the cast to a key event is valid.
  if (e->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, e);
  auto *k = static_cast<QKeyEvent *>(e);
  if (watched == edSearch_) {
    if (k->key() == Qt::Key_Escape) {
      if (hooks_.closeRequested) hooks_.closeRequested();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      TPlayList *l = hooks_.list ? hooks_.list() : nullptr;
      // Enter may come before the search for the last letters is done; finishing it first makes
      // the selected index belong to the whole text.
      view_->FinishFind();
      const int i = view_->SelectedIndex();
      if (l && i >= 0) l->PlayIndex(i, -1, true);
      return true;
    }
    // Other keys go to the field and are not looked up as commands, so a letter bound to a command
    // can still be typed.
    return false;
  }
  if (watched == view_ && k->key() == Qt::Key_Escape) {
    if (hooks_.closeRequested) hooks_.closeRequested();
    return true;
  }
  // Without the hook the command is -1, which stands for no command and lets the key go its normal
  // way.
  const int cmd = hooks_.commandOfKey ? hooks_.commandOfKey(k) : -1;
  if (watched == view_) {
    for (int c : {int(Cmd::PlayList), int(Cmd::PlayPause), int(Cmd::PlayCursor), int(Cmd::SeekBackward),
                  int(Cmd::SeekForward), int(Cmd::NextFile), int(Cmd::PrevFile)})
      if (cmd == c) {
        if (hooks_.execute) hooks_.execute(cmd);
        // The cursor play, next and previous keys stop here. The others have run their command
        // too, but the view still receives the key.
        return c == Cmd::PlayCursor || c == Cmd::NextFile || c == Cmd::PrevFile;
      }
  }
  // The key also goes on to the slider after its command. A slider moved that way does not seek or
  // set the volume again, because its handler asks for a held handle.
  if (watched == tbPos_ || watched == tbVol_)
    for (int c : {int(Cmd::SeekBackward), int(Cmd::SeekForward), int(Cmd::PlayList)})
      if (cmd == c && hooks_.execute) hooks_.execute(cmd);
  return QMainWindow::eventFilter(watched, e);
}
