#include "platform/Colors.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

using namespace qx::platform;

TEST(Dialogs, UnattendedRunAnswersWithTheDefaultAndLogsIt) {
  ASSERT_EQ(qgetenv("QX_DIALOGS"), "auto");
  QStringList log;
  setPlatformLogSink([&](const QString &l) { log << l; });
  Dialogs &d = dialogs();
  EXPECT_EQ(d.message(nullptr, "Delete the file?", "QX", DialogIcon::Question,
                      {DialogButton::Yes, DialogButton::No}, DialogButton::No),
            DialogButton::No);
  // A default that is not offered falls back to the first offered button.
  EXPECT_EQ(d.message(nullptr, "Retry?", "QX", DialogIcon::Warning,
                      {DialogButton::Retry, DialogButton::Cancel}, DialogButton::Ok),
            DialogButton::Retry);
  EXPECT_TRUE(d.askYesNo(nullptr, "Restart now?", "QX", true));
  EXPECT_TRUE(d.openFile(nullptr, "Open", "/tmp", "*.mkv").isEmpty());
  EXPECT_TRUE(d.openFiles(nullptr, "Open", "/tmp", "*").isEmpty());
  EXPECT_TRUE(d.chooseFolder(nullptr, "Folder", "/tmp").isEmpty());
  setPlatformLogSink(nullptr);
  ASSERT_EQ(log.size(), 6);
  EXPECT_EQ(log[0], "Dialog (auto): QX: Delete the file? -> No");
  EXPECT_EQ(log[1], "Dialog (auto): QX: Retry? -> Retry");
  EXPECT_EQ(log[2], "Dialog (auto): QX: Restart now? -> Yes");
}

TEST(Dialogs, ReplacementIsUsedUntilReset) {
  struct Fake : Dialogs {
    QStringList asked;
    DialogButton message(QWidget *, const QString &text, const QString &, DialogIcon,
                         QList<DialogButton>, DialogButton) override {
      asked << text;
      return DialogButton::Yes;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return "/a.mkv"; }
    QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
  } fake;
  setDialogs(&fake);
  EXPECT_TRUE(dialogs().askYesNo(nullptr, "Sure?"));
  EXPECT_EQ(dialogs().openFile(nullptr, "", "", ""), "/a.mkv");
  dialogs().error(nullptr, "Broken");
  setDialogs(nullptr);
  EXPECT_FALSE(dialogs().askYesNo(nullptr, "Sure?"));
  EXPECT_EQ(fake.asked, (QStringList{"Sure?", "Broken"}));
}

TEST(Colors, TColorIsBgrAndSystemColoursFollowThePalette) {
  EXPECT_EQ(colorFromTColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(colorFromTColor(0xFF8000), QColor(0, 128, 255));
  EXPECT_EQ(colorFromTColor(0x02FF0000), QColor(0, 0, 255));  // palette-relative flag ignored
  EXPECT_EQ(tcolorFromColor(QColor(0, 128, 255)), 0xFF8000);
  EXPECT_EQ(tcolorFromColor(QColor(1, 2, 3, 128)), 0x030201);
  for (std::int32_t c : {0x000000, 0xFFFFFF, 0x123456, 0x00FF00})
    EXPECT_EQ(tcolorFromColor(colorFromTColor(c)), c);

  EXPECT_EQ(colorFromTColor(clNone).alpha(), 0);
  EXPECT_EQ(tcolorFromColor(QColor()), clNone);
  EXPECT_EQ(tcolorFromColor(QColor(Qt::transparent)), clNone);

  const QPalette pal = QGuiApplication::palette();
  EXPECT_EQ(colorFromTColor(clBtnFace), pal.color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(colorFromTColor(clWindow), pal.color(QPalette::Active, QPalette::Base));
  EXPECT_EQ(colorFromTColor(clHighlight), pal.color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(colorFromTColor(clWindowText), pal.color(QPalette::Active, QPalette::Text));
  EXPECT_TRUE(colorFromTColor(static_cast<std::int32_t>(0x800000FF)).isValid());  // unknown index
}
