#include "core/DefaultPrefs.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/VersionInfo.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <mutex>
#include <utility>

namespace S = qx::settings;

// Outside any namespace: registers the compiled-in default settings with the resource system.
static void initDefaultsResource() { Q_INIT_RESOURCE(defaults); }

namespace {

std::mutex g_askerMutex;
StartOptsAsker g_asker;

QString orDefault(const QString &value, QString (*fallback)()) {
  return value.isEmpty() ? fallback() : value;
}

// Far above any settings document the player writes (the reader's own bound).
constexpr qint64 kMaxKeptSettingsBytes = qint64(512) << 20;

// Keeps `file` as `file` + ".old" (replacing an older copy). An older copy is replaced only by
// a complete one: when `file` cannot be read or the copy cannot be written, it stays. Logged
// either way; false, with the reason in `why`, when no copy was made.
bool keepOldSettings(const QString &file, QString *why = nullptr) {
  if (file.isEmpty()) return false;
  // Read through the module for the user's files: a FIFO or device in its place (also behind a
  // link) is never opened, nor read without end, and a file that does not answer is left.
  const qx::platform::TUserFileRead old = qx::platform::ReadUserFile(file, kMaxKeptSettingsBytes, qx::platform::kDataFileWaitMs);
  if (old.answer == qx::platform::FileAnswer::Answered && !old.exists) return false;
  const QString backup = file + QLatin1String(kPrefsBackupSuffix);
  if (!old.ok()) {
    LogMsgW(QStringLiteral("!Unable to keep the old settings as ") + backup + QStringLiteral(": ") + file + QLatin1Char(' ') + old.why);
    if (why) *why = old.why;
    return false;
  }
  if (!qx::platform::writePrivateFileAtomically(backup, old.bytes)) {
    LogMsgW(QStringLiteral("!Unable to keep the old settings as ") + backup);
    if (why) *why = QStringLiteral("cannot be kept as ") + backup;
    return false;
  }
  LogMsgW(QStringLiteral(" Old settings kept as ") + backup);
  return true;
}

// Makes the data folder when it is missing, through the module for the user's files (it may be on a
// share that went away); not one where nothing is written (not the user's alone, not answering).
void makeDataFolder(const QString &folder) {
  if (!qx::platform::writesRefusedFor(folder).isEmpty()) return;
  if (!qx::platform::AskUserFile<bool>([folder] { return QDir().mkpath(folder); }, qx::platform::kDataFileWaitMs).value_or(false))
    LogMsgW(QStringLiteral("!Unable to create the data folder ") + folder);
}

bool folderWritable(const QString &dir) {
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) return false;
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("QX.temp.XXXXXX")));
  return probe.open();
}

// Default values name the user's home as "~/"; the settings hold real paths.
void expandHomePaths(pugi::xml_node node, const QString &home) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const QString v = QString::fromUtf8(a.value());
    if (v.startsWith(QLatin1String("~/"))) a.set_value((home + v.mid(1)).toUtf8().constData());
  }
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) expandHomePaths(c, home);
}

// The decoder and splitter flags that follow the internal/external choice (CVID stays).
const char *const kSplitterFlags[] = {"CDDA", "CDXA", "VTS", "FLIC", "D2V", "DTSAC3", "MATROSKA",
                                      "SHOUTCAST", "REALMEDIA", "AVI", "OGG", "MPEG", "MPA", "DSM",
                                      "MP4", "FLV", "FLAC", "WAVPACK", "MPAC"};
const char *const kVideoFlags[] = {"MPEG1", "MPEG2", "RV", "H264DXVA", "VC1DXVA", "MPEG2DXVA",
                                   "H264", "VC1", "FLV4", "VP62", "VP8", "XVID", "DIVX", "MSMPEG4",
                                   "WMV", "SVQ", "H263", "THEORA", "AMVV", "INDEO", "WMV3DXVA",
                                   "MJPEG", "CSCD", "TSCC", "QTRLE", "DV", "UTVD", "DIRAC",
                                   "LAGARITH", "APPLEPR"};
const char *const kAudioFlags[] = {"RA", "MPA", "DTS", "LPCM", "AC3", "AAC", "PS2AUD", "VORBIS",
                                   "FLAC", "NELLY", "AMR", "PCM", "ALAC", "QDM2", "ALS", "WV",
                                   "MPC", "APE", "DSP_TS", "WMAPRO", "WMALOSS", "WMA12"};

template <size_t N>
void setFlags(CXMLPrefs &prefs, const qx::settings::Family<bool> &flags, const char *const (&names)[N],
              bool on) {
  for (const char *n : names) flags.find(QLatin1String(n)).set(prefs, on);
}

const char *const kStartOptsKeys[] = {
    "StartOpts",        "StartOpts.Options",       "StartOpts.Later2",
    "StartOpts.Later1", "StartOpts.Default",       "StartOpts.Go",
    "StartOpts.Skin",   "StartOpts.Codecs.Internal", "StartOpts.Codecs.External",
    "StartOpts.Codecs", "StartOpts.Options.App",   "StartOpts.Options.System"};

}  // namespace

QByteArray DefaultPrefsDocument() {
  initDefaultsResource();
  QFile f(QString::fromLatin1(kDefaultPrefsResource));
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void SetStartOptsAsker(StartOptsAsker asker) {
  std::lock_guard<std::mutex> lock(g_askerMutex);
  g_asker = std::move(asker);
}

StartOptsAnswers AskStartOptions(const StartOptsQuestion &question) {
  if (qgetenv("QX_FIRST_START") == "default") {
    // The dialog's preselection: a portable marker beside the program keeps portable mode, so
    // answering with the defaults never deletes the user's marker.
    StartOptsAnswers answers;
    answers.portable = question.portable ||
                       (!question.programDir.isEmpty() &&
                        QFileInfo(QDir(question.programDir).filePath(QStringLiteral("QX.portable"))).exists() &&
                        QFileInfo(question.programDir).isWritable());
    return answers;
  }
  StartOptsAsker asker;
  {
    std::lock_guard<std::mutex> lock(g_askerMutex);
    asker = g_asker;
  }
  return asker ? asker(question) : StartOptsAnswers();
}

QString LanguageNameForLocale(int qlocaleLanguage) {
  switch (QLocale::Language(qlocaleLanguage)) {
    case QLocale::Chinese: return QStringLiteral("Chinese");
    case QLocale::German: return QStringLiteral("German");
    case QLocale::Spanish: return QStringLiteral("Spanish");
    case QLocale::French: return QStringLiteral("French");
    case QLocale::Korean: return QStringLiteral("Korean");
    case QLocale::Dutch: return QStringLiteral("Dutch");
    case QLocale::Polish: return QStringLiteral("Polish");
    case QLocale::Romanian: return QStringLiteral("Romanian");
    case QLocale::Russian: return QStringLiteral("Russian");
    case QLocale::Turkish: return QStringLiteral("Turkish");
    case QLocale::Ukrainian: return QStringLiteral("Ukrainian");
    case QLocale::Belarusian: return QStringLiteral("Belarusian");
    case QLocale::Lithuanian: return QStringLiteral("Lithuanian");
    default: return QStringLiteral("English");
  }
}

namespace {
QString g_unreadablePrefs, g_unreadableKept;
}  // namespace

QString TakeUnreadablePrefsFile(QString *kept) {
  QString file;
  std::swap(file, g_unreadablePrefs);
  if (kept) *kept = std::exchange(g_unreadableKept, QString());
  return file;
}

bool LoadPrefs(CXMLPrefs &prefs, const QString &dataDir, const PrefsHooks &hooks) {
  prefs.Clear();
  const QString folder = orDefault(dataDir, qx::platform::userDataRoot);
  makeDataFolder(folder);
  const QString file = QDir(folder).filePath(QLatin1String(kPrefsFileName));
  // A settings file that does not answer (a link to a share that stopped) is taken as unreadable;
  // in a data folder found not answering it is neither read nor kept (the start says so once).
  if (qx::platform::InFolderNotAnswering(file)) {
    LogMsgW(QStringLiteral(" Unable to Load Prefs: the data folder does not answer"));
  } else if (qx::platform::UserFileExists(file, qx::platform::kDataFileWaitMs).value_or(true)) {
    QString why;
    if (prefs.LoadPrefsFromFile(file, QStringLiteral("APP"), &why)) {
      if (SettingsMarkerConsumed) S::App_Portable.set(prefs, false);
      return true;
    }
    LogMsgW(QStringLiteral(" Unable to Load Prefs: Prefs.LoadPrefsFromFile failed (") + why + QLatin1Char(')'));
    QString notKept;
    g_unreadableKept = keepOldSettings(file, &notKept) ? file + QLatin1String(kPrefsBackupSuffix) : file + QLatin1Char(' ') + notKept;
    g_unreadablePrefs = file;
  } else {
    LogMsgW(QStringLiteral(" Unable to Load Prefs: File is not exists"));
  }
  PrefsHooks h = hooks;
  if (h.dataDir.isEmpty()) h.dataDir = folder;
  InitPrefs(prefs, h);
  return false;
}

bool UpgradePrefs(CXMLPrefs &prefs, const PrefsHooks &hooks) {
  LogMsg("+TCore.UpgradePrefs");
  const QString fileBuild = prefs.GetRootAttribute(QStringLiteral("build"));
  const QString appBuild = ProgramVersion().Expand(QStringLiteral("{B}"));
  bool reset = false;
  if (fileBuild != appBuild) {
    LogMsgW(QStringLiteral("= AppBuild: ") + appBuild + QStringLiteral(", PrefsBuild: ") + fileBuild);
    keepOldSettings(prefs.FileName());
    PrefsHooks h = hooks;
    if (h.dataDir.isEmpty() && !prefs.FileName().isEmpty())
      h.dataDir = QFileInfo(prefs.FileName()).absolutePath();
    InitPrefs(prefs, h);
    reset = true;
  } else {
    LogMsg(" Nothing to upgrade");
  }
  LogMsg("-TCore.UpgradePrefs");
  return reset;
}

void InitPrefs(CXMLPrefs &prefs, const PrefsHooks &hooks) {
  LogMsg("+TCore.InitPrefs");
  const QString programDir = orDefault(hooks.programDir, qx::platform::programDir);
  const QString dataDir = orDefault(hooks.dataDir, qx::platform::userDataRoot);

  // 1-2: the defaults, saved below without the program's stamps (they carry their own).
  prefs.Clear();
  QString why;
  if (!prefs.LoadFromData(DefaultPrefsDocument(), QStringLiteral("APP"), &why))
    LogMsgW(QStringLiteral("!The built-in default settings cannot be read: ") + why);
  prefs.SetNoStamp(true);
  prefs.WithDocument([](pugi::xml_node root) { expandHomePaths(root, QDir::homePath()); });

  // 3: character set of the screen's font.
  S::OSD_Info_Font_Charset.set(prefs, 1);
  S::Subtitles_View_Font_Charset.set(prefs, 1);

  // 4: language of the user's locale, when the program has it.
  QString language = LanguageNameForLocale(QLocale::system().language());
  if (qx::platform::findFileNoCase(programDir, QStringLiteral("Langs/") + language + QStringLiteral(".txt")).isEmpty())
    language = QStringLiteral("english");
  S::FrontEnd_Language.set(prefs, language);
  if (hooks.reloadLang) hooks.reloadLang(language);

  // 5: the first-start questions.
  StartOptsQuestion q;
  for (const char *key : kStartOptsKeys)
    q.texts << (hooks.translate ? hooks.translate(QLatin1String(key)) : QString::fromLatin1(key));
  q.portable = S::App_Portable.get(prefs);
  q.internalCodecs = S::Codecs_UseInternal.get(prefs);
  q.currentSkin = S::FrontEnd_Skin.get(prefs);
  q.programDir = programDir;
  const StartOptsAnswers a = AskStartOptions(q);

  // 6: portable mode.
  if (a.portable) {
    const QString marker = QDir(programDir).filePath(QStringLiteral("QX.portable"));
    if (!QFile::exists(marker)) {
      QFile f(marker);
      if (!f.open(QIODevice::WriteOnly)) LogMsgW(QStringLiteral(" Unable to create ") + marker);
    }
    S::App_Portable.set(prefs, true);
  }

  // 7: internal or external decoders.
  if (a.internalCodecs != S::Codecs_UseInternal.get(prefs)) {
    S::Codecs_UseInternal.set(prefs, a.internalCodecs);
    setFlags(prefs, S::Codecs_SplitterFlag, kSplitterFlags, a.internalCodecs);
    setFlags(prefs, S::Codecs_VideoFlag, kVideoFlags, a.internalCodecs);
    setFlags(prefs, S::Codecs_AudioFlag, kAudioFlags, a.internalCodecs);
  }

  // 9: the skin.
  S::FrontEnd_Skin.set(prefs, a.skinName);
  S::Zarar_Skin_SkinV.set(prefs, a.skinName);
  if (hooks.setCurrentSkin) hooks.setCurrentSkin(a.skinName);

  // 10, 12: screenshots go to the pictures folder.
  QString pictures = hooks.picturesDir;
  if (pictures.isEmpty()) pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath();
  const QString shots = QDir(pictures).filePath(QStringLiteral("Velvane"));
  // Made when the first screenshot is saved there, not now.
  S::App_ScreenShotDir.set(prefs, shots);

  // 11: the modern video renderer.
  S::Video_Renderer_Type.set(prefs, 4);

  // 13: save into the chosen data folder.
  const bool portable = S::App_Portable.get(prefs);
  QString folder;
  if (hooks.dataDirFor)
    folder = hooks.dataDirFor(portable);
  else
    folder = portable && folderWritable(programDir) ? programDir : dataDir;
  makeDataFolder(folder);
  if (!prefs.Save(QDir(folder).filePath(QLatin1String(kPrefsFileName)), &why))
    LogMsgW(QStringLiteral("!The default settings could not be saved; they are kept in memory only"));

  // 14.
  prefs.SetNoStamp(false);
  LogMsg("-TCore.InitPrefs");
}
