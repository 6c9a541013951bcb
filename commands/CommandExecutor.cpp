// Dispatch of the command executor and the terms its cases share.
#include "commands/CommandExecutor.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "commands/ExecutorServices.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayList.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"

#include <QTimer>
#include <QWidget>

TExecutorState ExecState;

namespace {
SubtitleWindows *gSubtitleWindows = nullptr;
}

SubtitleWindows *subtitleWindows() { return gSubtitleWindows; }
void setSubtitleWindows(SubtitleWindows *windows) { gSubtitleWindows = windows; }

MainWindowExtras *mainWindowExtras() { return dynamic_cast<MainWindowExtras *>(frMain); }

const std::map<int, TCommandExecutor::Case> &TCommandExecutor::Table() {
  static const std::map<int, Case> table = [] {
    std::map<int, Case> t;
    AddFilesPlaybackCases(t);
    AddPlaylistPictureCases(t);
    AddAudioApplicationCases(t);
    return t;
  }();
  return table;
}

TCommandExecutor::TCommandExecutor() = default;
TCommandExecutor::~TCommandExecutor() = default;

bool TCommandExecutor::Execute(int commandId) {
  const auto &table = Table();
  const auto it = table.find(commandId);
  if (it == table.end()) {
    LogMsgW(QStringLiteral(" ExecuteCommand: unknown command %1").arg(commandId));
    return false;
  }
  (this->*(it->second))(commandId);
  return true;
}

QList<int> TCommandExecutor::HandledIds() {
  QList<int> ids;
  for (const auto &[id, c] : Table()) ids << id;
  return ids;
}

bool TCommandExecutor::Handles(int id) { return Table().count(id) != 0; }

int TCommandExecutor::SpeedUpRate(int rate) {
  if (rate < 20) return rate + 1;
  if (rate < 40) return rate + 10;
  if (rate < 80) return rate + 40;
  return 10;
}

int TCommandExecutor::SpeedDownRate(int rate) {
  if (rate < 2) return 10;
  if (rate <= 20) return rate - 1;
  if (rate <= 40) return rate - 10;
  return 40;
}

std::unique_ptr<CommandExecutorModule> MakeCommandExecutor() {
  return std::make_unique<TCommandExecutor>();
}

// ---------------------------------------------------------------------------------------------
// Neighbours

CXMLPrefs *TCommandExecutor::prefs() { return Core ? Core->Prefs.get() : nullptr; }

TPlayList *TCommandExecutor::playList() {
  return Core ? dynamic_cast<TPlayList *>(Core->PlayList.get()) : nullptr;
}

TPlayer *TCommandExecutor::player() {
  TPlayList *pl = playList();
  return pl ? dynamic_cast<TPlayer *>(pl->Player()) : nullptr;
}

CQXPlayerVideo *TCommandExecutor::engine() {
  TPlayer *p = player();
  return p ? p->Video() : nullptr;
}

TDirectShowHelper *TCommandExecutor::facade() {
  return Core ? dynamic_cast<TDirectShowHelper *>(Core->GetDShowHelper()) : nullptr;
}

TVideoPropsModel *TCommandExecutor::videoModel() {
  TPlayer *p = player();
  return p ? p->Host().VideoModel() : nullptr;
}

TVideoPropsServices TCommandExecutor::videoServices() {
  TPlayer *p = player();
  if (p) return p->Host().VideoPropsServices();
  TVideoPropsServices s;
  if (Core) {
    s.models = Core->MdlMgr.get();
    s.prefs = Core->Prefs.get();
  }
  s.showOSD = [](const QString &t) { osd(t); };
  s.translate = [](const QString &k) { return Translate(k); };
  s.executeCommand = [](int id) { runNow(id); };
  return s;
}

namespace {

// Stands in for the main window's extras until the window provides them: keeps the flags and
// logs every window operation as waiting for the main window.
class NullExtras : public MainWindowExtras {
 public:
  PlayGridServices *Grid() override { return nullptr; }
  void ToggleMinimalMode() override {
    if (frMain) frMain->ToggleMinimalMode();
  }
  void RestoreSizableFrame() override { note("sizable frame"); }
  int FormWidth() const override {
    return frMain && frMain->Widget() ? frMain->Widget()->width() : 0;
  }
  QRect Bounds() const override {
    return frMain && frMain->Widget() ? frMain->Widget()->geometry() : QRect();
  }
  void SetBounds(const QRect &r) override {
    if (frMain && frMain->Widget()) frMain->Widget()->setGeometry(r);
  }
  void RaiseWindow() override {
    if (frMain && frMain->Widget()) frMain->Widget()->raise();
  }
  void ClearMediaHistory() override { note("media history"); }
  void ShowDrivesWindow() override { note("drive window"); }
  void ShowFilterGraph() override { note("filter graph window"); }
  void ShowJumpToFile(const QString &) override { note("jump-to-file window"); }
  void ShowCustomAspectWindow() override { note("custom aspect window"); }
  void ShowScheduler() override { note("scheduler window"); }
  void ShowAbout() override { note("about box"); }
  void ShowShutdownCountdown() override { note("shutdown countdown window"); }
  void DoShutdown() override { note("shutdown countdown window"); }
  bool AdvancedPlayListExists() const override { return false; }
  int AdvancedPlayListSelectedIndex() const override { return -1; }
  void SetAdvancedPlayListVolume(int) override {}
  void FlipAdvancedPlayListMute() override {}
  void FlipAdvancedPlayListShuffle() override {}

 private:
  static void note(const char *what) {
    LogMsgW(QStringLiteral(" Command: %1 waits for the main window").arg(QString::fromLatin1(what)));
  }
};

}  // namespace

MainWindowExtras *TCommandExecutor::extras() {
  if (MainWindowExtras *x = mainWindowExtras()) return x;
  static NullExtras stand;
  return &stand;
}

PlayGridServices *TCommandExecutor::grid() { return extras()->Grid(); }

// ---------------------------------------------------------------------------------------------
// Terms

bool TCommandExecutor::fileLoaded() { return frMain && !frMain->CurrentFileName().isEmpty(); }

bool TCommandExecutor::playerFree() {
  TPlayer *p = player();
  return p && !p->Opening();
}

bool TCommandExecutor::playlistBusy() {
  TPlayList *pl = playList();
  return pl && pl->Busy;
}

bool TCommandExecutor::hasVideo() {
  TDirectShowHelper *f = facade();
  return f && f->HasVideo;
}

bool TCommandExecutor::hasAudio() {
  TDirectShowHelper *f = facade();
  return f && f->HasAudio;
}

int TCommandExecutor::state() { return frMain ? frMain->PlayerState() : 0; }

bool TCommandExecutor::openChooser() {
  FileOpenWindows *w = fileOpenWindows();
  return w && w->OpenExDialogOpen();
}

bool TCommandExecutor::subsChooser() {
  FileOpenWindows *w = fileOpenWindows();
  return w && w->SubsExDialogOpen();
}

bool TCommandExecutor::buttonDown(int slot) { return frMain && frMain->ButtonDown(slot); }

void TCommandExecutor::setButtonDown(int slot, bool down) {
  if (frMain) frMain->SetButtonDown(slot, down);
}

void TCommandExecutor::resetWheel() {
  if (frMain) frMain->ResetWheelModifiers();
}

void TCommandExecutor::osd(const QString &text) {
  if (Core) Core->ShowOSD(text, 0, 0);
}

void TCommandExecutor::osdKey(const char *key) { osd(Translate(key)); }

void TCommandExecutor::runNow(int id) {
  if (Core) Core->ExecuteCommand(id);
}

void TCommandExecutor::runCentral(int id) {
  if (Center) Center->Execute(id);
}

void TCommandExecutor::setModel(const char *name, int value) {
  if (Core && Core->MdlMgr) Core->MdlMgr->SetInt(QString::fromLatin1(name), value);
}

void TCommandExecutor::waits(int id, const char *subsystem) {
  LogMsgW(QStringLiteral(" %1: waits for %2").arg(id).arg(QString::fromLatin1(subsystem)));
}

void TCommandExecutor::fromRemote(bool on) {
  if (Center) Center->FromRemote = on;
}

bool TCommandExecutor::isFromRemote() { return Center && Center->FromRemote; }
