// The player program on a real X server under a flood of keys: a run of "next file" presses
// moves through the playlist as one step, so only the entry it ends on is opened.
#include "QxRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using qxapp::Install;

namespace {

QString run(const QString &program, const QStringList &args, int ms = 20000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(ms)) {
    p.kill();
    p.waitForFinished();
  }
  return QString::fromUtf8(p.readAll()).trimmed();
}

// The visible X window whose title contains `name` (0 when none within `ms`).
quint64 findWindow(const QString &name, int ms = 45000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), name})
                                .split(u'\n', Qt::SkipEmptyParts);
    bool ok = false;
    const quint64 id = ids.isEmpty() ? 0 : ids.last().trimmed().toULongLong(&ok);
    if (ok) return id;
    QThread::msleep(100);
  }
  return 0;
}

QStringList opened(const Install &app) {
  QStringList out;
  for (const QString &l : app.logLines())
    if (l.trimmed().startsWith(QLatin1String("+TPlayer.PlayFile(")))
      out << l.trimmed().section(u'/', -1).chopped(1);
  return out;
}

TEST(KeyFlood, ARunOfNextKeysOpensOnlyTheEntryItEndsOn) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  // A first run makes the settings; the list then repeats, so every step of the run counts.
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    prefs.SetBool(QStringLiteral("PlayList.Repeat"), true);
    QString error;
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  const QString dir = qxtest::freshDir(QStringLiteral("episodes"));
  // Four-second clips: none ends on its own before the run of keys has been taken.
  for (int i = 1; i <= 7; ++i)
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), dir + QStringLiteral("/ep%1.mkv").arg(i)));

  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {dir}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  const quint64 w = findWindow(QStringLiteral("ep1.mkv"));
  ASSERT_NE(w, 0u) << app.logLines().join(u'\n').toStdString();
  QElapsedTimer first;
  first.start();
  while (!opened(app).contains(QStringLiteral("ep1.mkv")) && first.elapsed() < 20000) QThread::msleep(50);
  const int before = int(opened(app).size());
  ASSERT_EQ(opened(app).value(before - 1), QStringLiteral("ep1.mkv"));

  const int presses = 200;
  QStringList args = {QStringLiteral("key"), QStringLiteral("--window"), QString::number(w), QStringLiteral("--delay"),
                      QStringLiteral("0")};
  for (int i = 0; i < presses; ++i) args << QStringLiteral("Next");
  run(QStringLiteral("xdotool"), args);

  // From ep1, 200 steps around a list of seven end on ep5 (200 = 28 * 7 + 4), in a few moves:
  // the first keys may open a file on their own, and a machine with every core busy may hold
  // the window past the run's 150 ms between two keys, which ends a run there; but 200 keys
  // open at most two files before ep5 (a key each would open ep2, ep3 and ep4 first).
  QStringList after;
  QElapsedTimer total;
  total.start();
  while (total.elapsed() < 20000 && !after.contains(QStringLiteral("ep5.mkv"))) {
    QThread::msleep(100);
    after = opened(app).mid(before);
  }
  const qsizetype landed = after.indexOf(QStringLiteral("ep5.mkv"));
  ASSERT_GE(landed, 0) << after.join(u',').toStdString();
  EXPECT_LE(landed, 2) << after.join(u',').toStdString();
  EXPECT_NE(findWindow(QStringLiteral("ep5.mkv"), 5000), 0u);

  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(10000));
  EXPECT_EQ(proc.exitCode(), 0);
}

}  // namespace
