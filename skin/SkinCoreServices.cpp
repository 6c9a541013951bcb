/*
 * Answers the skin controls from the core object and the main window, with neutral values (null,
 * 0, empty) while these do not exist; seeking, bookmarks and the playlist volume go to the player
 * parts instead. The module half drives the skin loader and the covers. It refreshes the cached
 * settings before each load, since the skin code reads them from the shared window state and not
 * from the preferences.
 */
#include "skin/SkinCoreServices.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/ModelManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/MessageBus.h"
#include "skin/Cover.h"
#include "skin/SkinHost.h"
#include "skin/SkinLoader.h"

namespace S = qx::settings;

namespace {
constexpr std::uint32_t WM_PLAYERCOMMAND = 0x89C8;
}

TModelManager *TCoreSkinServices::Models() { return Core ? Core->MdlMgr.get() : nullptr; }
TBlindNotifier *TCoreSkinServices::Notifier() { return Core ? &Core->Notifier : nullptr; }

// Queued to the main window, so the caller returns before the command runs; ExecuteCommand runs it
// within the call.
void TCoreSkinServices::PostCommand(int id) {
  if (frMain) qx::platform::postMessage(frMain->Handle(), WM_PLAYERCOMMAND, std::uintptr_t(id), 0);
}

void TCoreSkinServices::ExecuteCommand(int id) {
  if (Core && Core->Center) Core->Center->Execute(id);
}

// Only the concrete command center knows the keys. The cast gives null for an absent center as
// well as for one of another class, and both yield an empty text.
QString TCoreSkinServices::KeyOf(int id) {
  auto *center = Core ? dynamic_cast<TCommandCenter *>(Core->Center.get()) : nullptr;
  return center ? center->KeyOf(id) : QString();
}

QString TCoreSkinServices::SettingText(const qx::settings::Row &row) {
  return S::ReadText(CorePrefs(), row);
}

QString TCoreSkinServices::ProgramDir() {
  return Core ? Core->GetExeDir() : ISkinServices::ProgramDir();
}

QString TCoreSkinServices::ExpandTitleTags(const QString &text) {
  return Core ? Core->ExpandTitleTags(text) : text;
}

QString TCoreSkinServices::CurrentFileName() { return frMain ? frMain->CurrentFileName() : QString(); }
bool TCoreSkinServices::HasPlayer() { return Core && Core->GetDShowHelper(); }
qint64 TCoreSkinServices::PlayerPosition() {
  return HasPlayer() ? Core->GetDShowHelper()->Position() : 0;
}
qint64 TCoreSkinServices::PlayerDuration() {
  return HasPlayer() ? Core->GetDShowHelper()->Duration() : 0;
}
void TCoreSkinServices::SetPlayerPosition(qint64 ms) { parts_.Seek(ms); }
int TCoreSkinServices::GetVolume() { return Core ? Core->GetVolume() : 0; }
void TCoreSkinServices::SetVolume(int v) {
  if (Core) Core->SetVolume(v);
}
QList<qint64> TCoreSkinServices::PlayingBookmarks() { return parts_.PlayingBookmarks(); }
void TCoreSkinServices::ResetMouseHideCounter() {
  if (frMain) frMain->ResetMouseHideCounter();
}
void TCoreSkinServices::SyncAdvancedPlaylistVolume() { parts_.SyncAdvancedPlaylistVolume(); }

TSkinModule::TSkinModule(ISkinHost *host) : FHost(host), FLoader(std::make_unique<TSkinLoader>(host)) {}
TSkinModule::~TSkinModule() = default;

namespace {

// The settings the main window caches for the skin controls.
void cacheSettings() {
  ISkinServices &s = SkinServices();
  TSkinWindowState &st = SkinWindowState();
  st.HideLogo = s.Get(S::FrontEnd_HideLogo);
  st.ShowSkinLogo = s.Get(S::FrontEnd_ShowSkinLogo);
  st.LargeFontTimeLine = s.Get(S::FrontEnd_LargeFontTimeLine);
  st.MinAudioList = s.Get(S::Zarar_Skin_MinAudioList);
  st.AudioSkinName = s.Get(S::Zarar_Skin_SkinA);
}

}  // namespace

void TSkinModule::LoadSkin(const QString &name) {
  cacheSettings();
  // The loader may fall back to the built-in skin, so the name published afterwards is taken from
  // the window state and not from the argument.
  FLoader->LoadSkin(name);
  ::CurrentSkinName = SkinWindowState().CurrentSkinName;
}

// An empty name stands for the playing file; when there is none either, the name "empty" is passed
// on.
void TSkinModule::LoadCover(const QString &name) {
  cacheSettings();
  QString media = name;
  if (media.isEmpty()) media = SkinServices().CurrentFileName();
  FCovers.Begin();
  ::LoadCover(FHost ? FHost->VideoPanel() : nullptr, media.isEmpty() ? QStringLiteral("empty") : media,
              [this](const QString &mediaPath) {
                // The read runs off the GUI thread, so it gets the path and the program folder as
                // copies taken here and touches neither the core nor the host. The video panel is
                // asked for again when the cover arrives.
                const bool queued = FCovers.Read<TCoverPicture>(
                    [mediaPath, programDir = SkinServices().ProgramDir()] { return ReadCover(mediaPath, programDir); },
                    [this](TCoverPicture cover) { ShowCover(FHost ? FHost->VideoPanel() : nullptr, cover); },
                    [](TCoverPicture cover) {
                      LogMsgW(QStringLiteral(" Cover not shown, asked for before the panel changed: ") + cover.path);
                    });
                if (!queued) LogMsgW(QStringLiteral("!No cover looked for: %1: %2").arg(QLatin1String(qx::platform::MediaReadRefusal()), mediaPath));
              });
}

void TSkinModule::RefreshVideoPanel() {
  // Comes before the panel is cleared, so that a cover still being read cannot appear over the
  // video.
  FCovers.Leave();
  ::RefreshVideoPanel(FHost ? FHost->VideoPanel() : nullptr);
}
