// The real editor closes as quickly with the settings store's lock held by another live process
// as without it (it stores its settings when it closes), and says what it could not save: in one
// box, which no message of the store's retries comes over, and which keeps its word at the next
// start.
#include "EditorProcess.h"
#include "LockHolder.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace editor_settings_lock {

using namespace xsession;

// Opens a copy of the new-skin template in an editor of the private home `home`, closes it with
// Ctrl+Q once its window shows; the time from sending Ctrl+Q to the program's end (-1 when it did not
// end), and the editor's output in `output`.
qint64 openAndClose(const QString &home, QString *output) {
  const QString skin = qxtest::freshDir(QStringLiteral("skins")) + QStringLiteral("/Locked.qxs");
  if (!QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin)) return -1;
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  editorprocess::Editor editor({skin}, qxtest::binDir(), home);
  const quint64 w = findWindow(QStringLiteral("Locked.qxs"));
  if (!w) return -1;
  QElapsedTimer t;
  t.start();
  focusedKey(w, QStringLiteral("ctrl+q"));
  const bool ended = editor.proc.waitForFinished(90000);
  const qint64 took = t.elapsed();
  *output = editor.output();
  return ended ? took : -1;
}

TEST(EditorSettingsLock, ClosesAsSoonWithTheStoreLockedElsewhereAndSaysWhatItCouldNotSave) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  QString output;
  const QString freeHome = qxtest::freshDir(QStringLiteral("home"));
  const qint64 free = openAndClose(freeHome, &output);
  ASSERT_GE(free, 0) << output.toStdString();
  ASSERT_TRUE(qxtest::readFile(freeHome + QStringLiteral("/.config/Velvane/HKCU.json")).contains("SettingsVer"));

  const QString home = qxtest::freshDir(QStringLiteral("home"));
  const QString store = home + QStringLiteral("/.config/Velvane/HKCU.json");
  qxtest::LockHolder holder(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder.held());
  const qint64 locked = openAndClose(home, &output);
  ASSERT_GE(locked, 0) << "the editor did not end\n" << output.toStdString();
  std::cout << "closed in " << free << " ms without the lock, in " << locked << " ms with it" << std::endl;
  // About as long as without the lock, give or take what a busy machine adds; a wait for the
  // lock was 3 s for each of the settings the editor stores.
  EXPECT_LT(locked, 2 * free + 3000) << output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(store));
  int told = 0;
  for (const QString &line : output.split(u'\n'))
    told += line.startsWith(QStringLiteral("Dialog (auto)")) && line.contains(QStringLiteral("still locked by")) &&
            line.contains(QStringLiteral("(process %1)").arg(holder.pid()));
  EXPECT_EQ(told, 1) << output.toStdString();
}

// The real message boxes: the exit's box says where the changes are kept and stays the only box
// while it waits for its answer (the store's retries once put "... saved once the lock is
// released" over it some 4 s later, as if the editor went on); the next start, with the lock
// free, applies what the box said was kept.
TEST(EditorSettingsLock, ExitShowsOneBoxThatSaysWhereTheChangesAreKept) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  const QString store = home + QStringLiteral("/.config/Velvane/HKCU.json");
  auto holder = std::make_unique<qxtest::LockHolder>(store + QStringLiteral(".lock"));
  ASSERT_TRUE(holder->held());
  const QString skin = qxtest::freshDir(QStringLiteral("skins")) + QStringLiteral("/Locked.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  {
    editorprocess::Editor editor({skin}, qxtest::binDir(), home, false);
    const quint64 w = findWindow(QStringLiteral("Locked.qxs"));
    ASSERT_NE(w, 0u) << editor.output().toStdString();
    focusedKey(w, QStringLiteral("ctrl+q"));
    const QString caption = QStringLiteral("^Velvane Skin Editor$");
    const quint64 box = findWindow(caption);
    ASSERT_NE(box, 0u) << "no box at the exit\n" << editor.output().toStdString();
    grab(box, QStringLiteral("skineditor_settingslock_"), QStringLiteral("exit"));
    // The box's text, as the editor logs it: the changes kept in a file of their own.
    const QRegularExpression keptIn(QStringLiteral("still locked by .*\\(process %1\\) at exit: \\d+ changes kept in (\\S+) "
                                                   "for the next start")
                                        .arg(holder->pid()));
    QRegularExpressionMatch kept;
    ASSERT_TRUE(waitFor([&] { return (kept = keptIn.match(editor.output())).hasMatch(); }))
        << editor.output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept.captured(1))) << kept.captured(1).toStdString();
    // The store's retries go on under the box: its wait for the lock would be told 5 s after the
    // exit's try found the lock held, at the latest 2 s later (the longest retry delay).
    EXPECT_FALSE(waitFor([&] { return visibleWindows(caption).size() > 1; }, 12000))
        << "a second box over the exit's\n" << editor.output().toStdString();
    EXPECT_EQ(visibleWindows(caption).size(), 1);
    key(box, QStringLiteral("Return"));
    ASSERT_TRUE(editor.proc.waitForFinished(30000)) << editor.output().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(store));
  holder.reset();
  QString output;
  ASSERT_GE(openAndClose(home, &output), 0) << output.toStdString();
  EXPECT_TRUE(qxtest::readFile(store).contains("SettingsVer")) << output.toStdString();
}

}  // namespace editor_settings_lock
