// The services the core object gives to every subsystem: alerts, on-screen texts, command
// execution, the data folder, the kept playlist, title macros, the volume bar, the
// recent-folder list and the exception handler.
#include "core/Core.h"

#include "core/LocalTime.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "platform/Dialogs.h"
#include "platform/AddressPasswords.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace S = qx::settings;

void TCore::Alert(const QString &given, bool forceWindow, int extraSeconds) {
  const QString text = qx::platform::withoutPasswords(given);
  LogMsgW(QStringLiteral("Core.Alert(") + text + QLatin1Char(')'));
  // Alerts go to the display when the settings say so and a display exists; without one the
  // message still reaches the user in a window.
  if (Prefs && S::OSD_Info_AlertMsg.get(Prefs) && !forceWindow && OSDManager) {
    ShowOSD(text, extraSeconds, 0);
    return;
  }
  QApplication::beep();
  if (frMain) {
    // The main window's alert keeps itself above a stay-on-top main window.
    frMain->ShowAlert(text);
    return;
  }
  // No main window yet: the message still reaches the user.
  qx::platform::dialogs().message(nullptr, text, QStringLiteral("Velvane message"),
                                  qx::platform::DialogIcon::Information,
                                  {qx::platform::DialogButton::Ok}, qx::platform::DialogButton::Ok);
}

void TCore::ShowOSD(const QString &text, int extraSeconds, int sizeDelta) {
  if (OSDManager) OSDManager->ShowOSDText(text, extraSeconds, sizeDelta);
}

bool TCore::ExecuteCommand(int id) {
  if (id == -1) return false;
  if (!Executor) {
    LogMsgW(QStringLiteral(" ExecuteCommand(%1): no command executor").arg(id));
    return false;
  }
  return Executor->Execute(id);
}

QString TCore::ResolveDataDir(const DataDirInputs &in) {
  const QString programDir = QDir::cleanPath(in.programDir);
  const QString userDir = QDir::cleanPath(in.userDataRoot);
  const QString marker = programDir + QStringLiteral("/QX.portable");
  // The user's data folder may be on a share that went away: it is asked through the module for
  // the user's files, within the wait of a data file; one that does not answer is marked so, and
  // nothing waits for it again this session (ShowGUI tells the user).
  bool userDirAnswers = true;
  const auto userDirLost = [&] {
    if (!userDirAnswers) return;
    userDirAnswers = false;
    qx::platform::MarkFolderNotAnswering(userDir);
    qx::platform::refuseWritesIn(userDir, qx::platform::UserFileAnswerText(qx::platform::FileAnswer::NotAnswering));
    LogMsgW(QStringLiteral("!Core: the data folder ") + userDir + QStringLiteral(" does not answer: nothing is read or written there"));
  };
  const auto userMarker = [&] {
    const std::optional<bool> there =
        qx::platform::UserFileExists(userDir + QStringLiteral("/QX.portable"), qx::platform::kDataFileWaitMs);
    if (!there) userDirLost();
    return there.value_or(false);
  };
  QString result = programDir;
  bool portable = false;
  if (in.useChoice) {
    portable = in.portableChoice;
    if (!in.portableChoice && QFileInfo::exists(marker) && !QFile::remove(marker)) portable = true;
  }
  if (in.hasPrefs && portable) {
    portable = in.prefsPortable;
  } else {
    portable = QFileInfo::exists(marker) || userMarker();
  }
  if (!(portable && in.isAdmin)) {
    result = userDir;
    if (QFileInfo::exists(marker) && !in.isAdmin) {
      const bool writable = in.probeWritable ? in.probeWritable(programDir) : false;
      if (writable) result = programDir;
    }
  }
  // The user's own data folder holds lists, history and positions: private to the user. One
  // that others can write, that is another user's, or that others could swap for a link (from
  // a folder above it they can write) is not written at all: what they put or link there
  // would receive our files (ShowGUI tells the user). The program's folder of a
  // portable copy keeps its permissions.
  if (result == userDir && userDirAnswers && qx::platform::writesRefusedFor(result).isEmpty()) {
    const std::optional<QString> foreign = qx::platform::AskUserFile<QString>(
        [result] { return qx::platform::makePrivateFolder(result) ? QString() : qx::platform::foreignFolderReason(result); },
        qx::platform::kDataFileWaitMs);
    if (!foreign) {
      userDirLost();
    } else if (!foreign->isEmpty()) {
      qx::platform::refuseWritesIn(result, *foreign);
      LogMsgW(QStringLiteral("!Core: the data folder ") + result + QLatin1Char(' ') + *foreign + QStringLiteral(": nothing is written there"));
    }
  } else if (result != userDir) {
    QDir().mkpath(result);
  }
  return result + QLatin1Char('/');
}

QString TCore::GetDataDir(bool useChoice, bool portableChoice) {
  DataDirInputs in;
  in.programDir = qx::platform::programDir();
  in.userDataRoot = qx::platform::userDataRoot();
  in.useChoice = useChoice;
  in.portableChoice = portableChoice;
  in.hasPrefs = Prefs && Prefs->IsUsable();
  in.prefsPortable = in.hasPrefs && S::App_Portable.get(Prefs);
  in.isAdmin = SysHelper ? SysHelper->IsAdmin() : qx::platform::isAdministrator();
  const auto same = [&in](const DataDirSeen &seen) {
    return seen.hasPrefs == in.hasPrefs && seen.prefsPortable == in.prefsPortable && seen.isAdmin == in.isAdmin;
  };
  // A choice asked for (the portable switch) may move the folder: found again after it.
  if (useChoice) dataDirSeen_.reset();
  else if (dataDirSeen_ && same(*dataDirSeen_)) return dataDirSeen_->dir;
  in.probeWritable = [](const QString &folder) {
    QFile probe(folder + QStringLiteral("/QX.temp"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    probe.close();
    probe.remove();
    return true;
  };
  const QString dir = ResolveDataDir(in);
  if (!useChoice) dataDirSeen_ = DataDirSeen{in.hasPrefs, in.prefsPortable, in.isAdmin, dir};
  return dir;
}

void TCore::SavePlayList() {
  if (!Prefs || !PlayList) return;
  if (!playlistSaveTimer_ || ModulesFreeing || AppClosing || storingOnExit_) {
    SavePlayListNow();
    return;
  }
  // Every stop of playback comes here: the whole list is written by the delayed save instead,
  // once for any number of stops and changes within its few seconds.
  LogMsg(" Kept playlist left to the delayed save");
  S::Last_PlayListIdx.set(Prefs, PlayList->PlayingIndex());
  S::Last_PathFileName.set(Prefs, PlayList->PlayingPath());
  if (!playlistSaveTimer_->isActive()) playlistSaveTimer_->start();
}

void TCore::SavePlayListNow(bool inBackground) {
  if (!Prefs || !PlayList) return;
  LogMsg("+TCore.SavePlayList");
  // A run that did not read the kept playlist does not write over it either.
  if (CmdParams && CmdParams->HasSwitch(QStringLiteral("IgnorePlaylist")))
    LogMsg(" Kept playlist left as it was: started with IgnorePlaylist");
  else if (inBackground) {
    const QString path = GetDataDir() + QStringLiteral("QX.qxp");
    PlayList->SaveToQXPInBackground(path, [this, path](bool ok, const QString &error) {
      if (!ok && !ModulesFreeing) SaveFailed(path, error);
    });
  } else {
    const QString path = GetDataDir() + QStringLiteral("QX.qxp");
    QString error;
    if (!PlayList->SaveToQXP(path, &error)) SaveFailed(path, error);
  }
  S::Last_PlayListIdx.set(Prefs, PlayList->PlayingIndex());
  S::Last_PathFileName.set(Prefs, PlayList->PlayingPath());
  LogMsg("-TCore.SavePlayList");
}

QString TCore::ExpandTitleTagsWith(const QString &templ, const TitleTagInputs &in) {
  static const QString kZero = QStringLiteral("0:00:00");
  static const QString kTimeTemplate = QStringLiteral("{H}:{M}:{S}");
  QString result = templ;
  if (result.contains(QLatin1String("{TIME}"))) {
    // "HH:MM", the separator a blank in odd seconds; made by hand, as the idle clock's turn
    // asks for it once a second.
    const int h = std::max(0, in.now.hour()), m = std::max(0, in.now.minute());
    const QChar text[] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QChar(in.now.second() % 2 == 0 ? u':' : u' '),
                          QChar(u'0' + m / 10), QChar(u'0' + m % 10)};
    result.replace(QLatin1String("{TIME}"), QString(text, 5));
  }
  const bool sameSkin = in.currentSkinName.compare(in.videoSkinName, Qt::CaseInsensitive) == 0;
  std::int64_t pos = in.position, dur = in.duration;
  if (pos > dur) pos = dur;
  if (result.contains(QLatin1String("{POS}"))) {
    QString text = kZero;
    if (in.hasPlayer) {
      if (in.reversePlayTime) {
        const qsizetype blank = result.indexOf(QLatin1Char(' '));
        if (blank >= 0) result.remove(blank, 1);
        text = QLatin1Char('<') + TSystemHelper::FormatTime(kTimeTemplate, true, dur - pos);
      } else {
        text = TSystemHelper::FormatTime(kTimeTemplate, true, pos);
        if (in.removeZerosOfTime && text.startsWith(QLatin1Char('0')))
          text = sameSkin ? QLatin1Char(' ') + text.mid(2) + QLatin1Char(' ')
                          : text.mid(2) + QLatin1Char(' ');
      }
    }
    result.replace(QLatin1String("{POS}"), text);
  }
  if (result.contains(QLatin1String("{DUR}"))) {
    QString text = kZero;
    if (in.hasPlayer) text = TSystemHelper::FormatTime(kTimeTemplate, true, dur);
    if (in.removeZerosOfTime && text.startsWith(QLatin1Char('0')) && sameSkin) {
      result.prepend(QLatin1Char(' '));
      text = QLatin1Char(' ') + text.mid(2);
    }
    if (in.removeZerosOfTime) text += QString(16, QLatin1Char(' '));
    result.replace(QLatin1String("{DUR}"), text);
  }
  if (result.contains(QLatin1String("{TITLE}")))
    result.replace(QLatin1String("{TITLE}"), in.hasMainWindow ? in.skinTitle : QStringLiteral("Velvane"));
  return result;
}

QString TCore::ExpandTitleTags(const QString &templ) const {
  // The clock is read only for a text that shows it.
  return ExpandTitleTagsAt(templ, templ.contains(QLatin1String("{TIME}")) ? QDateTime::currentMSecsSinceEpoch() : 0);
}

QString TCore::ExpandTitleTagsAt(const QString &templ, qint64 utcMs) const {
  TitleTagInputs in;
  // The zone is looked up once a minute. Skin texts are expanded on the GUI thread only. Not
  // thread_local: the player library is loaded with dlopen, so its first touch of thread-local
  // storage takes the loader's lock, and at start-up that waited for the renderer library's
  // load on its worker.
  if (templ.contains(QLatin1String("{TIME}"))) {
    static TLocalTime clock;
    in.now = clock.At(utcMs);
  }
  in.hasPlayer = DShowHelper != nullptr;
  // Position and duration are asked of the renderer only for a text that shows them: the
  // skin's texts are expanded at every core tick.
  if (DShowHelper && (templ.contains(QLatin1String("{POS}")) || templ.contains(QLatin1String("{DUR}")))) {
    in.position = DShowHelper->Position();
    in.duration = DShowHelper->Duration();
  }
  in.currentSkinName = CurrentSkinName;
  in.hasMainWindow = frMain != nullptr;
  if (frMain) {
    in.reversePlayTime = frMain->ReversePlayTime();
    in.removeZerosOfTime = frMain->RemoveZerosOfTime();
    in.videoSkinName = frMain->VideoSkinName();
    try {
      in.skinTitle = frMain->GetSkinTitle();
    } catch (...) {
      return QString();
    }
  }
  return ExpandTitleTagsWith(templ, in);
}

int TCore::GetVolume() const { return frMain ? frMain->VolumeBarPosition() : 0; }

void TCore::SetVolume(int value) {
  if (ModulesFreeing || AppClosing || !frMain) return;
  try {
    frMain->SetVolumeBarPosition(value);
  } catch (...) {
  }
}

QString TCore::GetVersionText() const {
  return VerInfo ? VerInfo->Expand(QStringLiteral("{MAJ}.{MIN}")) : QString();
}

QString TCore::GetExeName() const { return programPath_; }

QString TCore::GetExeDir() const { return qx::platform::programDir() + QLatin1Char('/'); }

qx::platform::WindowHandle TCore::GetAppHandle() const { return frMain ? frMain->Handle() : 0; }

void TCore::LogIfFailed(std::int32_t result, const QString &text) const {
  if (result < 0)
    LogMsgW(QStringLiteral("!E:%1 (%2)")
                .arg(static_cast<std::uint32_t>(result), 8, 16, QLatin1Char('0'))
                .arg(text));
}

void LogIfFailed(std::int32_t result, const QString &text) {
  if (Core) Core->LogIfFailed(result, text);
}

QStringList &TCore::RecentPaths() {
  if (!recentPathsReady_ && recentPathsLoading_.isValid()) {
    recentPaths_ = recentPathsLoading_.result();
    recentPathsReady_ = true;
  }
  return recentPaths_;
}

void TCore::SaveRecentPaths() {
  if (!recentPathsReady_ && !recentPathsLoading_.isValid()) return;
  RecentPaths();  // the load has ended
  if (recentPathsRefused_) {
    LogMsgW(QStringLiteral(" Recent folders not saved: LP.txt was too large or no file, left as it is"));
    return;
  }
  QStringList unique;
  QSet<QString> seen;
  for (const QString &p : RecentPaths())
    if (!seen.contains(p)) {
      seen.insert(p);
      unique << p;
    }
  QByteArray bytes;
  for (const QString &p : unique) bytes += p.toUtf8() + '\n';
  const QString path = GetDataDir() + QStringLiteral("LP.txt");
  QString error;
  if (!qx::platform::writeFileAtomically(path, bytes, &error)) SaveFailed(path, error);
}

int TCore::ExitCode() const {
  if (const int code = exitCode_) return code;
  std::lock_guard<std::mutex> lock(lostSavesMutex_);
  for (const QString &path : lostSaves_)
    if (!qx::platform::GivenUpSaveLanded(path)) return 1;
  return 0;
}

void TCore::SaveFailed(const QString &path, const QString &why) {
  LogMsgW(QStringLiteral("!Core.SaveFailed: ") + path + QStringLiteral(": ") + why);
  // What could not be saved is kept for the next start (the data folder's files): the exit is
  // still a good one. Lost data (a refused folder, nowhere to keep it) ends with code 1.
  if (storingOnExit_ && qx::platform::keptWriteOf(path).isEmpty()) {
    std::lock_guard<std::mutex> lock(lostSavesMutex_);
    if (!lostSaves_.contains(path)) lostSaves_ << path;
  }
  // A refused data folder was told once at start; its files are not told one by one.
  if (!qx::platform::writesRefusedFor(path).isEmpty()) return;
  if (saveFailuresTold_.contains(path)) return;
  saveFailuresTold_ << path;
  const QString text = CantSaveText(path) + QLatin1Char('\n') + why;
  if (storingOnExit_)
    saveFailuresPending_ << text;
  else
    Alert(text, false, 2);
}

void TCore::AppException(const QString &message) {
  SavePlayListNow();
  LogMsgW(QStringLiteral("!Exception: ") + message);
}
