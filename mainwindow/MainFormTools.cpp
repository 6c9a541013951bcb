// The main window's information window and screenshots: choosing the entry whose media
// information is shown, and the screenshot of the current frame to a file or the clipboard.
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/NetAccess.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "mainwindow/FrmAbout.h"
#include "mainwindow/FrmAlert.h"
#include "mainwindow/FrmAudioProps.h"
#include "mainwindow/FrmCustomAR.h"
#include "mainwindow/FrmInfo.h"
#include "mainwindow/FrmSaveThumbs.h"
#include "mainwindow/FrmVideoProps.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/VideoPanel.h"
#include "mainwindow/WindowPlacement.h"
#include "playback/CompanionFiles.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/PlayerHost.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "platform/UserFiles.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "playlist/PlayList.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace S = qx::settings;

namespace {
const char *trueFalse(bool b) { return b ? "True" : "False"; }
// How long the information window waits for its file before it shows what is known.
constexpr int kInfoWaitMs = 150;
}  // namespace

void TfrMain::ShowFileInfo(int entryIndex, int) {
  TPlayList *list = PlayListObject();
  if (!Core || !Core->Prefs || !Core->SysHelper || !list || list->Count() == 0 || entryIndex < 0) return;
  const int last = list->Count() - 1;
  int index;
  if (!PlayListPanelVisible() && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty()) {
    index = list->PlayingIndex();
    if (index < 0 || index > last) {
      index = qBound(0, index, last);
      list->SetCurrentIndex(index);
    }
  } else {
    PlayGridServices *g = Grid();
    index = g ? g->Cursor() : -1;
    if (index < 0 || index > last) {
      index = qBound(0, index, last);
      if (g) g->SetCursor(index);
    }
  }
  TPlayEntry *entry = list->Entries.GetEntry(index);
  if (!entry) return;
  auto *window = findChild<TfrInfo *>(QStringLiteral("frInfo"), Qt::FindDirectChildrenOnly);
  if (!window) window = new TfrInfo(this, *Core->Prefs, *Core->SysHelper);
  // The file is read off this thread (a share may take seconds): the window waits for it a
  // moment, then shows what is known and fills in once the file has answered.
  const QString path = entry->FullPath;
  const bool reading = list->RetrieveInfo(entry, [this, window = QPointer<TfrInfo>(window), path] {
    TPlayList *l = PlayListObject();
    const int at = l ? l->IndexOfEntry(path) : -1;
    if (!window || at < 0) return;
    LogMsgW(QStringLiteral(" ShowFileInfo: the information of %1 came").arg(path));
    window->Fill(l->InfoText(l->Entries.At(at)));
  });
  if (reading && list->WaitForInfo(path, kInfoWaitMs)) {
    window->Fill(list->InfoText(entry));
  } else {
    LogMsgW(QStringLiteral(" ShowFileInfo: %1 does not answer yet").arg(path));
    window->Fill(Translate("Info.NotAnswering") + QStringLiteral("\r\n") + list->InfoText(entry));
  }
  if (window->isVisible()) {
    window->raise();
    window->activateWindow();
    return;
  }
  LogMsgW(QStringLiteral(" ShowFileInfo: ") + entry->FullPath);
  // Shown from the event loop, not inside the key or click that asked for it: that event
  // then ends before the window's own loop runs.
  QTimer::singleShot(0, window, [this, window] {
    window->exec();
    window->hide();
    FocusWindow();
  });
}

void TfrMain::ScreenShot(bool toClipboard) {
  TDirectShowHelper *facade = Facade();
  if (!facade || !Core || !Core->Prefs) return;
  LogMsgW(QStringLiteral("+TfrMain.ScreenShot(%1)").arg(QLatin1String(trueFalse(toClipboard))));
  const std::int64_t position = facade->GetPosition();
  LogMsgW(QStringLiteral(" ->Pos: %1").arg(position));
  // A clipboard copy passes through a private temporary file, so a read-only or full
  // screenshot folder does not stop it and nothing stays behind.
  QTemporaryDir scratch;
  QString name;
  if (toClipboard) {
    if (!scratch.isValid()) {
      Core->ShowOSD(Translate("Screenshot.Err.CB"));
      LogMsgW(QStringLiteral("-TfrMain.ScreenShot(True)"));
      return;
    }
    name = scratch.filePath(QFileInfo(CurrentFileName()).completeBaseName() + QStringLiteral(".bmp"));
  } else {
    name = FreeScreenshotName(
        DetermineScreenshotDir(CurrentFileName(), true, false, ScreenshotDirInputsFor(*Core->Prefs, position)));
  }
  LogMsgW(QStringLiteral(" ->SSFN: ") + name);
  TPlayer *player = PlayerObject();
  bool saved = false;
  if (player && player->Video()) saved = player->Video()->SaveScreenshot(name, toClipboard);
  if (toClipboard) {
    QImage picture;
    if (saved && QFile::exists(name)) picture.load(name);
    if (!picture.isNull() && QGuiApplication::clipboard()) {
      QGuiApplication::clipboard()->setImage(picture);
      Core->ShowOSD(Translate("OSD.ScreenshotClipbrd"));
    } else {
      Core->ShowOSD(Translate("Screenshot.Err.CB"));
    }
    QFile::remove(name);
  } else if (!saved) {
    // A folder that is read-only or full: the user learns that nothing was saved. The picture
    // is written in one step, so nothing of it stays behind.
    LogMsgW(QStringLiteral(" ->Not saved: ") + name);
    Core->ShowOSD(Translate("Screenshot.Err.Save") + QLatin1Char(' ') + name);
  }
  LogMsgW(QStringLiteral("-TfrMain.ScreenShot(%1)").arg(QLatin1String(trueFalse(toClipboard))));
}

void TfrMain::ShowAlert(const QString &text) {
  if (!qx::platform::dialogs().interactive()) {
    // Unattended runs and tests answer through the dialog layer, which logs the message.
    qx::platform::dialogs().message(this, text, QStringLiteral("Velvane message"), qx::platform::DialogIcon::Warning,
                                    {qx::platform::DialogButton::Ok}, qx::platform::DialogButton::Ok);
    return;
  }
  TfrAlert alert(this, [] { return RestartOnExit.load(); }, [] {
    if (Core) Core->AppExit();
  });
  alert.SetText(text);
  alert.exec();
}

void TfrMain::SaveThumbnails() {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this] {
    const QString playing = static_cast<const TfrMain *>(this)->CurrentFileName();
    if (playing.isEmpty() || !Core || !Core->Prefs) return;
    auto *options = findChild<TfrmSaveThumbs *>(QStringLiteral("frmSaveThumbs"), Qt::FindDirectChildrenOnly);
    if (!options) options = new TfrmSaveThumbs(this, *Core->Prefs);
    options->Accepted = false;
    options->exec();
    if (!options->Accepted) return;  // kept for the next use

    TPlayList *list = PlayListObject();
    TPlayEntry *entry = list ? list->CurrentEntry() : nullptr;
    const QString mediaName = QFileInfo(entry ? entry->FullPath : playing).fileName();
    const int format = S::App_ScreenShotFormat.get(Core->Prefs);
    static const char *const filters[] = {"BMP (*.bmp)", "JPEG (*.jpg *.jpeg)", "PNG (*.png)"};
    static const char *const extensions[] = {".bmp", ".jpg", ".png"};
    const bool known = format >= 0 && format <= 2;
    QString dir = S::App_ScreenShotDir.get(Core->Prefs);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = Core->SysHelper ? Core->SysHelper->GetMyDocumentsDir() : QString();
    const QString proposed = known ? qx::platform::fitFileName(QFileInfo(mediaName).completeBaseName(),
                                                                QLatin1String(extensions[format]))
                                   : mediaName;
    QString caption = Translate("SaveThumbs");
    caption.replace(QStringLiteral("%s"), mediaName);
    const QString chosen = qx::platform::dialogs().saveFile(this, caption, QDir(dir).filePath(proposed),
                                                            known ? QLatin1String(filters[format]) : QString());
    if (chosen.isEmpty()) return;
    QCoreApplication::processEvents();
    TPlayer *player = PlayerObject();
    if (player && player->Video()) player->Video()->SaveThumbnails(chosen);
    delete options;  // the next sheet reads the settings again
  });
}

void TfrMain::ShowCustomAspectWindow() {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this] {
    if (!Core || !Core->Prefs) return;
    // Without a loaded video there is no model, and the window only edits the setting.
    const auto model = []() -> TVideoPropsModel * {
      TPlayer *player = PlayerObject();
      return player ? player->Host().VideoModel() : nullptr;
    };
    const auto setAspect = [model](int x, int y) {
      TVideoPropsModel *m = model();
      if (!m) return;
      m->AspectX = x;
      m->AspectY = y;
      m->ApplyToVideo();
    };
    const TVideoPropsModel *before = model();
    const int oldX = before ? before->AspectX : 0, oldY = before ? before->AspectY : 0;
    TfrmCustomAR window(this, *Core->Prefs, setAspect, [setAspect, oldX, oldY] { setAspect(oldX, oldY); });
    placeToolWindow(&window);
    window.exec();
  });
}

namespace {
// A tool window is placed by its own size before it is shown; the window manager's title bar
// and borders come on top of that. Once the window manager has framed the window (its frame
// differs from its geometry), the whole frame is moved inside the work area, once.
class FrameInWorkArea final : public QObject {
 public:
  FrameInWorkArea(QWidget *tool, const QRect &work) : QObject(tool), tool_(tool), work_(work) {
    tool->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == tool_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && tool_->isVisible()) {
      const QRect frame = tool_->frameGeometry();
      if (frame != tool_->geometry()) {
        tool_->removeEventFilter(this);
        deleteLater();
        const QPoint at = FrameInside(frame, work_);
        if (at != frame.topLeft()) tool_->move(at);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget *tool_;
  const QRect work_;
};
}  // namespace

void TfrMain::placeToolWindow(QWidget *tool) {
  if (!tool || !videoPanel_) return;
  if (!tool->testAttribute(Qt::WA_Resized)) tool->adjustSize();
  const QScreen *screen = this->screen();
  if (!screen) return;
  const QRect picture(videoPanel_->mapToGlobal(QPoint(0, 0)), videoPanel_->size());
  const QRect work = screen->availableGeometry();
  if (const auto at = ToolWindowPlace(frameGeometry(), picture, tool->size(), work)) {
    tool->move(*at);
    new FrameInWorkArea(tool, work);
  }
}

void TfrMain::ShowVideoProps() {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this] {
    if (!Core || !Core->Prefs) return;
    TVideoPropsHooks hooks;
    hooks.model = []() -> TVideoPropsModel * {
      TPlayer *player = PlayerObject();
      return player ? player->Host().VideoModel() : nullptr;
    };
    hooks.getBCS = [](int *b, int *c, int *s) {
      if (TDirectShowHelper *f = Facade()) f->GetBCS(b, c, s);
    };
    hooks.setBCS = [](int b, int c, int s) {
      if (TDirectShowHelper *f = Facade()) f->SetBCS(b, c, s);
    };
    hooks.showOSD = [](const QString &text) {
      if (Core) Core->ShowOSD(text);
    };
    hooks.monitor = [this] { return NearestMonitorRect(); };
    hooks.window = [this] { return frameGeometry(); };
    hooks.panel = [this] { return QRect(videoPanel_->mapToGlobal(QPoint(0, 0)), videoPanel_->size()); };
    hooks.picture = [this]() -> QRect {
      TPlayer *player = PlayerObject();
      if (!player || !player->Video()) return QRect();
      const TKMRect r = player->Video()->GetDrawRect(TKMRect{0, 0, videoPanel_->width(), videoPanel_->height()});
      return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).translated(videoPanel_->mapToGlobal(QPoint(0, 0)));
    };
    hooks.reopen = [] {
      TPlayer *player = PlayerObject();
      if (player && !player->FileName().isEmpty()) player->PlayFile(player->FileName());
    };
    hooks.models = Core->MdlMgr.get();
    TfrVideoProps window(this, *Core->Prefs, std::move(hooks));
    placeToolWindow(&window);
    window.exec();
  });
}

void TfrMain::ShowAudioProps() {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this] {
    // Slot 11 is the audio properties button: enabled while the playback controls are.
    if (!Core || !Core->Prefs || !ButtonEnabled(slotAudioSettings)) return;
    const auto video = []() -> CQXPlayerVideo * {
      TPlayer *player = PlayerObject();
      return player ? player->Video() : nullptr;
    };
    TAudioPropsHooks hooks;
    hooks.hasVideo = [video] { return video() != nullptr; };
    hooks.fileLoaded = [this] { return !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty(); };
    hooks.record = [video]() -> TAudioParams & { return video()->AudioParams(); };
    hooks.setAudioParams = [video](const TAudioParams &p) {
      if (CQXPlayerVideo *v = video()) v->SetAudioParams(p);
    };
    hooks.applyEQ = [video] {
      if (CQXPlayerVideo *v = video()) v->ApplyEQ();
    };
    hooks.streamsCount = [video] { return video() ? video()->GetAudioStreamsCount() : 0; };
    hooks.streamName = [video](int i) { return video() ? video()->GetAudioStreamName(i) : QString(); };
    hooks.streamIndex = [video] { return video() ? video()->GetAudioStreamIndex() : -1; };
    hooks.setStream = [video](int i) {
      if (CQXPlayerVideo *v = video()) v->SetAudioStream(i);
    };
    hooks.getBalance = [video] { return video() ? video()->GetBalance() : 0; };
    hooks.setBalance = [video](int b) {
      if (CQXPlayerVideo *v = video()) v->SetBalance(b);
    };
    hooks.openExternalAudio = [this] { OpenExternalAudio(); };
    TfrAudioProps window(this, *Core->Prefs, std::move(hooks));
    window.exec();
    CXMLPrefs *prefs = Core->Prefs.get();
    if (CQXPlayerVideo *v = video()) {
      const TAudioParams &r = v->AudioParams();
      S::AudioSw_Enabled.set(prefs, r.Enabled != 0);
      S::AudioSw_Norm.set(prefs, r.Normalize == 0 ? 0 : r.NormalizeMode1 != 0 ? 1 : 2);
      S::AudioSw_Regain.set(prefs, r.Regain != 0);
      S::AudioSw_DownSamp.set(prefs, r.DownSample != 0);
    }
    S::AudioSw_Boost.set(prefs, window.Boost());
    S::AudioSw_Shift.set(prefs, ShiftMs(window.ShiftText));
    if (window.SwitcherChanged && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty() && Core->AppLogic)
      Core->AppLogic->ReloadMediaKeepingPause(true);
  });
}

bool TfrMain::OpenSubtitles() {
  if (!Core || !Core->Prefs) return false;
  TPlayList *list = PlayListObject();
  const bool loaded = !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
  TPlayEntry *entry = loaded && list ? list->CurrentEntry() : nullptr;
  const QString caption = entry ? QFileInfo(entry->FullPath).fileName() : Translate("SubsProps.Load");
  static const QString kSubs = QStringLiteral("*.ssa *.ass *.srt *.smi *.sub *.idx *.usf *.ssf *.psb");
  const QString filter = QStringLiteral("%1 (%2);;Any file (*)").arg(Translate("Core.FileType.Subs"), kSubs);
  QString dir = entry ? QFileInfo(entry->FullPath).absolutePath() : QString();
  const QString last = S::Subtitles_LastDir.get(Core->Prefs);
  if (S::Subtitles_RememberLastDir.get(Core->Prefs) && !last.isEmpty() && QFileInfo(last).isDir()) dir = last;
  const QString chosen = qx::platform::dialogs().openFile(this, caption, dir, filter);
  if (chosen.isEmpty()) return false;
  LoadExternalSubs(chosen);
  if (TPlayer *player = PlayerObject())
    if (CQXPlayerVideo *v = player->Video()) v->SetSubsStream(v->GetSubsStreamsCount() - 1);
  S::Subtitles_LastDir.set(Core->Prefs, QFileInfo(chosen).absolutePath());
  return true;
}

void TfrMain::OpenExternalAudio() {
  if (!Core || !Core->Prefs || !ButtonEnabled(slotPlay)) return;
  TPlayList *list = PlayListObject();
  TPlayEntry *entry = list && list->PlayingIndex() >= 0 ? list->Entries.GetEntry(list->PlayingIndex()) : nullptr;
  static const QString kAudio = QStringLiteral("*.aac *.wav *.ac3 *.mp3 *.ogg *.dts *.flac *.mka *.m4a");
  const QString filter = QStringLiteral("%1 (%2);;Any file (*)").arg(Translate("Core.FileType.Audio"), kAudio);
  const QString chosen = qx::platform::dialogs().openFile(this, Translate("Core.Title.SoundDialog"),
                                                          entry ? QFileInfo(entry->FullPath).absolutePath() : QString(), filter);
  if (!chosen.isEmpty()) LoadExternalAudio(chosen);
}

QString TfrMain::ShowOSDInfo(const QString &fileName, const QString &extra) {
  if (!Core || !Core->Prefs || !S::OSD_InfoStrEnabled.get(Core->Prefs)) return QString();
  QString text;
  if (!static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty()) {
    if (TPlayList *list = PlayListObject()) text = list->FormatTitle(S::OSD_InfoStr.get(Core->Prefs), false);
  } else if (!fileName.isEmpty() && qx::platform::LookAtUserFile(fileName).isFile) {
    text = QFileInfo(fileName).fileName();
  }
  if (text.isEmpty()) return text;
  // The template marks its line breaks with the characters "\r\n"; the display breaks there.
  QString shown = text;
  shown.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
  if (!extra.isEmpty()) shown += QStringLiteral("\n\n") + extra;
  Core->ShowOSD(shown, 4);
  return text;
}

qx::net::Internet &TfrMain::Internet() {
  if (!internet_) internet_ = std::make_unique<qx::net::Internet>();
  return *internet_;
}

void TfrMain::ShowAbout() {
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this] {
    if (auto *open = findChild<TfrAbout *>(QStringLiteral("frAbout"), Qt::FindDirectChildrenOnly)) {
      open->raise();
      open->activateWindow();
      return;
    }
    TAboutHooks hooks;
    qx::net::Internet &net = Internet();
    hooks.startProxyProbe = [&net] { net.StartProxyProbe(); };
    const qx::net::ProxyState *proxy = net.Proxy();
    hooks.post = [proxy](const QString &path, const QByteArray &body) {
      return qx::net::HttpPost(QString::fromLatin1(TfrAbout::kFeedbackHost), path, body, proxy).bytes;
    };
    hooks.showHelp = [] {
      if (Core && Core->Center) Core->Center->Execute(Cmd::Help);
    };
    if (TPlayer *player = PlayerObject(); player && player->Video())
      hooks.ffmpegText = QStringLiteral("FFMpeg: %1, LibAVCodec: v%2")
                             .arg(player->Video()->GetFFMpegCompiler(), player->Video()->GetLibAVCVersion());
    TfrAbout about(this, std::move(hooks));
    about.exec();
  });
}
