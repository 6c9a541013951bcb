#include "core/Core.h"

#include "core/CmdLineHandoff.h"
#include "core/CommandCatalogue.h"
#include "core/DefaultPrefs.h"
#include "core/ExitSaves.h"
#include "core/HandoffChannel.h"
#include "core/MainWindowServices.h"
#include "core/ModelNames.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SingleInstance.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/MediaReadPool.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/SpareThreads.h"
#include "platform/UserFiles.h"
#include "platform/WriteLane.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <sys/resource.h>

namespace S = qx::settings;

TCore *Core = nullptr;
std::atomic<bool> AppClosing{false};
std::atomic<bool> ModulesFreeing{false};
std::atomic<bool> StartupPlaylistLoaded{true};
std::atomic<bool> RestartOnExit{false};
QString CurrentSkinName;
QString PlaylistSeparator;

TModules &Modules() {
  static TModules modules;
  return modules;
}

namespace {

// Makes a module through its factory, or logs that it is absent.
template <class T, class... Args>
std::unique_ptr<T> makeModule(const std::function<std::unique_ptr<T>(Args &...)> &factory,
                              const char *name, Args &...args) {
  if (!factory) {
    LogMsgW(QStringLiteral(" ") + QLatin1String(name) + QStringLiteral(" absent"));
    return nullptr;
  }
  return factory(args...);
}

// Ends the event loop once the current event is handled. exit(), not quit(): quit() first asks
// every window to close, and a tool window that only hides on close would cancel the exit.
void postQuit() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Create

TCore::TCore(const QStringList &arguments) {
  LogMsg("+Core.Create");
  programPath_ = QCoreApplication::applicationFilePath();
  arguments_ = arguments;

  CmdParams = std::make_unique<TCmdParams>();
  CmdParams->ParseArgs(arguments);
  LogMsgW(QStringLiteral("System.CmdLine=") + CmdParams->Text());

  VerInfo = std::make_unique<CVersionInfo>();
  LogMsgW(VerInfo->Expand(QStringLiteral("==== Velvane v{maj}.{min}{ri} (build {b}) ====")));

  SysHelper = std::make_unique<TSystemHelper>();
  FontHelper = std::make_unique<TFontHelper>();

  LangMgr = std::make_unique<CLanguageManager>();
  LogMsgW(QStringLiteral("=== ") + programPath_ + QStringLiteral(" ==="));

  LogMsg(" Core.Create: LoadPrefs");
  LoadPrefs();
  LogMsg(" Core.Create: ReloadLang");
  ReloadLang();
  UpgradePrefs();
  LastParamTime = QDateTime::currentDateTime();

  if (CmdParams->HasSwitch(QStringLiteral("/INSTALL")) ||
      CmdParams->HasSwitch(QStringLiteral("/UNINSTALL"))) {
    Core = this;
    Halt(0);
  }
  LogMsg("-Core.Create");
}

TCore::~TCore() = default;

[[noreturn]] void TCore::Halt(int code) {
  // A renderer load still running on its worker ends first: the process's exit would tear down
  // the libraries it is starting.
  if (Modules().awaitRendererPreload) Modules().awaitRendererPreload();
  CloseSessionLog();
  std::exit(code);
}

// ---------------------------------------------------------------------------------------------
// Settings

PrefsHooks TCore::MakePrefsHooks() {
  PrefsHooks hooks;
  hooks.programDir = qx::platform::programDir();
  hooks.dataDir = GetDataDir();
  hooks.dataDirFor = [this](bool portable) { return GetDataDir(true, portable); };
  hooks.reloadLang = [this](const QString &) { ReloadLang(); };
  hooks.translate = [this](const QString &key) { return LangMgr ? LangMgr->Get(key) : QString(); };
  hooks.setCurrentSkin = [](const QString &name) { CurrentSkinName = name; };
  hooks.picturesDir = SysHelper ? SysHelper->GetMyPicturesDir() : QString();
  return hooks;
}

void TCore::LoadPrefs() {
  Prefs = std::make_unique<CXMLPrefs>();
  const PrefsHooks hooks = MakePrefsHooks();
  // Files of the data folder that an earlier run could not save were kept: written back before
  // anything reads them.
  qx::platform::keepFailedWritesIn(hooks.dataDir);
  qx::platform::writeOnLaneIn(hooks.dataDir);
  for (const QString &line : qx::platform::restoreKeptWrites()) LogMsgW(QStringLiteral(" Core.LoadPrefs: ") + line);
  ::LoadPrefs(*Prefs, hooks.dataDir, hooks);
}

void TCore::InitPrefs() {
  if (!Prefs) Prefs = std::make_unique<CXMLPrefs>();
  ::InitPrefs(*Prefs, MakePrefsHooks());
}

void TCore::UpgradePrefs() {
  if (!Prefs) return;
  ::UpgradePrefs(*Prefs, MakePrefsHooks());
}

void TCore::SavePrefs(bool freeStore) {
  if (!Prefs) return;
  QString error;
  if (!Prefs->Save(QString(), &error) && !error.isEmpty()) {
    LogMsgW(QStringLiteral("!Core.SavePrefs: ") + error);
    SaveFailed(Prefs->FileName(), error);
  }
  if (freeStore) Prefs.reset();
}

void TCore::ReloadLang() {
  QString name = Prefs ? S::FrontEnd_Language.get(Prefs) : QString();
  if (name.isEmpty()) name = QStringLiteral("Russian");
  if (!CLanguageManager::FindLanguageFile(name).isEmpty()) {
    try {
      LangMgr->Load(name);
      return;
    } catch (const CLanguageManager::LoadError &) {
      // An unreadable file is as fatal as a missing one.
    }
  }
  // Fatal: the player cannot run without its texts. The message is shown once per process;
  // the quit is posted, so start-up goes on and the message loop then ends at once.
  if (!fatalLanguageShown_) {
    fatalLanguageShown_ = true;
    const QString file = CLanguageManager::LanguageDir() + QLatin1Char('/') + name + QStringLiteral(".txt");
    qx::platform::dialogs().message(
        nullptr,
        QStringLiteral("The language file \"%1\" is missing or cannot be read.\n"
                       "Velvane cannot run without it and will close.")
            .arg(file),
        QStringLiteral("Velvane"), qx::platform::DialogIcon::Error,
        {qx::platform::DialogButton::Ok}, qx::platform::DialogButton::Ok);
  }
  postQuit();
}

// ---------------------------------------------------------------------------------------------
// PostCreate

void TCore::PostCreate() {
  LogMsg("+TCore.PostCreate");
  // A second start hands its command line to the running copy and ends here.
  Proxy = std::make_unique<TAppProxy>(QStringLiteral("Velvane") + S::Zarar_N_QX.get(Prefs));
  if (CheckForSecondCopy(*Proxy, Prefs.get(), *CmdParams, arguments_.isEmpty() ? QStringList{programPath_} : arguments_,
                         HolderFoundSilent, ReplacedCopyHung))
    Halt(0);

  // Temporary files of saves that a crash or a power cut interrupted (the settings store's kept
  // changes are taken up first: they are not thrown away unread).
  const QString registryDir = QFileInfo(qx::platform::RegistryStore::instance(
                                             qx::platform::RegistryStore::Root::CurrentUser).filePath())
                                  .absolutePath();
  qx::platform::RegistryStore::takeLeftoverKeptChanges();
  // (Through the module for the user's files, bounded: a data folder may be on a share.)
  for (const QString &dir : {GetDataDir(), registryDir + QLatin1Char('/')}) {
    if (!qx::platform::writesRefusedFor(dir).isEmpty()) continue;
    const std::optional<QStringList> removed = qx::platform::AskUserFile<QStringList>(
        [dir] { return qx::platform::removeLeftoverTempFiles(dir); }, qx::platform::kDataFileWaitMs);
    for (const QString &name : removed.value_or(QStringList()))
      LogMsgW(QStringLiteral(" TCore.PostCreate: removed the leftover ") + dir + name);
  }

  SndG = makeModule(Modules().makeSound, "SoundGlobal");
  SavedMasterVolume = -1;
  if (SndG && S::Sound_VolumeMaster.get(Prefs))
    SavedMasterVolume = SndG->GetMasterVolume();

  LogMsg(" TCore.PostCreate: MdlMgr");
  MdlMgr = std::make_unique<TModelManager>();
  LogMsg(" TCore.PostCreate: AppLogic");
  AppLogic = makeModule(Modules().makeAppLogic, "AppLogic", *MdlMgr);

  appExitModel_ = new TCommandModel([this] { AppExit(); });
  MdlMgr->Register(QStringLiteral("App.Exit"), appExitModel_);

  LogMsg(" TCore.PostCreate: Misc");
  // The application's exception handler is the program's application class (notify).
  QGuiApplication::setApplicationDisplayName(VerInfo->Expand(QStringLiteral("{P} {MAJ}.{MIN}{RI}")));
  Executor = makeModule(Modules().makeExecutor, "CommandExecutor");

  if (CmdParams->HasSwitch(QStringLiteral("/SKIN"))) {
    const QString skin = CmdParams->GetValue(QStringLiteral("/SKIN"));
    S::FrontEnd_Skin.set(Prefs, skin);
    if (skin.compare(S::Zarar_Skin_SkinV.get(Prefs), Qt::CaseInsensitive) != 0)
      S::Zarar_Skin_SkinV.set(Prefs, skin);
  }

  StartRecentPathsLoading();

  LogMsg(" TCore.PostCreate: TCommandCenter");
  Center = makeModule(Modules().makeCommandCenter, "CommandCenter");
  LogMsg("-TCore.PostCreate");
}

namespace {
constexpr qint64 kMaxRecentPathsBytes = 1 << 20;
}  // namespace

void TCore::StartRecentPathsLoading() {
  const QString path = GetDataDir() + QStringLiteral("LP.txt");
  recentPathsLoading_ = QtConcurrent::run(qx::platform::LongJobPool(), [this, path]() {
    QStringList list;
    // The list is short (the open windows read 1 MiB of it at most): a larger file, one that is
    // no regular file or one that does not answer (the exit's save waits for this read) is not
    // read and so never written over.
    const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, kMaxRecentPathsBytes, qx::platform::kDataFileWaitMs);
    if (read.answer == qx::platform::FileAnswer::Answered && !read.exists) {
      qx::platform::createPrivateFile(path);
      return list;
    }
    if (read.ok()) list = qx::platform::readTextLines(read.bytes);
    else recentPathsRefused_ = true;
    return list;
  });
}

// ---------------------------------------------------------------------------------------------
// ShowGUI / ReloadSkin

bool TCore::SkinExists(const QString &name) const {
  if (name.contains(QLatin1Char('<'))) return true;  // a built-in skin
  if (name.isEmpty()) return false;
  // A full path (a skin tried out from the editor) names the skin wherever it lies.
  // Looked at on a media-read thread within the window's wait: one that does not answer is not taken.
  if (name.contains(QLatin1Char('/')))
    return QFileInfo(name).isAbsolute() && qx::platform::UserFileExists(name) == std::optional<bool>(true);
  const QString skins = qx::platform::programDir() + QStringLiteral("/Skins");
  // A package or folder skin by its name, or a legacy colour skin by its picture's ("<name>.bmp").
  return QFileInfo::exists(skins + QLatin1Char('/') + name) ||
         !qx::platform::findFileNoCase(skins, name).isEmpty() ||
         !qx::platform::findFileNoCase(skins, name + QStringLiteral(".bmp")).isEmpty();
}

void TCore::LoadSkinNamed(const QString &name) {
  skinTriedAtStart_.clear();
  if (!Skin) Skin = makeModule(Modules().makeSkin, "Skin");
  if (Skin) Skin->LoadSkin(name);
}

bool TCore::SettingsSkinOrBuiltin(QString *name) {
  *name = S::FrontEnd_Skin.get(Prefs);
  CurrentSkinName = *name;
  LogMsgW(QStringLiteral("Skin=<") + *name + QLatin1Char('>'));
  if (SkinExists(*name)) return true;
  const QString path = name->contains(QLatin1Char('/'))
                           ? *name
                           : qx::platform::programDir() + QStringLiteral("/Skins/") + *name;
  LogMsgW(QStringLiteral(" Skin - \"") + qx::platform::programDir() + QStringLiteral("/Skins/") + *name +
          QStringLiteral("\" does not exists"));
  LoadSkinNamed(QStringLiteral("-"));
  if (QWidget *window = frMain ? frMain->Widget() : nullptr) {
    window->show();
    window->repaint();
  }
  // The built-in skin stands in; the user is told which skin is missing.
  if (!name->isEmpty()) Alert(CantOpenText(path), false, 2);
  return false;
}

void TCore::ShowGUI() {
  LogMsg("+TCore.ShowGUI");
  QString name;
  if (Prefs && SettingsSkinOrBuiltin(&name)) {
    LoadSkinNamed(name);
    if (QWidget *window = frMain ? frMain->Widget() : nullptr) {
      window->show();
      window->repaint();
    }
    if (frMain) frMain->PoseWindow(false);
  }
  skinTriedAtStart_ = name;
  // A data folder that is not the user's alone is not written to; the user is told why.
  const QString refused = qx::platform::writesRefusedFor(GetDataDir());
  const QString lost = qx::platform::UserFileAnswerText(qx::platform::FileAnswer::NotAnswering);
  if (refused.endsWith(QLatin1Char(' ') + lost))
    Alert(Translate("Core.DataDirNotAnswering").replace(QStringLiteral("%s"), refused.chopped(lost.size() + 1)), true, 0);
  else if (!refused.isEmpty())
    Alert(Translate("Core.DataDirNotPrivate").replace(QStringLiteral("%s"), refused), true, 0);
  // Settings that could not be read were replaced by the defaults: the old file is kept, or why
  // not is said.
  QString kept;
  const QString unreadable = TakeUnreadablePrefsFile(&kept);
  if (!unreadable.isEmpty()) Alert(CantOpenText(unreadable) + QLatin1Char('\n') + kept, true, 0);
  // The single-copy lock could not be used: the start went on without waiting, and says why.
  if (Proxy && !Proxy->LockProblem().isEmpty())
    Alert(Translate("Core.HandoffLockUnusable").replace(QStringLiteral("%s"), Proxy->LockProblem()), true, 0);
  // The copy that holds the channel does not answer: this one runs on its own, and says why.
  if (Proxy && Proxy->HolderSilent()) Alert(Translate("Core.HandoffCopySilent"), true, 0);
  LogMsg("-TCore.ShowGUI");
}

void TCore::ReloadSkin() {
  LogMsg("+TCore.ReloadSkin");
  QString name;
  if (Prefs && SettingsSkinOrBuiltin(&name)) {
    const int width = frMain ? frMain->PlayListPanelWidth() : 0;
    LoadSkinNamed(name);
    if (frMain) frMain->SetPlayListPanelWidth(width);
    if (Skin) Skin->LoadCover(QString());
    if (frMain) frMain->RepaintAll();
  }
  LogMsg("-TCore.ReloadSkin");
}

// ---------------------------------------------------------------------------------------------
// LoadModules

void TCore::RestorePlaylistBackup() {
  // The backup replaces the kept playlist; it is removed only when the copy verifiably holds
  // its bytes, so a failed copy never loses the backup.
  try {
    const QString dir = GetDataDir();
    const QString bak = dir + QStringLiteral("QX.qxp.bak");
    // Read through the module for the user's files: a FIFO or device in its place (also behind a
    // link) is never opened, and one that does not answer is left for a later start.
    constexpr qint64 kMaxBackupBytes = qint64(256) << 20;
    const qx::platform::TUserFileRead in = qx::platform::ReadUserFile(bak, kMaxBackupBytes, qx::platform::kDataFileWaitMs);
    if (in.answer == qx::platform::FileAnswer::Answered && !in.exists) return;
    const QString qxp = dir + QStringLiteral("QX.qxp");
    bool copied = false;
    if (!in.ok()) LogMsgW(QStringLiteral("Core.LoadModules: the playlist's backup ") + bak + QLatin1Char(' ') + in.why);
    else if (qx::platform::writeFileAtomically(qxp, in.bytes))
      copied = qx::platform::ReadUserFile(qxp, kMaxBackupBytes, qx::platform::kDataFileWaitMs).bytes == in.bytes;
    if (copied) {
      LogMsg("Core.LoadModules: Playlist has been restored from backup");
      QFile::remove(bak);
    } else {
      LogMsg("Core.LoadModules: Unable to restore playlist from backup");
    }
  } catch (...) {
  }
}

// A kept playlist that cannot be read would be overwritten by the next save: its bytes are
// kept beside it as "QX.qxp.broken" first, and the user is told.
void TCore::KeepBrokenPlaylist(const QString &kept) {
  const QString copy = kept + QStringLiteral(".broken");
  // Moved aside, not copied: the file may be far too large to read (an older ".broken" goes).
  // Only a regular file is moved: anything else in its place is left where the user put it. The
  // look and the move run on a media-read thread within the window's wait; when the data folder
  // does not answer, the log says the file may not have been kept.
  enum class Kept { Missing, Saved, NotSaved };
  const std::optional<Kept> outcome = qx::platform::AskUserFile<Kept>([kept, copy] {
    const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(kept);
    if (!look.exists) return Kept::Missing;
    const bool saved = look.isFile && !QFileInfo(kept).isSymLink() &&
                       ::rename(QFile::encodeName(kept).constData(), QFile::encodeName(copy).constData()) == 0;
    return saved ? Kept::Saved : Kept::NotSaved;
  });
  if (outcome == Kept::Missing) return;
  const bool saved = outcome == Kept::Saved;
  if (saved) LogMsgW(QStringLiteral("Core.LoadModules: Unreadable playlist kept as ") + copy);
  else if (outcome) LogMsgW(QStringLiteral("Core.LoadModules: Unreadable playlist, unable to keep a copy"));
  else LogMsgW(QStringLiteral("Core.LoadModules: Unreadable playlist does not answer; it may not have been kept as ") + copy);
  Alert(CantOpenText(kept) + (saved ? QLatin1Char('\n') + copy : QString()), true, 0);
}

void TCore::LoadModules() {
  LogMsg("+Core.LoadModules");
  MediaSettings = makeModule(Modules().makeMediaSettings, "MediaSettings");
  if (MediaSettings) MediaSettings->Load();
  DShowHelper = makeModule(Modules().makePlaybackFacade, "PlaybackFacade");

  LogMsg("Core.LoadModules: Main.Initialize");
  if (frMain) frMain->Initialize();

  LogMsg("Core.LoadModules: GlobalKeys");
  if (S::Modules_GlobalKeys_enabled.get(Prefs))
    GlobalKeys = makeModule(Modules().makeGlobalKeys, "GlobalKeys");

  if (S::Core_HighPriority.get(Prefs) && setpriority(PRIO_PROCESS, 0, -5) != 0)
    LogMsg(" Core.LoadModules: Unable to raise the priority");

  LogMsg("Core.LoadModules: PlayList");
  PlaylistSeparator = S::Playlist_Separator.get(Prefs).left(255);
  PlayList = makeModule(Modules().makePlayList, "PlayList");
  TObjectModel *playlistModel = nullptr;
  if (PlayList) {
    playlistModel = new TObjectModel(PlayList->ModelObject());
    MdlMgr->Register(QStringLiteral("PlayList"), playlistModel);
    PlayList->SetChangeHandler([playlistModel] { playlistModel->Changed(); });
  }

  if (frMain) frMain->UpdateCaption(Translate("Caption.PlaylistLoading"));
  if (!CmdParams->HasSwitch(QStringLiteral("IgnorePlaylist"))) {
    RestorePlaylistBackup();
    StartupPlaylistLoaded = false;
    const QString kept = GetDataDir() + QStringLiteral("QX.qxp");
    if (PlayList && !PlayList->AddFromQXP(kept)) KeepBrokenPlaylist(kept);
    StartupPlaylistLoaded = true;
  }
  if (frMain) frMain->UpdateCaption(QString());
  StartupPlaylistLoaded = true;
  if (PlayList) {
    // A change is kept within a few seconds, not only when the run ends: a player that is
    // killed loses no more than the last moments. The first change starts the wait; those
    // that follow within it go with the same save.
    constexpr int kPlaylistSaveDelayMs = 3000;
    playlistSaveTimer_ = std::make_unique<QTimer>();
    playlistSaveTimer_->setSingleShot(true);
    playlistSaveTimer_->setInterval(kPlaylistSaveDelayMs);
    QObject::connect(playlistSaveTimer_.get(), &QTimer::timeout, [this] {
      if (!ModulesFreeing && !AppClosing && PlayList) SavePlayListNow(true);
    });
    PlayList->SetChangeHandler([playlistModel, timer = playlistSaveTimer_.get()] {
      playlistModel->Changed();
      if (!timer->isActive()) timer->start();
    });
  }

  if (DShowHelper) {
    DShowHelper->SetBCS(S::Video_BCS_B.orDefault(Prefs), S::Video_BCS_C.orDefault(Prefs),
                        S::Video_BCS_S.orDefault(Prefs));
  }

  LogMsg("Core.LoadModules: WinIRC");
  WinIRC = makeModule(Modules().makeRemoteControl, "WinIRC");
  if (WinIRC && S::Modules_WinLIRC_Enabled.get(Prefs)) {
    if (S::Modules_WinLIRC_AutoLoad.get(Prefs)) WinIRC->LaunchServer();
    WinIRC->SetEnabled(true);
    // The agent program beside the player, as the remote page's autostart entry names it.
    const QString agent = QStringLiteral("REZodiz");
    if (S::Modules_WinLIRC_Agent.get(Prefs) && SysHelper->FindProcess(agent) == 0)
      SysHelper->RunProgram(false, GetExeDir() + agent, QString(), 0);
  }

  LogMsg("Core.LoadModules: Models Linkage1");
  if (AppLogic) AppLogic->LinkModels();
  LogMsg("Core.LoadModules: Models Linkage2");

  if (S::Playlist_OpenState_Enabled.get(Prefs) &&
      !S::Playlist_OpenState_wasClosed.get(Prefs)) {
    if (frMain) frMain->ShowPlayList(true, true);
    MdlMgr->SetInt(QString::fromLatin1(Model::PlayList), 1);
  }

  switch (S::OnStart_Resize.get(Prefs)) {
    case 2:
      ExecuteCommand(Cmd::FullScreen);
      break;
    case 0:
      if (S::FrontEnd_ClosedInFL.get(Prefs)) {
        ExecuteCommand(Cmd::FullScreen);
        if (frMain) frMain->SetButtonDown(slotFullScreen, true);
        if (S::FrontEnd_ClosedInFL_WithOpenedPanels.get(Prefs)) ExecuteCommand(Cmd::MinimalMode);
      }
      break;
    default:
      break;
  }

  LogMsg("Core.LoadModules: InitAutoSave");
  if (frMain && frMain->Widget()) {
    const int plWidth = S::Playlist_InternalPlaylistWidth.get(Prefs);
    if (frMain->Widget()->width() >= plWidth + 200) frMain->SetPlayListPanelWidth(plWidth);
  }
  if (!S::FrontEnd_HideLogo.get(Prefs) && Skin) Skin->RefreshVideoPanel();
  if (S::Playlist_ShuffleOn.get(Prefs) && Center) Center->Execute(Cmd::Shuffle);

  if (frMain && (frMain->TrayMode() == 2 || frMain->TrayMode() == 3)) {
    LogMsg("Core.LoadModules: AddTrayIcon");
    // Tray icons are widgets of the GUI thread: added right after start-up instead of on a
    // worker thread.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
      if (frMain) frMain->AddTrayIcon();
    });
  }

  LogMsg("Core.LoadModules: LoadCover");
  if (S::FrontEnd_HideLogo.get(Prefs) && Skin) Skin->LoadCover(QStringLiteral("empty"));

  StartSharedIconsKeyJob();
  if (frMain) frMain->RegisterPowerNotifications();
  if (frMain) {
    frMain->UpdatePrevNextButtons();
    frMain->FocusWindow();
  }
  LogMsg("-Core.LoadModules");
}

void TCore::StartSharedIconsKeyJob() {
  const QString exe = GetExeName();
  const QString dir = GetExeDir();
  const QString iconPack =
      dir + QStringLiteral("Icons/") + S::FileTypes_IconsName.get(Prefs) + QStringLiteral(".icl");
  const QString contPack =
      dir + QStringLiteral("IconsContext/") + S::FileTypes_IconsContextName.get(Prefs);
  sharedIconsJob_ = QtConcurrent::run(qx::platform::LongJobPool(), [exe, iconPack, contPack] {
    auto &reg = qx::platform::RegistryStore::instance(qx::platform::RegistryStore::Root::CurrentUser);
    const QString key = QStringLiteral("SOFTWARE\\Classes\\ZID4_Shared");
    const qx::platform::RegistryStore::Batch batch(reg);
    if (!reg.keyExists(key)) reg.createKey(key);
    reg.writeString(key, QString(), exe);
    reg.writeString(key, QStringLiteral("IconPack"), iconPack);
    reg.writeString(key, QStringLiteral("IconContPack"), contPack);
  });
}

// ---------------------------------------------------------------------------------------------
// Command line (the hand-off to a running copy comes with the single-instance channel)

void TCore::ProcessCmdLine(const QStringList &arguments) {
  LogMsg("+TCore.ProcessCmdLine");
  const QString skinTriedAtStart = std::exchange(skinTriedAtStart_, QString());
  TCmdParams params;
  params.ParseArgs(arguments.isEmpty() ? QStringList{programPath_} : arguments);
  const bool add = params.HasSwitch(QStringLiteral("/ADD"));

  const QString skinValue = params.GetValue(QStringLiteral("/SKIN"));
  if (!skinValue.isEmpty()) {
    // The skin named by the value's last path part, from the skins folder.
    // A full path to an existing skin (the editor's test run) is taken as it is.
    QString name = skinValue;
    if (!QFileInfo(name).isAbsolute() || qx::platform::UserFileExists(name) != std::optional<bool>(true)) {
      const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
      if (cut >= 0) name = name.mid(cut + 1);
    }
    LogMsgW(QStringLiteral(" External skin detected: ") + name);
    if (name == skinTriedAtStart) LogMsgW(QStringLiteral(" Skin already tried at start: ") + name);
    else LoadSkinNamed(name);
    LogMsg("-TCore.ProcessCmdLine");
    return;
  }

  QStringList missing;
  const QStringList files = params.FileArguments(&missing);
  CmdLineDone = true;
  LastCmdLine = arguments;
  for (const QString &m : missing)
    LogMsgW((qx::platform::nameLostInDecoding(m) ? QStringLiteral(" Name not valid UTF-8, cannot be opened: ")
                                                 : QStringLiteral(" File not found: ")) + m);
  if (!missing.isEmpty()) ShowOSD(CantOpenFileText(missing.last()), 0, 0);
  if (files.isEmpty()) {
    LogMsg("No params");
    if (frMain && frMain->IsMinimized()) frMain->RestoreWindow();
    if (SysHelper && frMain) SysHelper->ForceForeground(frMain->Widget());
    LogMsg("-TCore.ProcessCmdLine");
    return;
  }
  const QString name = files.first();  // playback starts with the first
  for (const QString &f : files) LogMsgW(QStringLiteral(" File: ") + f);
  if (Prefs && !name.contains(QStringLiteral("://"))) {
    QString folder = qx::platform::LookAtPath(name).isDir ? QFileInfo(name).absoluteFilePath() : QFileInfo(name).absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    S::FrontEnd_MediaDir.set(Prefs, folder);
  }
  const int replacing = Prefs ? S::Playlist_AddReplacing.get(Prefs) : 1;
  if (!add && replacing > 0 && PlayList) PlayList->Clear();
  // What plays once the first entry is known: the entry of the first name when it is listed,
  // else the first added one. The lookup runs once (a folder's is one pass over the list).
  const auto play = [this, add, replacing, name](int first) {
    if (add) return;
    if (replacing != 0) {
      if (frMain) frMain->PlayAtNextTick();
      return;
    }
    int index = first;
    if (PlayList) {
      const int listed = PlayList->IndexOfPath(name);
      if (listed >= 0) index = listed;
    }
    if (CmdLinePlay && index >= 0) CmdLinePlay(index, name);
  };
  // Playing needs the renderer library: while it still loads ahead, the list is taken and the
  // first entry plays once the library is there.
  const auto playOnceLoaded = [play](int first) {
    if (Modules().whenRendererPreloadEnds) Modules().whenRendererPreloadEnds([play, first] { play(first); });
    else play(first);
  };
  if (CmdLineAdd) CmdLineAdd(files, playOnceLoaded);
  else playOnceLoaded(-1);
  if (CmdLineIsVideo && CmdLineIsVideo(name) && frMain) frMain->RestoreWindow();
  if (SysHelper && frMain) SysHelper->ForceForeground(frMain->Widget());
  LogMsg("-TCore.ProcessCmdLine");
}

void TCore::DeactivateProxy() {
  if (!Proxy) return;
  Proxy->SetEnding();
  Proxy->SetActive(false);
  Proxy->PassOnLeftParams();
}

void TCore::HideGUI() {
  if (frMain && frMain->Widget()) frMain->Widget()->hide();
}

// ---------------------------------------------------------------------------------------------
// AppExit / TimerTick

void TCore::AppExit() {
  TExitSaves::LimitSaves();
  if (PlayList) PlayList->PrepareToClose();
  if (frMain) frMain->UpdatePlayHistoryOnExit();
  if (Prefs && S::Playlist_EraseOnExit.get(Prefs) && PlayList) PlayList->Clear();
  postQuit();
}

void TCore::TimerTick() {
  PlayParams();
  Notifier.Notify();
}

void TCore::PlayParams() {
  // A file to play abandons the open under way at once, as a step through the list does, and
  // acts once that open has returned; one to add waits for the open to end.
  if (Proxy)
    PlayParam(*Proxy, LastParamTime, [this](const QStringList &args) { ProcessCmdLine(args); },
              [this] {
                if (DShowHelper) DShowHelper->AbandonOpen();
              });
}

// ---------------------------------------------------------------------------------------------
// FreeModules

void TCore::StoreStateOnExit() {
  if (DShowHelper) {
    S::Video_BCS_B.set(Prefs, DShowHelper->Brightness());
    S::Video_BCS_C.set(Prefs, DShowHelper->Contrast());
    S::Video_BCS_S.set(Prefs, DShowHelper->Saturation());
  }
  if (frMain) {
    // A program ended in full screen keeps the window's width, not the full-screen one.
    S::Playlist_InternalPlaylistWidth.set(Prefs, frMain->WindowedPlayListPanelWidth());
    S::Playlist_OpenState_wasClosed.set(Prefs,
                   !frMain->PlayListPanelVisible() && !frMain->PlayListHiddenWithPanels());
    S::Playlist_Repeat.set(Prefs, frMain->ButtonDown(slotRepeat));
    S::Playlist_ShowBookmarks.set(Prefs, frMain->ButtonDown(slotBookmarks));
  }
  if (PlayList) {
    S::Playlist_ShuffleOn.set(Prefs, PlayList->ShuffleOn());
    S::Playlist_PlayPos.set(Prefs, PlayList->PlayingIndex());
  }
  S::Playlist_Separator.set(Prefs, PlaylistSeparator);
}

void TCore::FreeModules(bool processEnds) {
  LogMsg("+Core.FreeModules");
  if (processEnds) TExitSaves::LimitSaves();
  {
    // The exit's saves: the process's end (TExitSaves::EndExitAfterSaves) waits for them, and for
    // nothing after them.
    TExitSaves::TScope saving;
    freeModulesSaving(processEnds);
  }
  LogMsg("Core.Destroy: SndG.Free");
  SndG.reset();
  LogMsg("Core.Destroy: ModMgr.Free");

  LogMsg("Core.Destroy: Renderer out!");
  DShowHelper.reset();
  MediaSettings.reset();
  LogMsg("-Core.FreeModules");
}

void TCore::freeModulesSaving(bool processEnds) {
  storingOnExit_ = true;
  if (frMain && Prefs) S::Zarar_PL_ShowPlExt.set(Prefs, frMain->ShowPlExt());
  if (frMain) frMain->StopWorkerThreads();

  ModulesFreeing = true;
  AppClosing = true;
  const bool mediaLoaded = frMain && !frMain->CurrentFileName().isEmpty();

  SaveRecentPaths();

  if (Prefs && frMain) {
    S::FrontEnd_ClosedInFL.set(Prefs, frMain->ButtonDown(slotFullScreen));
    S::FrontEnd_ClosedInFL_WithOpenedPanels.set(Prefs, frMain->ControlPanelVisible());
  }
  if (Prefs && !S::Scheduler_SaveState.get(Prefs)) {
    S::Scheduler_PowerOff_Enabled.set(Prefs, false);
    S::Scheduler_Alarma_Enabled.set(Prefs, false);
    S::Scheduler_PowerOff_OnFileEnd.set(Prefs, false);
    S::Playlist_OnPlayListEnd.set(Prefs, -1);
  }
  if (Prefs && SndG && S::Sound_VolumeMaster.get(Prefs)) {
    if (S::Sound_VolumeMaster_UseSystemVol.get(Prefs))
      SndG->SetMasterVolume((frMain ? frMain->VolumeBarPosition() : 0) / 100.0);
    else if (SavedMasterVolume >= 0)
      SndG->SetMasterVolume(SavedMasterVolume);
  }
  if (GlobalKeys) {
    LogMsg("Core.FreeModules: GlobalKeys");
    GlobalKeys.reset();
  }
  LogMsg("Core.FreeModules: Dispose CPU watcher");
  if (frMain) frMain->StopCpuWatcher();

  LogMsg("Core.FreeModules: Player.Stop");
  if (DShowHelper) DShowHelper->Stop();
  try {
    QString error;
    if (MediaSettings && !MediaSettings->Save(&error)) SaveFailed(MediaSettings->FileName(), error);
  } catch (...) {
    LogMsg("Core.FreeModules: Unable to save MediaSets/Cache");
  }
  try {
    if (PlayList) PlayList->Stop();
  } catch (...) {
    LogMsg("Core.FreeModules: Unable to StopPlayer");
  }

  LogMsg("Core.FreeModules: Save some settings...");
  if (Prefs) {
    try {
      StoreStateOnExit();
    } catch (...) {
      LogMsg("Core.FreeModules: Unable to save settings");
    }
  }

  delete Timer;
  Timer = nullptr;
  setpriority(PRIO_PROCESS, 0, 0);

  LogMsg("Core.FreeModules: Main.Finalize");
  if (frMain) frMain->Finalize();
  if (AppLogic) AppLogic->UnlinkModels();

  if (playlistSaveTimer_) playlistSaveTimer_->stop();
  try {
    if (!mediaLoaded) {
      LogMsg("Core.FreeModules: PlayList.Save");
      SavePlayListNow();
    }
    if (PlayList) {
      PlayList->SetChangeHandler({});
      MdlMgr->Unregister(QStringLiteral("PlayList"));
      PlayList.reset();
    }
  } catch (...) {
    LogMsg("Core.FreeModules: Unable to save/free playlist");
  }

  if (WinIRC) {
    WinIRC->SetEnabled(false);
    if (Prefs && S::Modules_WinLIRC_AutoStop.get(Prefs)) WinIRC->StopServer();
    LogMsg("Core.FreeModules:WinIRC.Free");
    WinIRC.reset();
  }

  LogMsg("Core.Destroy:Center.FreeNIL");
  Center.reset();
  LogMsg("Core.Destroy: Prefs.Free");
  SavePrefs(true);
  // What the settings store could not save yet (its lock held by another process).
  qx::platform::RegistryStore::flushAtExit();
  // A restart asked for starts before the process's end can come (see EndExitAfterSaves).
  if (processEnds) startRestart();

  // The files that could not be saved on the way out, told together; the window is gone.
  storingOnExit_ = false;
  // A save given up at the exit's limit was logged; no box holds the exit past it.
  if (!saveFailuresPending_.isEmpty() && qx::platform::WriteWaitLeft(-1) == 0) {
    LogMsgW(QStringLiteral("!Core.FreeModules: the exit's time is up, not shown: ") +
            saveFailuresPending_.join(QStringLiteral(" | ")));
    saveFailuresPending_.clear();
  }
  if (!saveFailuresPending_.isEmpty()) {
    qx::platform::dialogs().message(nullptr, saveFailuresPending_.join(QStringLiteral("\n\n")),
                                    QStringLiteral("Velvane"), qx::platform::DialogIcon::Warning,
                                    {qx::platform::DialogButton::Ok}, qx::platform::DialogButton::Ok);
    saveFailuresPending_.clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Destroy

void TCore::Destroy(bool endProcess) {
  LogMsg("+Core.Destroy");
  Notifier = TBlindNotifier();
  if (MdlMgr && appExitModel_) {
    MdlMgr->Unregister(QStringLiteral("App.Exit"));
    appExitModel_ = nullptr;
  }
  LangMgr.reset();
  AppLogic.reset();
  MdlMgr.reset();
  Executor.reset();
  Skin.reset();
  if (sharedIconsJob_.isValid()) sharedIconsJob_.waitForFinished();
  if (recentPathsLoading_.isValid()) recentPathsLoading_.waitForFinished();
  // What the settings store could not save yet (its lock held by another process).
  qx::platform::RegistryStore::flushAtExit();
  VerInfo.reset();
  CmdParams.reset();
  FontHelper.reset();
  SysHelper.reset();
  LogMsg("-Core.Destroy");

  startRestart();
  if (!endProcess) return;
  // The lines logged so far reach the file first (the log's writer has them), as long as the
  // exit's time allows.
  FlushSessionLog();
  std::_Exit(ExitCode());
}

void TCore::startRestart() {
  if (!RestartOnExit || std::exchange(restartStarted_, true)) return;
  // The new copy waits for this process's end, which frees the channel and the session log.
  QProcess restart;
  restart.setProgram(programPath_);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (const QByteArray me = ProcessIdentity(QCoreApplication::applicationPid()); !me.isEmpty())
    env.insert(QLatin1String(kRestartOfVariable), QString::fromLatin1(me));
  restart.setProcessEnvironment(env);
  if (!restart.startDetached())
    LogMsgW(QStringLiteral("!Core.Destroy: unable to restart ") + programPath_);
}
