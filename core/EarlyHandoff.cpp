#include "core/EarlyHandoff.h"

#include "core/CmdLineHandoff.h"
#include "core/CmdParams.h"
#include "core/DefaultPrefs.h"
#include "core/HandoffChannel.h"
#include "core/SettingsSchema.h"
#include "core/VersionInfo.h"
#include "core/XMLPrefs.h"
#include "platform/Paths.h"
#include "platform/UserFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace S = qx::settings;

namespace {

// The data folder as TCore::ResolveDataDir finds it before any settings are read, without
// its side effects (no folder made, no probe file written); nullopt when the user's data folder
// does not answer (a share that went away): the ordinary start then decides, within its bounds.
std::optional<QString> dataFolder(const TEarlyHandoffInputs &in) {
  const QString program = QDir::cleanPath(in.programDir);
  const QString user = QDir::cleanPath(in.userDataRoot);
  const bool marker = QFileInfo::exists(program + QStringLiteral("/QX.portable"));
  bool portable = marker;
  if (!portable) {
    const std::optional<bool> userMarker = qx::platform::UserFileExists(user + QStringLiteral("/QX.portable"));
    if (!userMarker) return std::nullopt;
    portable = *userMarker;
  }
  if (portable && in.isAdmin) return program;
  if (marker && !in.isAdmin && ::access(QFile::encodeName(program).constData(), W_OK) == 0) return program;
  return user;
}

// The program's folder from the process itself, as QCoreApplication would give it.
QString ownProgramDir() {
  const QByteArray env = qgetenv("QX_PROGRAM_DIR");
  if (!env.isEmpty()) return QDir::cleanPath(QString::fromUtf8(env));
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

std::optional<QString> EarlyHandoffClass(const TEarlyHandoffInputs &in) {
  if (in.args.isEmpty()) return std::nullopt;
  // Qt's own options ("-style", "-platform", ...) leave the argument list once the
  // application object is made; the ordinary start hands over the list without them.
  for (qsizetype i = 1; i < in.args.size(); ++i)
    if (in.args.at(i).startsWith(QLatin1Char('-'))) return std::nullopt;
  TCmdParams params;
  params.ParseArgs(in.args);
  if (params.HasSwitch(QStringLiteral("/INSTALL")) || params.HasSwitch(QStringLiteral("/UNINSTALL")))
    return std::nullopt;

  const std::optional<QString> found = dataFolder(in);
  if (!found) return std::nullopt;
  const QString folder = *found;
  // A settings-reset marker is consumed by the ordinary start, which then reads defaults.
  if (QFileInfo::exists(QDir(in.programDir).filePath(QStringLiteral("QX_xml_to_del.txt")))) return std::nullopt;
  if (qx::platform::UserFileExists(QDir(folder).filePath(QStringLiteral("QX_xml_to_del.txt"))).value_or(true))
    return std::nullopt;

  CXMLPrefs prefs;
  const QString file = QDir(folder).filePath(QLatin1String(kPrefsFileName));
  const std::optional<bool> settings = qx::platform::UserFileExists(file);
  if (!settings) return std::nullopt;
  if (*settings) {
    if (!prefs.LoadPrefsFromFile(file, QStringLiteral("APP"))) return std::nullopt;
    // Settings of another build are reset to the defaults by the ordinary start.
    if (prefs.GetRootAttribute(QStringLiteral("build")) != ProgramVersion().Expand(QStringLiteral("{B}")))
      return std::nullopt;
    if (!ShouldHandOff(&prefs, params)) return std::nullopt;
    return QStringLiteral("Velvane") + S::Zarar_N_QX.get(&prefs);
  }
  // No settings yet: the defaults allow one copy on the channel "Velvane".
  if (!ShouldHandOff(nullptr, params)) return std::nullopt;
  return QStringLiteral("Velvane");
}

TEarlyHandoff HandOffBeforeApplication(int argc, char **argv, qint64 *listener) {
  if (listener) *listener = 0;
  TEarlyHandoffInputs in;
  for (int i = 0; i < argc; ++i) in.args << QString::fromLocal8Bit(argv[i]);
  in.programDir = ownProgramDir();
  in.userDataRoot = qx::platform::userDataRoot();
  in.isAdmin = qx::platform::isAdministrator();
  const std::optional<QString> channel = EarlyHandoffClass(in);
  if (!channel) return TEarlyHandoff::NotDone;
  const QString text = BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(), in.args);
  if (quint32(text.toUtf8().size()) > kHandoffMaxPayload) return TEarlyHandoff::NotDone;
  switch (SendHandoffText(*channel, text, {}, listener)) {
    case THandoffSent::Answered:
      return TEarlyHandoff::HandedOver;
    case THandoffSent::Written:
      // The running copy has the text but did not answer: a start of this copy's own would
      // open the files a second time when it wakes.
      std::fprintf(stderr, "QX: the running copy took the command line but did not answer\n");
      return TEarlyHandoff::HandedOver;
    case THandoffSent::Silent:
      return TEarlyHandoff::CopySilent;
    case THandoffSent::NoListener:
    case THandoffSent::Closed:
      break;
  }
  return TEarlyHandoff::NotDone;
}
