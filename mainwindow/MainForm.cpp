#include "mainwindow/MainForm.h"
#include "mainwindow/TaskbarButton.h"

#include "core/FileOpenServices.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/ModelManager.h"
#include "core/ModelNames.h"
#include "core/Modules.h"
#include "core/NetAccess.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SingleInstance.h"
#include "core/VersionInfo.h"
#include "mainwindow/KeyInput.h"
#include "mainwindow/MainFormDesktop.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/MainFormWiring.h"
#include "mainwindow/MissingFiles.h"
#include "mainwindow/MouseWheel.h"
#include "mainwindow/VideoMouse.h"
#include "mainwindow/ExpertKeys.h"
#include "mainwindow/AreaSettingsWindow.h"
#include "mainwindow/OSDManager.h"
#include "mainwindow/PanelMouse.h"
#include "mainwindow/OSDPanel.h"
#include "mainwindow/VideoPanel.h"
#include "mainwindow/WindowCaption.h"
#include "mainwindow/SubtitleWindowsHost.h"
#include "skin/RichHint.h"
#include "platform/DesktopTitle.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserFiles.h"
#include "platform/WindowMessages.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/JumpToFile.h"
#include "playlist/PlayGrid.h"
#include "playlist/PlayList.h"
#include "skin/BrandBorder.h"
#include "skin/BuiltinBars.h"
#include "skin/BuiltinLayout.h"
#include "skin/HoverButton.h"
#include "skin/QXCaption.h"
#include "skin/SkinCoreServices.h"
#include "skin/SkinHost.h"
#include "skin/SkinLoader.h"
#include "skin/SkinAnchor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Playlist view and the skin's video-panel operations

TMainPlayGrid::TMainPlayGrid(QWidget *parent, TPlayGrid::Hooks hooks)
    : view_(new TPlayGrid(parent, std::move(hooks))) {}

void TMainPlayGrid::Refresh() { view_->Invalidate(); }
int TMainPlayGrid::Cursor() const { return view_->Cursor; }
void TMainPlayGrid::SetCursor(int row) {
  if (row < 0) view_->ResetCursor();
  else view_->Cursor = row;
  view_->viewport()->update();
}
bool TMainPlayGrid::Visible() const { return view_->isVisible(); }
void TMainPlayGrid::PlayCursor(bool restart) { view_->PlayCursor(restart); }
void TMainPlayGrid::DeleteSelected() { view_->DeleteSelected(); }
void TMainPlayGrid::MoveSelectedUp() { view_->MoveSelectedUp(); }
void TMainPlayGrid::MoveSelectedDown() { view_->MoveSelectedDown(); }
void TMainPlayGrid::ScrollToCurrent() { view_->ScrollToCurrent(); }
void TMainPlayGrid::SetShowBookmarks(bool show) { view_->SetShowBookmarks(show); }
bool TMainPlayGrid::ShowsBookmarks() const { return view_->ShowBookmarks(); }
void TMainPlayGrid::Repaint() { view_->viewport()->update(); }
void TMainPlayGrid::TakeFocus() { view_->setFocus(); }

void TMainVideoPanelAdapter::SetSkinLogo(const QImage &logo) {
  panel_->SetSkinLogo(logo.isNull() ? std::nullopt : std::optional<QImage>(logo));
}
void TMainVideoPanelAdapter::ShowLogo() { panel_->ShowLogo(); }
void TMainVideoPanelAdapter::SetCover(const QImage &picture) { panel_->SetCover(picture); }
void TMainVideoPanelAdapter::ClearLogo() { panel_->ClearLogo(); }
void TMainVideoPanelAdapter::SetLogoDrawn(bool drawn) { panel_->SetLogoMark(drawn); }

// ---------------------------------------------------------------------------------------------
// Creation

namespace {

CXMLPrefs *corePrefs() { return Core ? Core->Prefs.get() : nullptr; }

QWidget *makePanel(QWidget *parent, const char *name, const QColor &color) {
  auto *w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, color);
  w->setPalette(pal);
  return w;
}

}  // namespace

TfrMain::TfrMain(MainFormWiring &wiring, QWidget *parent, bool withCoreTimer)
    : QWidget(parent), wiring_(wiring) {
  LogMsg("+TfrMain.FormCreate");
  setObjectName(QStringLiteral("frMain"));
  // Every number the player formats or parses uses a point.
  QLocale::setDefault(QLocale::c());
  setWindowFlag(Qt::FramelessWindowHint, true);
  setWindowTitle(QStringLiteral("Velvane"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(607, 465);
  ApplySettings();

  handle_ = qx::platform::registerWindow(
      this, [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        return HandleMessage(msg, wParam, lParam);
      });

  createControls();

  // The OSD and the area frames are shaped children above the video panel.
  osd_ = new COSDManager(client_, wiring_.OSDHooks(*this));
  osd_->setObjectName(QStringLiteral("OSD"));
  frames_ = new COSDPanel(client_, settings_, wiring_.AreaFrameHooks(*this));
  frames_->setObjectName(QStringLiteral("AreaFrames"));
  videoPanel_->SetOSD(osd_);
  osd_->UpdatePosition(videoPanel_);

  timer_.setInterval(200);
  connect(&timer_, &QTimer::timeout, this, &TfrMain::TimerTimer);
  tmrPosDurInfo_.setSingleShot(false);
  connect(&tmrPosDurInfo_, &QTimer::timeout, this, &TfrMain::tmrPosDurInfoTimer);
  connect(&tmrPosChapter_, &QTimer::timeout, this, &TfrMain::tmrPosChapterTimer);
  // The ticks sleep only once the renderer library loaded ahead is there: the call that binds
  // it (and may play the command line's first entry) comes later on a busy machine, and would
  // wake them again.
  if (Modules().whenRendererPreloadEnds) {
    rendererLoading_ = true;
    Modules().whenRendererPreloadEnds([self = QPointer<TfrMain>(this)] {
      if (self) self->rendererLoading_ = false;
    });
  }

  // Session-log switch: a present "QX.log" turns the log setting on; with the setting on and
  // no file, an empty one is made so the next start logs. (The data folder's files are asked
  // through the module for the user's files, bounded: the folder may be on a share that went away.)
  if (Core && Core->Prefs) {
    namespace P = qx::platform;
    const QString logFile = Core->GetDataDir() + QStringLiteral("QX.log");
    const bool enabled = S::Core_EnableLogs.get(Core->Prefs);
    const std::optional<bool> logThere = P::UserFileExists(logFile, P::kDataFileWaitMs);
    if (logThere == false && enabled) {
      P::AskUserFile<bool>([logFile] { return P::createPrivateFile(logFile); }, P::kDataFileWaitMs);
    } else if (logThere == true && !enabled) {
      S::Core_EnableLogs.set(Core->Prefs, true);
    }
    // Backup of the kept playlist when it holds more than 500 bytes: the kept playlist lives in
    // the data folder, so the backup does too (in the program folder a normal installation
    // would never get one). The name differs from "QX.qxp.bak", which the core restores from.
    if (settings_.Bool(S::Zarar_BakQxp)) {
      const QString qxp = Core->GetDataDir() + QStringLiteral("QX.qxp");
      const QString bak = Core->GetDataDir() + QStringLiteral("QX_qxp.bak");
      const P::TUserFileRead kept = P::ReadUserFile(qxp, qint64(256) << 20, P::kDataFileWaitMs);
      if (kept.ok() && kept.bytes.size() > 500 && !P::writeFileAtomically(bak, kept.bytes))
        LogMsg("!TfrMain.FormCreate: playlist backup failed");
    }
  }

  QTimer *coreTimer = nullptr;
  if (withCoreTimer && Core) {
    LogMsg("Core.Timer Init");
    coreTimer = new QTimer(this);
    coreTimer->setInterval(100);
  }
  wiring_.AttachToCore(*this, coreTimer);

  createKeyInput();
  createPopupMenu();
  createMouseInput();
  // The video panel's right button opens the same menu as the rest of the window.
  ContextMenuHook = [this](const QPoint &global) { PopupContextMenu(global); };
  createDesktop();
  frMain = this;
  subtitleWindows_ = std::make_unique<TSubtitleWindowsHost>();
  auto *hints = new TVsHint(this);  // the application's rich hints while the window lives
  hints->Style.MaxHeight = 600;
  hints->Style.BigImages = HintImageList();
  if (CXMLPrefs *prefs = CorePrefs()) {
    hints->Style.ShowExtHints = S::FrontEnd_ShowExtHints.get(prefs);
    hints->Style.TwoLineHints = S::FrontEnd_TwoLineHints.get(prefs);
  }
  createHints(hints);
  UpdateCaption(QString());
  PoseWindow(false);
  LogMsg("-TfrMain.FormCreate");
}

TfrMain::~TfrMain() {
  LogMsg("+TfrMain.FormDestroy");
  subtitleWindows_.reset();
  if (Core && Core->MdlMgr) Core->MdlMgr->UnsubscribeObject(this);
  if (Core && Core->OSDManager == osd_) Core->OSDManager = nullptr;
  if (Core && Core->Timer && Core->Timer->parent() == this) Core->Timer = nullptr;
  if (frMain == this) frMain = nullptr;
  LogMsg("-TfrMain.FormDestroy");
}

void TfrMain::createControls() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("pnClient"));
  spPlayList_ = makePanel(client_, "spPlayList", QColor(128, 128, 128));
  spPlayList_->setCursor(Qt::SplitHCursor);
  spPlayList_->hide();
  pnControl_ = makePanel(client_, "pnControl", QColor(192, 192, 192));
  pnStandard_ = makePanel(pnControl_, "pnStandard", QColor(128, 128, 128));
  pnAdvanced_ = makePanel(pnControl_, "pnAdvanced", QColor(128, 128, 128));
  pnPlayList_ = makePanel(client_, "pnPlayList", QColor(128, 0, 0));
  pnPlayList_->hide();
  pnPlayListBottom_ = makePanel(pnPlayList_, "pnPlayListBottom", QColor(128, 128, 128));
  createGrid();

  videoPanel_ = new TVideoPanel(client_, wiring_.VideoPanelHooks(*this));
  videoPanel_->setObjectName(QStringLiteral("pnMovie"));
  videoPanel_->setMinimumSize(1, 1);
  // The renderer library draws into the panel that carries this handle.
  videoHandle_ = qx::platform::registerWindow(
      videoPanel_, [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        return msg == WM_RENDERER_NOTIFY ? HandleMessage(msg, wParam, lParam) : 0;
      });
  videoPanel_->setProperty("qxWindowHandle", videoHandle_);
  videoPanel_->installEventFilter(this);
  videoPanel_->setMouseTracking(true);
  skinVideo_ = std::make_unique<TMainVideoPanelAdapter>(videoPanel_);

  const int volume = corePrefs() ? S::Sound_Volume.get(corePrefs()) : 50;
  TMainWindowControls c =
      CreateMainWindowControls(client_, pnControl_, pnStandard_, pnAdvanced_, pnPlayListBottom_, volume);
  caption_ = c.CaptionBar;
  caption_->setObjectName(QStringLiteral("Caption"));
  timeBar_ = c.TimeBar;
  volumeBar_ = c.VolumeBar;
  if (volumeBar_) volumeBar_->OnChange = [this] { ApplyVolume(true); };
  if (timeBar_)
    timeBar_->OnChange = [this] {
      if (timeBarDragging() && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty())
        if (TDirectShowHelper *f = Facade()) f->SetPosition(timeBar_->Position());
    };
  const bool brand = settings_.Bool(S::FrontEnd_BrandBorder);
  CreateBuiltinButtons(pnStandard_, pnAdvanced_, pnPlayListBottom_, caption_, brand);
  pnStandard_->raise();
  pnAdvanced_->raise();

  // The brand border takes the client into its inner panel.
  border_ = new TBrandBorder(this);
  border_->SetFramed(brand);
  border_->AlwaysWindowCaption = settings_.Bool(S::FrontEnd_AlwaysWindowCaption);
  // Installed after the border's own filter, so the window sizes itself by its rules when the
  // frame is dragged.
  installEventFilter(this);
  AnchorFill(client_);
  client_->installEventFilter(this);
  pnControl_->installEventFilter(this);
  pnStandard_->installEventFilter(this);
  pnAdvanced_->installEventFilter(this);
  pnPlayList_->installEventFilter(this);
  // Moves over the playlist panel hide the screen-area frames, with or without a button held.
  pnPlayList_->setMouseTracking(true);
  spPlayList_->installEventFilter(this);
  LayoutPanels();
  watchDisplays();
}

void TfrMain::watchDisplays() {
  const auto watch = [this](QScreen *s) { connect(s, &QScreen::geometryChanged, this, &TfrMain::displayChanged); };
  for (QScreen *s : QGuiApplication::screens()) watch(s);
  connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *s) {
    watch(s);
    displayChanged();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, &TfrMain::displayChanged);
}

void TfrMain::displayChanged() {
  TPlayer *player = PlayerObject();
  if (!player || !Facade()) return;
  LogMsg("+TfrMain.OnDisplayChange");
  player->DisplayModeChanged();
  LogMsg("-TfrMain.OnDisplayChange");
}

void TfrMain::createKeyInput() {
  TKeyInput::Hooks kh;
  kh.prefs = [] { return corePrefs(); };
  kh.showOSD = [](const QString &text) {
    if (Core) Core->ShowOSD(text);
  };
  kh.reloadSkin = [] {
    if (Core) Core->ReloadSkin();
  };
  // Alt / Ctrl with the skin key step through the skin menu's list.
  kh.listSkins = [this] { return SkinNames(); };
  kh.currentSkinIndex = [this] {
    const QStringList skins = SkinNames();
    const QString current = SkinWindowState().CurrentSkinName.trimmed();
    for (int i = 0; i < skins.size(); ++i)
      if (skins[i].compare(current, Qt::CaseInsensitive) == 0) return i;
    return 0;
  };
  kh.setCurrentSkin = [](const QString &name) { SkinWindowState().CurrentSkinName = name; };
  kh.gridActive = [this] { return grid_ && grid_->View()->hasFocus(); };
  kh.gridUp = [this](bool reset) { grid_->View()->CursorUp(reset); };
  kh.gridDown = [this](bool reset) { grid_->View()->CursorDown(reset); };
  kh.gridHome = [this](bool reset) { grid_->View()->CursorHome(reset); };
  kh.gridEnd = [this](bool reset) { grid_->View()->CursorEnd(reset); };
  kh.seekBarEnabled = [this] { return timeBar_ && timeBar_->isEnabled(); };
  kh.seekMark = [this](int i) -> std::int64_t { return timeBar_ ? timeBar_->GetMark(i) : -1; };
  kh.setPosition = [](std::int64_t ms) {
    if (TDirectShowHelper *f = Facade()) f->SetPosition(ms);
  };
  kh.expertKey = [this](int vk, int shift) { return expert_ && expert_->Key(vk, shift); };
  kh.mediaKey = [this](int qtKey) {
    const int command = TMouseWheel::QtMediaKeyCommand(qtKey);
    return command && wheel_ && wheel_->MediaKey(command);
  };
  keys_ = new TKeyInput(settings_, kh, this);
  keys_->Attach(this);
}

void TfrMain::ApplySettings() {
  TMainSettingsInputs in;
  in.skinsDir = qx::platform::programDir() + QStringLiteral("/Skins");
  in.dataDir = Core ? Core->GetDataDir() : QString();
  in.translate = [](const QString &key) { return Translate(key); };
  settings_.Apply(corePrefs(), in);
  TWindowModes::Settings &ms = modes_.GetSettings();
  ms.rememberPanelsState = settings_.Int(S::FrontEnd_RememberPanelsState);
  ms.alwaysWindowCaption = settings_.Bool(S::FrontEnd_AlwaysWindowCaption);
  if (border_) {  // the caption zone of the border's picture follows the switch
    border_->AlwaysWindowCaption = ms.alwaysWindowCaption;
    update();
  }
  ms.neverFullScrCaption = settings_.Bool(S::FrontEnd_NeverFullScrCaption);
  ms.monitorForFullScr = settings_.Int(S::Video_MonitorForFullScr);
  ms.aspectVF = settings_.Bool(S::FrontEnd_AspectRatioVF);
  showPlExt_ = corePrefs() && S::Zarar_PL_ShowPlExt.get(corePrefs());
  // The playlist widths that full screen switches between, as the settings keep them.
  FullScreenPlayListWidth = corePrefs() ? S::Zarar_Size_WidthPLFS.get(corePrefs()) : 0;
  WindowedPlayListWidth = corePrefs() ? S::Zarar_Size_WidthPLOkno.get(corePrefs()) : 0;
  if (osd_) osd_->LoadSettings();
  if (frames_) frames_->LoadSettings();
  applyGridColors();
  if (!settings_.PosChapterTimer) tmrPosChapter_.stop();
  else if (!tmrPosChapter_.isActive() && !finalized_) tmrPosChapter_.start(1000);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TfrMain::LayoutPanels() {
  if (!client_) return;
  const int W = client_->width(), H = client_->height();
  int top = 0, bottom = H, right = W;
  if (caption_) {
    caption_->setVisible(captionVisible_);
    if (captionVisible_) {
      caption_->setGeometry(0, 0, W, caption_->height());
      top = caption_->height();
    }
  }
  pnControl_->setVisible(panelVisible_);
  if (panelVisible_) {
    const int h = pnControl_->height();
    pnControl_->setGeometry(0, H - h, W, h);
    bottom = H - h;
    pnStandard_->setGeometry(0, 0, W, pnStandard_->height());
    pnAdvanced_->setGeometry(0, h - pnAdvanced_->height(), W, pnAdvanced_->height());
  }
  pnPlayList_->setVisible(playListVisible_);
  spPlayList_->setVisible(playListVisible_);
  if (playListVisible_) {
    // The video keeps 50 pixels beside the playlist; in the audio skin only the skin's margin.
    const int w = std::min(playListWidth_, std::max(0, W - (AudioSkinInUse() ? kAudioSkinMargin : 50)));
    pnPlayList_->setGeometry(W - w, top, w, bottom - top);
    right = W - w;
    spPlayList_->setGeometry(right - 7, top, 7, bottom - top);
    right -= 7;
    const int bh = pnPlayListBottom_->height();
    grid_->View()->setGeometry(0, 0, w, std::max(0, pnPlayList_->height() - bh));
    pnPlayListBottom_->setGeometry(0, pnPlayList_->height() - bh, w, bh);
  }
  // Panels shown over the full-screen picture by hovering leave the picture its size; so does
  // a playlist panel shown over it.
  if (modes_.HoverPanel || modes_.HoverCaption) top = 0, bottom = H;
  const bool underPlayList = videoUnderPlayList_ && playListVisible_ && modes_.FullScreen();
  if (underPlayList) right = W;
  videoPanel_->setGeometry(0, top, std::max(1, right), std::max(1, bottom - top));
  if (underPlayList) {
    videoPanel_->lower();
    spPlayList_->raise();
    pnPlayList_->raise();
  }
  if (modes_.HoverPanel || modes_.HoverCaption) {
    videoPanel_->lower();
    if (caption_) caption_->raise();
    pnControl_->raise();
  }
  if (osd_) {
    osd_->raise();
    osd_->UpdatePosition(videoPanel_);
  }
  if (frames_) frames_->raise();
  UpdateSizeConstraints();
}

bool TfrMain::eventFilter(QObject *watched, QEvent *e) {
  if (watched == this) return dragBorder(e);
  if (watched == spPlayList_ && dragSplitter(e)) return true;
  if (e->type() == QEvent::MouseMove && watched == pnPlayList_) hideAreaFrames("OFF_OSD10");
  if (panelMouseEvent(watched, e)) return true;
  if (videoMouseEvent(watched, e)) return true;
  if (e->type() == QEvent::MouseMove && watched == videoPanel_) {
    ResetMouseHideCounter();
    ShowMouseCursor(true);
  }
  if (e->type() == QEvent::Resize) {
    if (watched == client_) LayoutPanels();
    else if (watched == pnControl_ && panelVisible_) LayoutPanels();
    else if (watched == videoPanel_) {
      if (!modes_.GeometryChanging()) {
        if (TPlayer *p = PlayerObject()) {
          p->UpdateVideoPosition();
          ShowVideoSizeOSD();
        }
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TfrMain::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  hideAreaFrames("OFF_OSD8");
  // The audio skin's playlist keeps filling the window but for a margin.
  if (AudioSkinInUse() && playListWidth_ != width() - kAudioSkinMargin) playListWidth_ = width() - kAudioSkinMargin;
  if (client_ && !border_) client_->setGeometry(rect());
}

bool TfrMain::dragSplitter(QEvent *e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto *m = static_cast<QMouseEvent *>(e);
  if (type == QEvent::MouseButtonPress) {
    if (m->button() != Qt::LeftButton) return false;
    splitterGrab_ = int(m->position().x());
    return true;
  }
  if (splitterGrab_ < 0) return false;
  if (type == QEvent::MouseButtonRelease) {
    splitterGrab_ = -1;
    return true;
  }
  // The splitter's left edge follows the mouse; the panel takes what lies right of it,
  // leaving the video at least 50 pixels.
  const int left = spPlayList_->mapTo(client_, m->position().toPoint()).x() - splitterGrab_;
  const int most = client_->width() - spPlayList_->width() - 50;
  SetPlayListPanelWidth(std::min(client_->width() - left - spPlayList_->width(), most));
  return true;
}

void TfrMain::SetPlayListPanelWidth(int width) {
  playListWidth_ = std::max({0, width, settings_.Int(S::Zarar_Size_MinWidthPL)});
  LayoutPanels();
}

int TfrMain::WindowedPlayListPanelWidth() const {
  if (!modes_.FullScreen()) return playListWidth_;
  return std::max(WindowedPlayListWidth, settings_.Int(S::Zarar_Size_MinWidthPL));
}

void TfrMain::hideAreaFrames(const char *logTag) {
  if (!frames_ || !AreasActive(settings_, modes_.FullScreen()) || !frames_->FramesShown()) return;
  frames_->HideFrames();
  LogMsg(logTag);
}

void TfrMain::applyPlayListPanelColor() {
  if (!pnPlayList_) return;
  QColor color;
  if (Prefs() && S::Playlist_UseSkinColor.get(Prefs()) != 0) {
    const TSkinWindowState &st = SkinWindowState();
    color = st.PlayListColor.isValid() ? st.PlayListColor : st.GridColor;
  } else if (!PlayGridColorFromText(S::Playlist_BackgroundColor.text(Prefs()), &color)) {
    return;
  }
  if (!color.isValid() || pnPlayList_->palette().color(QPalette::Window) == color) return;
  QPalette pal = pnPlayList_->palette();
  pal.setColor(QPalette::Window, color);
  pnPlayList_->setPalette(pal);
}

void TfrMain::ShowPlayList(bool show, bool keepVideoAlign) {
  hideAreaFrames("OFF_OSD7");
  applyPlayListPanelColor();
  const bool wasVisible = playListVisible_;
  if (show) {
    // Entries whose files went away are marked (never unmarked here).
    if (settings_.Bool(S::Zarar_ReloadDeleteStatus))
      if (TPlayList *l = PlayListObject())
        l->CheckMissingInBackground([self = QPointer<TfrMain>(this)](int marked) {
          if (marked > 0 && self) self->refreshPlayListView();
        });
    // A video area lower than the playlist's buttons makes the window taller by them.
    const int bottom = pnPlayListBottom_ ? pnPlayListBottom_->height() : 0;
    if (!playListVisible_ && !modes_.FullScreen() && !modes_.Maximized() && videoPanel_ &&
        videoPanel_->height() < bottom + 15)
      resize(width(), height() + bottom + 15);
  }
  playListVisible_ = show;
  SetButtonDown(slotPlayList, show);
  // However the width was reached, the panel never opens narrower than the least width.
  playListWidth_ = std::max(playListWidth_, settings_.Int(S::Zarar_Size_MinWidthPL));
  setModel(Model::PlayList, show ? 1 : 0, true);
  // A panel coming or going in full screen lies over the picture, which keeps its size; the
  // picture fills the client area again in a window, beside hover-shown panels, or when the
  // panel that goes was shown before.
  if (keepVideoAlign && wasVisible != show)
    videoUnderPlayList_ = modes_.FullScreen() && !modes_.HoverPanel && !modes_.HoverCaption && !wasVisible;
  // The audio skin's playlist fills the window but for a margin.
  if (show && AudioSkinInUse() && !HasVideo() && !modes_.FullScreen()) playListWidth_ = width() - 15;
  if (show) refreshPlayListView();
  // Places the panels and the on-screen display on the video panel.
  LayoutPanels();
  // Laid out first, so the grid knows how many rows it shows.
  if (show && !modes_.FullScreen() && grid_) grid_->ScrollToCurrent();
}

void TfrMain::SetVideoFillsClient(bool fill) {
  if (!fill || !videoUnderPlayList_) return;
  videoUnderPlayList_ = false;
  LayoutPanels();  // publishes the least size too
}

bool TfrMain::ControlPanelVisible() const { return panelVisible_; }
bool TfrMain::PlayListPanelVisible() const { return playListVisible_; }

void TfrMain::SetPanelVisible(bool visible) {
  panelVisible_ = visible;
  SkinWindowState().ControlPanelVisible = visible;
  if (border_) border_->ControlPanelVisible = visible;
  LayoutPanels();
}

bool TfrMain::CaptionVisible() const { return captionVisible_; }
void TfrMain::SetCaptionVisible(bool visible) {
  captionVisible_ = visible;
  LayoutPanels();
}
int TfrMain::CaptionHeight() const { return caption_ ? caption_->height() : 0; }
int TfrMain::PanelHeight() const { return pnControl_ ? pnControl_->height() : 0; }

TPlayGrid *TfrMain::PlayListView() const { return grid_ ? grid_->View() : nullptr; }
PlayGridServices *TfrMain::Grid() { return grid_.get(); }
ISkinVideoPanel *TfrMain::VideoPanel() { return skinVideo_.get(); }

void TfrMain::refreshPlayListView() {
  if (grid_) grid_->Refresh();
  if (advPL_) advPL_->PlayListChanged();
}

void TfrMain::SkinNotLoaded(const QString &message) {
  // Told once the load is over: a modal message must not run events inside a half-built skin.
  QTimer::singleShot(0, this, [message] {
    if (Core) Core->Alert(message, false, 2);
  });
}

void TfrMain::SkinColorsChanged() {
  const TSkinWindowState &st = SkinWindowState();
  auto tint = [](QWidget *w, const QColor &c) {
    if (!w || !c.isValid()) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
  };
  tint(pnControl_, st.ControlPanelColor);
  tint(pnStandard_, st.ControlPanelColor);
  tint(pnAdvanced_, st.ControlPanelColor);
  tint(spPlayList_, st.SplitterColor);
  tint(pnPlayList_, st.GridColor);
  applyGridColors();
  if (osd_) osd_->ApplyColors();
  refreshPlayListView();
}

void TfrMain::ShowNoVideoPicture(const QString &mediaPath) {
  if (!videoPanel_) return;
  if (Core && Core->Skin) Core->Skin->LoadCover(mediaPath);
  // The cover rules may be off: the panel's logo then.
  if (!videoPanel_->LogoMark()) videoPanel_->ShowLogo();
  videoPanel_->update();
}

void TfrMain::RepaintAll() {
  if (pnPlayList_) pnPlayList_->update();
  if (pnControl_) pnControl_->update();
  if (caption_) caption_->update();
  update();
}

// ---------------------------------------------------------------------------------------------
// Life steps

void TfrMain::Initialize() {
  LogMsg("+TfrMain.Initialize");
  ApplySettings();
  CXMLPrefs *p = corePrefs();
  if (p) {
    SetButtonDown(slotRepeat, S::Playlist_Repeat.get(p));
    SetButtonDown(slotBookmarks, S::Playlist_ShowBookmarks.get(p));
    SetButtonDown(slotMute, S::FrontEnd_Mute.get(p));
    SetButtonDown(slotStayOnTop, S::FrontEnd_StayOnTop.get(p));
    SetStayOnTop(S::FrontEnd_StayOnTop.get(p));
    if (grid_) grid_->SetShowBookmarks(ButtonDown(slotBookmarks));
    int volume = S::Sound_Volume.get(p);
    if (S::Sound_VolumeMaster.get(p) &&
        S::Sound_VolumeMaster_UseSystemVol.get(p) && Core && Core->SndG)
      volume = int(Core->SndG->GetMasterVolume() * 100 + 0.5);
    if (volumeBar_) volumeBar_->SetValue(volume);
  }
  setAcceptDrops(true);
  timer_.start();
  if (desktop_) {
    desktop_->timer1000.start();
    if (p) desktop_->trayMode = std::clamp(S::FrontEnd_MinimizeToTray.get(p), 0, 3);
    // Mode 3: no taskbar button, the tray icon stands for the player.
    if (desktop_->trayMode == 3) new TSkipTaskbar(this);
  }
  EnableControls(false);
  if (Core && Core->MdlMgr) {
    // Zoom, aspect and shift changes re-place the display and may show the picture's size.
    Core->MdlMgr->SubscribeAll(QStringLiteral("App.VideoProps.Geometry"),
                               TBlindHandler(this, [this] { ShowVideoSizeOSD(); }));
    Core->MdlMgr->SubscribeAll(QStringLiteral("PlayList"), TBlindHandler(this, [this] {
                                 refreshPlayListView();
                                 UpdatePrevNextButtons();
                                 // The caption's "[playing/count]" follows the list.
                                 if (!static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty())
                                   UpdateCaption(QString());
                               }));
  }
  LogMsg("-TfrMain.Initialize");
}

void TfrMain::Finalize() {
  if (finalized_) return;
  finalized_ = true;
  LogMsg("+TfrMain.Finalize");
  // The advanced playlist window keeps its place in the settings as it closes.
  advPL_.reset();
  timer_.stop();
  tmrPosChapter_.stop();
  SetPlayingPowerState(false);
  // The monitor saver stops watching; a monitor it switched off comes on again.
  if (desktop_ && desktop_->monitorSaver) desktop_->monitorSaver->Stop();
  CXMLPrefs *p = corePrefs();
  if (ButtonDown(slotFullScreen)) {
    if (p) S::FrontEnd_PanelsState.set(p, true);
    LeaveFullScreen();
  } else if (p) {
    S::FrontEnd_PanelsState.set(p, ControlPanelVisible());
  }
  const QRect v = modes_.GetVideoRect();
  if (p) {
    S::FrontEnd_Pos_Left.set(p, v.left());
    S::FrontEnd_Pos_Top.set(p, v.top());
    S::FrontEnd_Pos_Right.set(p, v.x() + v.width());
    S::FrontEnd_Pos_Bottom.set(p, v.y() + v.height());
    if (volumeBar_) S::Sound_Volume.set(p, volumeBar_->Value());
    S::FrontEnd_Mute.set(p, ButtonDown(slotMute));
    // In the "while playing" mode the switch follows playback: not the user's choice to keep.
    if (settings_.Int(S::Video_OnTop_Index) != 2) S::FrontEnd_StayOnTop.set(p, ButtonDown(slotStayOnTop));
  }
  RemoveTrayIcon();
  LogMsgW(QStringLiteral("VideoRectExit L=%1 T=%2 R=%3 B=%4")
              .arg(v.left())
              .arg(v.top())
              .arg(v.x() + v.width())
              .arg(v.y() + v.height()));
  // The skin's panels and pictures go before the form; a failure there changes nothing at exit.
  if (auto *skin = Core ? dynamic_cast<TSkinModule *>(Core->Skin.get()) : nullptr) {
    try {
      skin->Loader().UnloadSkin();
    } catch (...) {
      LogMsg("!TfrMain.Finalize: UnloadSkin failed");
    }
  }
  LogMsg("-TfrMain.Finalize");
}

// ---------------------------------------------------------------------------------------------
// Queries

TPlayList *TfrMain::PlayListObject() {
  return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr;
}

TPlayer *TfrMain::PlayerObject() {
  TPlayList *l = PlayListObject();
  return l ? dynamic_cast<TPlayer *>(l->Player()) : nullptr;
}

TDirectShowHelper *TfrMain::Facade() {
  return Core ? dynamic_cast<TDirectShowHelper *>(Core->DShowHelper.get()) : nullptr;
}

QString TfrMain::CurrentFileName() const {
  try {
    TPlayer *p = PlayerObject();
    return p ? p->FileName() : QString();
  } catch (...) {
    return QString();
  }
}

int TfrMain::PlayerState() const {
  try {
    TPlayer *p = PlayerObject();
    if (!p || !p->Video() || p->FileName().isEmpty()) return 0;
    return p->Video()->GetState();
  } catch (...) {
    return 5;
  }
}

bool TfrMain::HasVideo() {
  TDirectShowHelper *f = Facade();
  return f && f->HasVideo;
}

CXMLPrefs *TfrMain::Prefs() { return corePrefs(); }

void TfrMain::LoadExternalAudio(const QString &path) {
  if (TPlayer *p = PlayerObject())
    if (p->Video()) p->Video()->LoadExternalAudio(path);
}

void TfrMain::LoadExternalSubs(const QString &path) {
  if (TPlayer *p = PlayerObject()) p->LoadExternalSubs(path);
}

int TfrMain::AudioStreamCount() {
  TPlayer *p = PlayerObject();
  return p && p->Video() ? p->Video()->GetAudioStreamsCount() : 0;
}

void TfrMain::SetAudioStream(int index) {
  if (TPlayer *p = PlayerObject())
    if (p->Video()) p->Video()->SetAudioStream(index);
}

void TfrMain::ProcessEvents() { QCoreApplication::processEvents(); }

// ---------------------------------------------------------------------------------------------
// Buttons

bool TfrMain::ButtonDown(int slot) const {
  if (slot < 0 || slot >= BuiltinButtonCount) return false;
  THoverButton *b = BuiltinButtons()[std::size_t(slot)];
  return b && b->Down();
}

void TfrMain::SetButtonDown(int slot, bool down) {
  if (slot < 0 || slot >= BuiltinButtonCount) return;
  if (THoverButton *b = BuiltinButtons()[std::size_t(slot)]) b->SetDown(down);
}

void TfrMain::SetShowBookmarks(bool show) {
  SetButtonDown(slotBookmarks, show);
  setModel(Model::ShowMarks, show ? 1 : 0, true);
  if (grid_) {
    grid_->SetShowBookmarks(show);
    grid_->Repaint();
  }
}

bool TfrMain::ButtonEnabled(int slot) const {
  if (slot < 0 || slot >= BuiltinButtonCount) return false;
  THoverButton *b = BuiltinButtons()[std::size_t(slot)];
  return b && b->IsEnabled();
}

void TfrMain::SetButtonEnabled(int slot, bool enabled) {
  if (slot < 0 || slot >= BuiltinButtonCount) return;
  if (THoverButton *b = BuiltinButtons()[std::size_t(slot)]) b->SetEnabled(enabled);
}

int TfrMain::VolumeBarPosition() const { return volumeBar_ ? volumeBar_->Value() : 0; }
void TfrMain::SetVolumeBarPosition(int value) {
  if (volumeBar_) volumeBar_->SetValue(value);
}

// ---------------------------------------------------------------------------------------------
// Misc window services

void TfrMain::UpdateCaption(const QString &text) {
  TCaptionInputs in;
  in.text = text;
  in.currentFile = static_cast<const TfrMain *>(this)->CurrentFileName();
  in.loggingEnabled = SessionLogOpen.load();
  in.versionText = ProgramVersion().Expand(QStringLiteral("{P} {MAJ}.{MIN}{RI} {beta}"));
  in.cpuText = CpuText();
  TPlayList *l = PlayListObject();
  if (l) {
    in.playingIndex = l->PlayingIndex();
    in.entryCount = l->Count();
    in.repeat = l->IsRepeat();
    in.sleepAtEnd = l->ShutdownAfterPlaylist;
    in.hibernateAtEnd = l->HibernateAfterPlaylist;
    if (in.playingIndex >= 0 && in.playingIndex < in.entryCount)
      if (const TPlayEntry *e = l->Entries.At(in.playingIndex)) in.playingTitle = e->Title;
  }
  if (CXMLPrefs *p = corePrefs()) {
    in.captionFromTags = S::FrontEnd_CaptionFromTags.get(p);
    in.powerOffEnabled = S::Scheduler_PowerOff_Enabled.get(p);
    in.onFileEnd = S::Scheduler_PowerOff_OnFileEnd.get(p);
    in.powerOffAction = S::Scheduler_PowerOff_Action.get(p);
    in.onPlayListEnd = S::Playlist_OnPlayListEnd.get(p);
    in.alarmEnabled = S::Scheduler_Alarma_Enabled.get(p);
  }
  in.showPLEnd = settings_.Bool(S::FrontEnd_ShowPLEnd);
  in.showNumbers = settings_.Bool(S::FrontEnd_CaptionShowNumbs);
  in.dxvaMark = dxvaNote_;
  const QString t = BuildCaption(in, [](const QString &key) { return Translate(key); });
  captionText_ = t;
  if (caption_) caption_->SetText(t);
  if (border_) border_->Title = t;
  // The desktop adds the program's name and version to a title that does not end with them
  // already; the idle caption begins with those, so it is shown as it stands. Between two
  // entries the player stops the one (the idle caption) and opens the next (a blank caption
  // while it opens) in one go: the title goes from the one entry to the next in one step. So
  // the blank caption leaves the title as it is, and after a file's title the idle one waits
  // for the event loop's turn, where a later caption cancels it.
  const QString title = t.trimmed();
  const unsigned serial = ++titleSerial_;
  if (!title.isEmpty() && (!in.currentFile.isEmpty() || !titleNamesFile_)) {
    qx::platform::setDesktopTitle(this, title);
    titleNamesFile_ = !in.currentFile.isEmpty();
  } else if (!title.isEmpty()) {
    QTimer::singleShot(0, this, [this, serial, title] {
      if (serial != titleSerial_) return;
      qx::platform::setDesktopTitle(this, title);
      titleNamesFile_ = false;
    });
  }
  update();
  UpdateTaskbarState();
}

QString TfrMain::GetSkinTitle() const { return captionText_; }

void TfrMain::FocusWindow() {
  if (isVisible()) activateWindow();
}

bool TfrMain::IsAltDown() const { return QGuiApplication::keyboardModifiers() & Qt::AltModifier; }

void TfrMain::ResetWheelModifiers() {
  if (keys_) keys_->ResetWheelModifiers();
}

void TfrMain::ResetMouseHideCounter() {
  mouseHideCountdown_ = settings_.Int(S::Mouse_TimeOut) * 5;
}

void TfrMain::ShowVideoSizeOSD() {
  if (osd_) osd_->UpdatePosition(videoPanel_);
  TDirectShowHelper *f = Facade();
  if (settings_.Bool(S::OSD_ShowSize) && f && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty() && Core)
    Core->ShowOSD(QStringLiteral("%1x%2").arg(videoPanel_->width()).arg(videoPanel_->height()));
}

void TfrMain::RepositionOSD() {
  if (osd_) osd_->UpdatePosition(videoPanel_);
}

void TfrMain::SetModelInt(const QString &name, int value) {
  // The window reports its own state: the model's change handler must not post the command
  // that would change it again.
  if (!Core || !Core->MdlMgr) return;
  ModelUpdateScope guard;
  Core->MdlMgr->SetInt(name, value);
}

void TfrMain::Log(const QString &text) { LogMsgW(text); }

void TfrMain::setModel(const char *name, int value, bool guarded) {
  if (!Core || !Core->MdlMgr) return;
  if (guarded) {
    ModelUpdateScope scope;
    Core->MdlMgr->SetInt(QString::fromLatin1(name), value);
  } else {
    Core->MdlMgr->SetInt(QString::fromLatin1(name), value);
  }
}

// Windows of other parts that are not built yet: each says so on the display and in the log,
// so no command that reaches them is silently dead.
void TfrMain::ShowDrivesWindow() {
  if (FileOpenWindows *w = fileOpenWindows()) w->ShowDrives();
  else SayNotAvailableYet(Cmd::Drives);
}
void TfrMain::ShowJumpToFile(const QString &caption) {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this, caption] {
    TfrJumpToFile window(PlayListObject(), caption, this);
    window.exec();
  });
}

