// What skin loading and cover search write to the session log.
#include "SkinFolderFixture.h"
#include "SkinTestHost.h"
#include "core/SessionLog.h"
#include "skin/Cover.h"
#include "skin/SkinLoader.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class SkinLogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logDir() = qxtest::freshDir("log");
    qxtest::writeFile(logDir() + "/QX.log", QByteArray());
    OpenSessionLog(logDir(), logDir());
  }
  static void TearDownTestSuite() { CloseSessionLog(); }
  static QString &logDir() {
    static QString dir;
    return dir;
  }
  // The log lines so far, without their time stamps.
  static QStringList Lines() {
    FlushSessionLog();  // the log's writer has them
    const QByteArray raw = qxtest::readFile(SessionLogPath());
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()),
                                            raw.size() / 2);
    QStringList out;
    for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      const int close = line.indexOf(QLatin1Char(']'));
      out << line.mid(close + 1).trimmed();
    }
    return out;
  }
  void SetUp() override {
    ResetSkinWindowState();
    services.programDir = qxtest::freshDir("prog");
    QDir().mkpath(services.programDir + "/Skins");
  }
  FakeSkinServices services;
};

TEST_F(SkinLogTest, LoadingAndFallingBack) {
  ASSERT_FALSE(SessionLogPath().isEmpty());
  SkinTestHost host;
  TSkinLoader loader(&host);
  qxtest::writeFile(services.programDir + "/Skins/broken.qxs", "not an archive");
  const int before = Lines().size();
  loader.LoadSkin("broken.qxs");
  const QStringList lines = Lines().mid(before);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "+LoadSkin");
  EXPECT_EQ(lines.last(), "-LoadSkin");
  EXPECT_TRUE(lines.filter("broken.qxs cannot be loaded").size() == 1) << qPrintable(lines.join('\n'));
  EXPECT_TRUE(lines.contains("==================================="));
  // The window is told, so the user hears of it; the built-in skin stands in.
  EXPECT_EQ(host.notLoaded, QStringList{"[Error.CantOpen]: " + services.programDir + "/Skins/broken.qxs"});
}

TEST_F(SkinLogTest, CoverSearch) {
  SkinWindowState().HideLogo = false;
  FakeVideoPanel panel(nullptr);
  int before = Lines().size();
  LoadCover(&panel, "empty");
  EXPECT_EQ(Lines().mid(before), QStringList{"+LoadCover(empty)"}) << "only the first line while off";
  // The first line opened a step that the early return leaves open; the next one still logs.
  SkinWindowState().HideLogo = true;
  const QString media = qxtest::freshDir("m");
  before = Lines().size();
  LoadCover(&panel, media + "/a.mkv");
  QStringList lines = Lines().mid(before);
  EXPECT_TRUE(lines.contains("= Cover could not be found!")) << qPrintable(lines.join('\n'));
  EXPECT_EQ(lines.last(), "-LoadCover");
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.save(media + "/Cover.png");
  before = Lines().size();
  LoadCover(&panel, media + "/a.mkv");
  lines = Lines().mid(before);
  EXPECT_TRUE(lines.contains("CoverFileName = " + media + "/Cover.png")) << qPrintable(lines.join('\n'));
  EXPECT_TRUE(lines.contains("Set logo!"));
}

}  // namespace
