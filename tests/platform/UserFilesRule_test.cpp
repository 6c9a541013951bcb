// The rule that a file the user named or linked is touched through platform/UserFiles alone: the
// product's sources are read, and a file outside that module that stats, opens or reads a file
// (QFileInfo::exists/isFile/size, QFile::exists/open, ::open, ::stat, ::access, realpath, the
// regular-file readers of Files.h) fails the test unless it is listed below with its reason. A
// listed file that no longer does so fails it too, so the list stays true.
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Each file that touches files directly, with why that is not a user's file on the window's
// thread or on the exit's way.
const QMap<QString, QString> &allowed() {
  // Each key is a path relative to the source root with forward slashes, spelled exactly as the
  // walk below builds it, since the lookup is an exact match: a renamed or moved file needs its
  // key changed too, or it is reported both as unlisted and as stale. The test uses the keys
  // alone; the reasons are for whoever reads or extends the list.
  static const QMap<QString, QString> list = {
      // The module's own building blocks, called on its reading threads.
      {"platform/Files.cpp", "the module's building blocks (openRegularFile, readRegularFile) and the player's own writes"},
      {"platform/Files.h", "declares the module's building blocks"},
      {"platform/RegularFd.h", "the module's building block: the kind-first, non-blocking open"},
      {"platform/MediaReadPool.cpp", "the module's reading threads (the look at a path runs there)"},
      // The system's files and the program's own resources.
      {"core/HandoffChannel.cpp", "the system's process table (/proc/<pid>/stat)"},
      {"core/RemoteControl.cpp", "the system's process table (/proc) and the remote-control server's program"},
      {"core/SystemHelper.cpp", "the system's files (/proc) and a file's size, asked on the media-read threads (the list's information reads)"},
      {"core/SingleInstance.cpp", "the channel's socket and lock file in the user's runtime folder"},
      {"core/SessionLog.cpp", "the session log and its markers, looked at, opened (a regular file only) and written on the log's own writer thread, which the start waits for a bounded time and the exit not past its budget"},
      {"core/LanguageManager.cpp", "the language files beside the program"},
      {"core/XMLPrefs.cpp", "the compiled-in default settings (a resource)"},
      {"core/HiddenIni.cpp", "the hidden-settings table beside the program"},
      {"core/HiddenSettings.cpp", "the hidden-settings table beside the program"},
      {"core/NetAccess.cpp", "the system's and the web browsers' proxy settings"},
      {"core/EarlyHandoff.cpp", "the portable and reset markers beside the program, before the window exists"},
      {"core/CoreServices.cpp", "the portable marker beside the program and a probe file the player writes"},
      {"core/PortableSwitch.cpp", "the player's own data files moved between its data folders, on the options dialog's request"},
      {"core/DefaultPrefs.cpp", "the compiled-in defaults, the portable marker and the first-start probe the player writes"},
      {"mainwindow/FrmStartOpts.cpp", "the skins beside the program and the portable probe, in the first-start dialog"},
      {"mainwindow/MainFormTools.cpp", "the screenshot the player has just written, read back for the clipboard"},
      {"mainwindow/RamCopy.cpp", "the RAM copy's private folder and the copies the player makes in it; the media file is opened through UserFiles"},
      {"openwindows/Drives.cpp", "the system's mount table and block devices (/proc, /sys)"},
      {"openwindows/LargeChooser.cpp", "the system's block devices (/sys)"},
      {"options/AviSynthPage.cpp", "the script template beside the program"},
      {"options/FileTypesPage.cpp", "the icon packs beside the program"},
      {"options/InterfacePage.cpp", "the skins beside the program"},
      {"options/OptionsForm.cpp", "the icon pack beside the program"},
      {"options/RemotePage.cpp", "the remote-control server's program folder"},
      {"options/SystemPage.cpp", "the portable marker beside the program and the session log's markers"},
      {"options/SystemPageActions.cpp", "the settings template beside the program"},
      {"platform/DesktopIntegration.cpp", "the desktop's association files (mimeapps.list, .desktop files) of the user's configuration"},
      {"platform/Paths.cpp", "the user's runtime folder (the bus socket)"},
      {"platform/RegistryStore.cpp", "the settings store's lock and kept-changes files, written by the player; its files are read through UserFiles"},
      {"playback/AviSynthScript.cpp", "the script template beside the program"},
      {"playback/RendererPreload.cpp", "the renderer library beside the program"},
      {"playback/SoundGlobal.cpp", "the click sound beside the program"},
      {"playback/MediaSettings.cpp", "hashes a media file's head on the media-read threads (HashFiles), never on the window's"},
      {"playback/QXPlayerVideo.cpp", "the renderer library beside the program"},
      {"playback/QXPlayerVideoOpen.cpp", "the open's reads run on the media-read threads and its open on a worker the exit leaves behind"},
      {"playlist/FolderWalk.cpp", "the folder walk's worker thread (not waited for by the window or the exit)"},
      {"playlist/QxpWriter.cpp", "the kept list the player wrote itself, compared before a save"},
      {"core/Core.cpp", "the skins folder beside the program"},
      {"mainwindow/MainFormReport.cpp", "the report templates beside the program"},
      {"skin/OptiBuilder.cpp", "the skins beside the program"},
      {"skin/SkinLoader.cpp", "the skins beside the program and a skin file named on the command line"},
      {"skin/SkinPackage.cpp", "the skins beside the program"},
      // The other programs and the renderer library.
      {"skineditor/FormMain.cpp", "the skin editor, a program of its own"},
      {"skineditor/FormMainKept.cpp", "the skin editor, a program of its own"},
      {"skineditor/FormPictures.cpp", "the skin editor, a program of its own"},
      {"skineditor/FormSkinInfo.cpp", "the skin editor, a program of its own"},
      {"skineditor/Lng.cpp", "the skin editor, a program of its own"},
      {"skineditor/SkinPackageReader.cpp", "the skin editor, a program of its own"},
      {"skineditor/SkinPackageWriter.cpp", "the skin editor, a program of its own"},
      {"skineditor/TraceLog.cpp", "the skin editor, a program of its own"},
      {"renderer/FrameCapture.cpp", "the renderer library: screenshots it writes, on the engine's side"},
      {"renderer/MpvEngine.cpp", "the renderer library: the engine's own threads open the media"},
      {"renderer/MpvEngineInstances.cpp", "the renderer library: the system's certificates"},
      {"renderer/RegularFileStream.cpp", "the renderer library: the engine's own threads open the media"},
      {"renderer/RendererLog.cpp", "the renderer library's own log"},
  };
  // Both calls in the stale check's loop must get the same map, because begin() comes from one and
  // end() from the other. The static map behind a reference gives them that, and it is built once.
  return list;
}

// Folders directly under the source root, each walked with its subfolders. A new top-level folder
// is checked only once it is named here, and taking one out makes its listed files count as stale.
const QStringList kFolders = {"app", "core", "skin", "playback", "playlist", "mainwindow", "subtitles",
                              "openwindows", "options", "skineditor", "platform", "renderer"};

// The lines of `text` that touch a file directly (comments left out).
QList<int> touches(const QString &text) {
  // The lookbehind takes `::open(` only as a global call: in `Foo::open(` the character before the
  // colons is a letter, so a class's own method is passed over. `.open(` counts only when its
  // first argument starts with QIODevice:: or QFile::, which leaves out the open() of other
  // objects. A temporary QFileInfo counts when it is asked isFile, exists or size, not when it
  // only takes a path apart, as with fileName().
  static const QRegularExpression direct(QStringLiteral(
      R"(QFileInfo::exists\(|QFile::exists\(|(?<![\w.>])::(open|openat|stat|lstat|access)\(|\brealpath\()"
      R"(|\.open\(\s*(QIODevice|QFile)::|\b(openRegularFile|readRegularFile)\(|QFileInfo\([^;]*?\)\.(isFile|exists|size)\()"));
  // The names of the file's QFileInfo objects, whose isFile(), exists() or size() each stat.
  static const QRegularExpression declared(QStringLiteral(R"(\bQFileInfo\s*&?\s*(\w+)\s*[({;=:])"));
  QStringList names;
  for (auto it = declared.globalMatch(text); it.hasNext();) names << QRegularExpression::escape(it.next().captured(1));
  // `(?!)` is a pattern that never matches. Without it, a file with no QFileInfo object would give
  // an empty group, and the pattern would then match `.size(` after any word, so that
  // `list.size();` would count as a touch.
  const QRegularExpression queried(names.isEmpty() ? QStringLiteral("(?!)")
                                                   : QStringLiteral(R"(\b(%1)\.(isFile|exists|size)\()").arg(names.join(u'|')));
  QList<int> found;
  const QStringList lines = text.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    // The trim above lets an indented comment be recognised too. Only lines that begin with the
    // slashes are skipped; code with a comment behind it is searched whole.
    if (line.startsWith(QLatin1String("//"))) continue;
    // Line numbers count from 1, as editors show them, and a line is added once however many
    // touches it holds.
    if (direct.match(line).hasMatch() || queried.match(line).hasMatch()) found << i + 1;
  }
  return found;
}

TEST(UserFilesRule, TheRegexFindsEachKindOfTouch) {
  // The false cases mark the pattern's limits: a comment, a path taken apart without a stat,
  // size() on something that is no QFileInfo, and fstat on a descriptor that is already open. A
  // new alternative in the pattern needs a case here.
  const struct {
    const char *code;
    bool touches;
  } cases[] = {
      {"if (QFileInfo::exists(p)) {}", true},
      {"QFile::exists(p);", true},
      {"const int fd = ::open(name, O_RDONLY);", true},
      {"::stat(name, &st);", true},
      {"::access(name, R_OK);", true},
      {"char *r = realpath(p, nullptr);", true},
      {"file.open(QIODevice::ReadOnly);", true},
      {"qx::platform::readRegularFile(p, 10, &b);", true},
      {"QFileInfo(p).isFile();", true},
      {"QFileInfo info(p);\nif (info.size() > 3) {}", true},
      {"// QFileInfo::exists(p) in a comment", false},
      {"const QString name = QFileInfo(p).fileName();", false},
      {"list.size();", false},
      {"::fstat(fd, &st);", false},
  };
  // Only whether something was found is compared, not on which line.
  for (const auto &c : cases) EXPECT_EQ(!touches(QString::fromUtf8(c.code)).isEmpty(), c.touches) << c.code;
}

// Every direct touch of a file lies in the module or in a listed file, and every listed file
// still touches files.
TEST(UserFilesRule, OnlyTheModuleAndTheListedFilesTouchFiles) {
  const QString root = qxtest::sourceDir();
  QStringList unlisted;
  QSet<QString> seen;
  for (const QString &folder : kFolders) {
    QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The path starts with the root and a slash, so with the root `/src`, `/src/core/Core.cpp`
      // is cut at 5 and gives `core/Core.cpp`, the form of the list's keys.
      const QString rel = path.mid(root.size() + 1);
      // The dot at the end limits the exemption to the module's own source and header; a file such
      // as `platform/UserFilesExtra.cpp` would still be checked.
      if (rel.startsWith(QLatin1String("platform/UserFiles."))) continue;
      QFile file(path);
      // A source that can't be read ends the test here, as its empty text would otherwise pass for
      // a file without touches.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << rel.toStdString();
      const QList<int> lines = touches(QString::fromUtf8(file.readAll()));
      if (lines.isEmpty()) continue;
      // Noted before the list is asked, because the stale check needs the listed files that do
      // touch files. A file without touches has already been left out.
      seen << rel;
      if (allowed().contains(rel)) continue;
      QStringList at;
      for (int l : lines) at << QString::number(l);
      unlisted << rel + QStringLiteral(":") + at.join(u',');
    }
  }
  // An EXPECT, so that the stale entries are still reported in the same run.
  EXPECT_TRUE(unlisted.isEmpty()) << "files touched outside platform/UserFiles (use it, or list the file with its reason):\n"
                                  << unlisted.join(u'\n').toStdString();
  QStringList stale;
  // This also catches a walk that found nothing, for instance under a wrong root: no file is seen
  // then, and the whole list comes out as stale.
  for (auto it = allowed().begin(); it != allowed().end(); ++it)
    if (!seen.contains(it.key())) stale << it.key();
  EXPECT_TRUE(stale.isEmpty()) << "listed files that no longer touch files:\n" << stale.join(u'\n').toStdString();
}

}  // namespace
