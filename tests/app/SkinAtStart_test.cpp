// The skin named in the settings, read by the real player at start: a huge file named as a
// skin is refused from its size without being read, and told so; a skin that cannot be used
// is told once, with the container it lacks or the file over the size limit; a folder
// skin whose description carries a document type with an internal subset loads; a folder skin
// whose description is a FIFO (or a link to one) is refused unopened, and the player starts.
#include "QxRun.h"

#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Starts the player with `args`; the milliseconds until its message loop ran, -1 when it did
// not within `ms`. The player is stopped afterwards.
qint64 timeToResponsive(const qxapp::Install &app, const QStringList &args, int ms) {
  qxtest::writeFile(app.logPath(), QByteArray());
  QProcess proc;
  QElapsedTimer clock;
  clock.start();
  app.start(proc, args);
  const bool responsive = proc.waitForStarted() &&
                          app.waitForLogLine(QStringLiteral("=== Application is responsible"), ms);
  const qint64 elapsed = clock.elapsed();
  proc.terminate();
  if (!proc.waitForFinished(20000)) {
    proc.kill();
    proc.waitForFinished();
  }
  return responsive ? elapsed : -1;
}

TEST(SkinAtStart, HugeFileNamedAsASkinIsRefusedUnread) {
  const qxapp::Install app = qxapp::Install::make();
  const QString skin = app.programDir + QStringLiteral("/Skins/huge.qxs");
  QDir().mkpath(app.programDir + QStringLiteral("/Skins"));
  {
    QFile f(skin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(20ll << 30));  // sparse: no disk space used
  }
  // Responsive within about a second normally; the bound only guards against a hang. That the
  // file was refused from its size, unread, is what the log shows.
  const qint64 ms = timeToResponsive(app, {QStringLiteral("/SKIN=huge.qxs")}, 15000);
  QFile::remove(skin);
  ASSERT_GE(ms, 0) << "not responsive within 15 s";
  const QStringList lines = app.logLines();
  EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(
      QStringLiteral("!skin archive: 21474836480 bytes, over the limit of 268435456 bytes")))
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("Core.Alert(Unable to open the skin ") + skin +
                             QStringLiteral(": \"huge.qxs\" is larger than 256 MB)")))
      << lines.join(QLatin1Char('\n')).toStdString();
}

// The built-in skin's package unpacked into `folder`.
bool unpackBuiltinSkin(const QString &folder) {
  QDir().mkpath(folder);
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                                        QStringLiteral("-d"), folder});
  return unzip.waitForFinished(20000) && unzip.exitCode() == 0;
}

// The lines "Core.Alert(...)" of a start with `args`: the player is started, and asked to end
// once its message loop ran and it has told something (or 20 s passed).
QStringList alertsOfAStart(const qxapp::Install &app, const QStringList &args) {
  qxtest::writeFile(app.logPath(), QByteArray());
  const auto alerts = [&] {
    QStringList out;
    for (const QString &l : app.logLines())
      if (l.trimmed().startsWith(QLatin1String("Core.Alert("))) out << l.trimmed();
    return out;
  };
  QProcess proc;
  app.start(proc, args);
  if (proc.waitForStarted() && app.waitForLogLine(QStringLiteral("=== Application is responsible"))) {
    QElapsedTimer t;
    t.start();
    while (alerts().isEmpty() && t.elapsed() < 20000) QThread::msleep(50);
  }
  proc.terminate();
  if (!proc.waitForFinished(20000)) {
    proc.kill();
    proc.waitForFinished();
  }
  return alerts();
}

// A skin named at start ("/SKIN=") that cannot be used is told once, and with the reason when
// the user can act on it: the container the package lacks, or the file over the size limit
// (refused by its size, unread; the log says so too).
TEST(SkinAtStart, RefusedSkinIsToldOnceWithTheReason) {
  const qxapp::Install app = qxapp::Install::make();
  const QString skins = app.programDir + QStringLiteral("/Skins");
  const auto withoutContainer = [&](const QString &folder, const QString &id) {
    const QString xml = folder + QStringLiteral("/interface.xml");
    QString text = QString::fromUtf8(qxtest::readFile(xml));
    const qsizetype at = text.indexOf(QStringLiteral("<CTLDEF id=\"") + id + QLatin1Char('"'));
    const qsizetype end = text.indexOf(QStringLiteral("</CTLDEF>"), at);
    ASSERT_TRUE(at >= 0 && end > at) << id.toStdString();
    qxtest::writeFile(xml, text.remove(at, end + 9 - at).toUtf8());
  };
  const auto sparse = [](const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(2ll << 30));
  };
  ASSERT_TRUE(unpackBuiltinSkin(skins + QStringLiteral("/NoCtlPanel")));
  withoutContainer(skins + QStringLiteral("/NoCtlPanel"), QStringLiteral("CtlPanel"));
  const QString src = qxtest::freshDir(QStringLiteral("src"));
  ASSERT_TRUE(unpackBuiltinSkin(src));
  withoutContainer(src, QStringLiteral("WndBorder"));
  QProcess zip;
  zip.setWorkingDirectory(src);
  zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), skins + QStringLiteral("/nowndborder.qxs")} +
                                       QDir(src).entryList(QDir::Files));
  ASSERT_TRUE(zip.waitForFinished(20000) && zip.exitCode() == 0);
  ASSERT_TRUE(unpackBuiltinSkin(skins + QStringLiteral("/HugeXml")));
  sparse(skins + QStringLiteral("/HugeXml/interface.xml"));
  ASSERT_TRUE(unpackBuiltinSkin(skins + QStringLiteral("/HugePicture")));
  sparse(skins + QStringLiteral("/HugePicture/Main.bmp"));

  struct Case {
    const char *name;
    QString told;
    QString logged;  // a log line's text that shows why
  } cases[] = {
      {"NoCtlPanel", QStringLiteral("Unable to open the skin %1/NoCtlPanel: it has no \"CtlPanel\" container").arg(skins),
       QStringLiteral("(no container CtlPanel)")},
      {"nowndborder.qxs", QStringLiteral("Unable to open the skin %1/nowndborder.qxs: it has no \"WndBorder\" container").arg(skins),
       QStringLiteral("(no container WndBorder)")},
      {"HugeXml", QStringLiteral("Unable to open the skin %1/HugeXml: \"interface.xml\" is larger than 64 MB").arg(skins),
       QStringLiteral("!skin folder: \"interface.xml\" is 2147483648 bytes, over the limit of 67108864 bytes")},
      {"HugePicture", QStringLiteral("Unable to open the skin %1/HugePicture: \"Main.bmp\" is larger than 64 MB").arg(skins),
       QStringLiteral("!skin folder: \"Main.bmp\" is 2147483648 bytes, over the limit of 67108864 bytes")},
      {"gone.qxs", QStringLiteral("Unable to open the file: %1/gone.qxs").arg(skins), QStringLiteral("gone.qxs\" does not exists")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList alerts = alertsOfAStart(app, {QStringLiteral("/SKIN=") + QLatin1String(c.name)});
    const QString log = app.logLines().join(QLatin1Char('\n'));
    const QStringList once{QStringLiteral("Core.Alert(") + c.told + QLatin1Char(')')};
    EXPECT_EQ(alerts, once) << log.toStdString();
    EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
  }
}

TEST(SkinAtStart, DescriptionWithAnInternalDoctypeSubsetLoads) {
  const qxapp::Install app = qxapp::Install::make();
  const QString folder = app.programDir + QStringLiteral("/Skins/Subset");
  QDir().mkpath(folder);
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                                        QStringLiteral("-d"), folder});
  ASSERT_TRUE(unzip.waitForFinished(20000) && unzip.exitCode() == 0) << unzip.readAllStandardError().constData();
  const QString xml = folder + QStringLiteral("/interface.xml");
  QByteArray description = qxtest::readFile(xml);
  ASSERT_FALSE(description.isEmpty());
  const qsizetype root = description.indexOf("<SKIN");
  ASSERT_GE(root, 0);
  description.insert(root, "<!DOCTYPE SKIN [\n  <!ENTITY author \"a > b\">\n  <!-- it's ] here -->\n"
                           "  <!ELEMENT SKIN ANY>\n]>\n");
  qxtest::writeFile(xml, description);

  ASSERT_GE(timeToResponsive(app, {QStringLiteral("/SKIN=Subset")}, 20000), 0);
  const QString log = app.logLines().join(QLatin1Char('\n'));
  EXPECT_TRUE(log.contains(QStringLiteral("Skin=<Subset>"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("!Skin ") + folder + QStringLiteral(" cannot be loaded"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Core.Alert(Unable to open the file: ") + folder)) << log.toStdString();
}

// A skin folder whose "interface.xml" is a FIFO that no one writes, a link to such a FIFO, or a
// link to a file of /proc (regular by its type, 0 bytes by its size, text when read; some such
// files block for good): each is refused before it is read, told as a skin that cannot be
// opened, and the player answers.
TEST(SkinAtStart, DescriptionThatIsNoPlainFileIsRefusedUnread) {
  const qxapp::Install app = qxapp::Install::make();
  const QString fifo = app.programDir + QStringLiteral("/blocking.xml");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case { const char *name; QString linkTo; const char *why; };
  const Case cases[] = {{"FifoXml", QString(), "is not a regular file"},
                        {"LinkXml", fifo, "is not a regular file"},
                        {"ProcXml", QStringLiteral("/proc/self/status"), "is a file of the system"}};
  for (const Case &c : cases) {
    const QString folder = app.programDir + QStringLiteral("/Skins/") + QLatin1String(c.name);
    QDir().mkpath(folder);
    qxtest::writeFile(folder + QStringLiteral("/SkinInfo.txt"), "Title=Blocking\n");
    const QString xml = folder + QStringLiteral("/interface.xml");
    if (!c.linkTo.isEmpty()) ASSERT_TRUE(QFile::link(c.linkTo, xml));
    else ASSERT_EQ(::mkfifo(QFile::encodeName(xml).constData(), 0600), 0);

    ASSERT_GE(timeToResponsive(app, {QStringLiteral("/SKIN=") + QLatin1String(c.name)}, 20000), 0)
        << c.name << ": not responsive within 20 s";
    const QString log = app.logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("!skin folder: \"interface.xml\" ") + QLatin1String(c.why)))
        << c.name << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Core.Alert(Unable to open the file: ") + folder)) << c.name << log.toStdString();
  }
}

}  // namespace
