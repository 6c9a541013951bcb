// The editor's settings dialog with the real main window (offscreen): OK stores every value,
// resets the preview film and makes or removes the association; Cancel brings the language
// and the preview colour back; Defaults shows the defaults without storing them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>

#include "TestEnv.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorAssociations.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormSettings.h"

using namespace qx::skineditor;

namespace {

// Gives each test its own real main window, built over a fresh directory. The tests drive the
// settings dialog that belongs to that window: they set its widgets, call the button handlers
// directly, then read the result back through the window's settings and preview clock.
class FormSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("settings"));
    // Captions come from the language files in the source tree, while the log goes to the fresh
    // directory and leaves the tree untouched.
    window = std::make_unique<TFormMain>(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"),
                                         dir + QStringLiteral("/log.txt"));
    window->show();
    QApplication::processEvents();
  }
  QString dir;
  std::unique_ptr<TFormMain> window;
};

}  // namespace

TEST_F(FormSettingsTest, OkStoresEverythingAndResetsThePreviewFilm) {
  TFormSettings &d = *window->FormSettings;
  // Showing the dialog fills its widgets from the stored settings, so the edits below must come
  // after this call.
  d.show();
  d.cbSavePos->setChecked(true);
  d.seLastFiles->setValue(7);
  d.leCaption->setText(QStringLiteral("My title"));
  d.seHour->setValue(1);
  d.seMin->setValue(2);
  d.seSec->setValue(3);
  d.cbRandBookmark->setChecked(false);
  d.leEditorName->setText(QStringLiteral("/usr/bin/gimp"));
  d.edtQXPath->setText(QStringLiteral("/opt/qx/QX"));
  d.btOkClick();
  const st_Settings &s = window->settings();
  EXPECT_TRUE(s.SevePosSize);
  EXPECT_EQ(s.NumLastFiles, 7);
  EXPECT_EQ(s.SkinCaption, QStringLiteral("My title"));
  EXPECT_EQ(s.EditorBMP, QStringLiteral("/usr/bin/gimp"));
  EXPECT_EQ(s.QXpath, QStringLiteral("/opt/qx/QX"));
  // 1 h 2 min 3 s is 3600 + 120 + 3 = 3723 seconds, and the clock counts in microseconds. The LL
  // suffix matters because the product, 3,723,000,000, does not fit in a 32-bit int.
  EXPECT_EQ(window->previewClock().Duration, 3723LL * 1000000);
  EXPECT_EQ(window->previewClock().FilmTitle, QStringLiteral("My title"));
  EXPECT_FALSE(d.isVisible());
  // The .qxz box cannot be ticked: every OK removes that association.
  EXPECT_FALSE(d.cbAssociationQXZ->isEnabled());
}

TEST_F(FormSettingsTest, DefaultsAreShownNotStoredAndCancelKeepsTheOldValues) {
  TFormSettings &d = *window->FormSettings;
  // Written straight into the live settings before the dialog opens. The value 2 differs from the
  // default of 9, so the checks below can tell a loaded value from a default one.
  window->settings().FilmHour = 2;
  d.show();
  EXPECT_EQ(d.seHour->value(), 2);
  d.btDefaultClick();
  EXPECT_EQ(d.seHour->value(), 9);
  EXPECT_EQ(d.seMin->value(), 59);
  EXPECT_EQ(d.leCaption->text(), QStringLiteral("Skin Editor for Velvane version v4.5.5 or greater"));
  EXPECT_EQ(window->settings().FilmHour, 2);
  d.btCancelClick();
  EXPECT_EQ(window->settings().FilmHour, 2);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(FormSettingsTest, TickingTheQxsBoxAssociatesAndClearingItGivesTheTypeBack) {
  // The association is checked through the desktop's own tool, so a machine without it skips the
  // test instead of failing.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
  TFormSettings &d = *window->FormSettings;
  const QString mime = EditorAssociations::mimeType(QStringLiteral("qxs"));
  d.show();
  d.cbAssociationQXS->setChecked(true);
  d.btOkClick();
  EXPECT_TRUE(window->settings().AssociationQXS);
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("qxse.desktop"));
  auto &reg = qx::platform::RegistryStore::instance(qx::platform::RegistryStore::Root::CurrentUser);
  EXPECT_EQ(reg.readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QStringLiteral("QXSE.qxs"));
  // Opening the dialog again proves that the stored flag comes back into the box; the same OK
  // handler then takes the opposite path and removes the association.
  d.show();
  EXPECT_TRUE(d.cbAssociationQXS->isChecked());
  d.cbAssociationQXS->setChecked(false);
  d.btOkClick();
  EXPECT_FALSE(window->settings().AssociationQXS);
  EXPECT_EQ(reg.readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QString());
}

// Esc is Cancel: a colour tried in the dialog leaves the preview, and nothing is stored.
TEST_F(FormSettingsTest, EscapeCancelsTheTrialPreviewColour) {
  TFormSettings &d = *window->FormSettings;
  // TColor keeps red in the lowest byte, so 0x0000FF corresponds to QColor(255, 0, 0).
  window->settings().BackgroundFaceColor = 0x0000FF;  // red (TColor)
  QWidget *area = window->findChild<QWidget *>(QStringLiteral("PreviewArea"));
  ASSERT_TRUE(area);
  // Renders the area anew on each call and samples a pixel near its bottom right corner, so every
  // check sees the current colour and not an earlier picture.
  auto face = [&] { return area->grab().toImage().pixelColor(area->width() - 2, area->height() - 2); };
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(face(), QColor(255, 0, 0));
  d.btDefaultClick();  // grey, on trial
  EXPECT_EQ(face(), QColor(0x80, 0x80, 0x80));
  // A second unsaved edit, unlike the default hour of 9, shows that Esc drops ordinary fields as
  // well as the colour.
  d.seHour->setValue(3);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent directly to the dialog, so the test does not depend on which widget has the focus.
  // sendEvent does not take ownership, which is why the event can live on the stack.
  QApplication::sendEvent(&d, &esc);
  QApplication::processEvents();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(face(), QColor(255, 0, 0));
  EXPECT_EQ(window->settings().BackgroundFaceColor, 0x0000FFu);
  EXPECT_NE(window->settings().FilmHour, 3);
}
