// The subtitles tab of the on-screen display page and the running player: OK hands the
// subtitle settings to the playing file at once (whatever changed), and the subtitle folders
// dialog opened from the tab asks for a restart only when its list changed, and opens only
// while the folders box is ticked.
#include "support/RecordingMainWindow.h"
#include "core/Core.h"
#include "core/DefaultPrefs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/ListDialog.h"
#include "options/OSDPage.h"
#include "options/OptionsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace S = qx::settings;
using namespace qx::options;

namespace {

class FakeMain : public RecordingMainWindow {
 public:
  QWidget *Widget() override { return nullptr; }
  void ApplySubsPrefs() override { ++applied; }
  int applied = 0;
};

class OSDSubsTab : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    RestartOnExit = false;
    frMain = &main;
  }
  void TearDown() override {
    frMain = nullptr;
    RestartOnExit = false;
  }
  OSDPage *page(OptionsForm &form) {
    form.ShowPage(8);
    return static_cast<OSDPage *>(form.Page(8));
  }
  // Clicks the folders button; `inside` acts on the modal folders dialog, which is then closed.
  // Returns whether the dialog opened.
  bool folders(OSDPage *p, const std::function<void(ListDialog *)> &inside) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto *d = qobject_cast<ListDialog *>(QApplication::activeModalWidget());
      if (!d) return;
      opened = true;
      inside(d);
      d->SaveAndClose();
    });
    p->findChild<QPushButton *>(QStringLiteral("btnSubsDirs"))->click();
    QApplication::processEvents();
    return opened;
  }
  CXMLPrefs prefs;
  FakeMain main;
};

TEST_F(OSDSubsTab, OkHandsTheSubtitleSettingsToThePlayingFileAtOnce) {
  for (bool change : {false, true}) {
    main.applied = 0;
    OptionsForm form(&prefs);
    OSDPage *p = page(form);
    if (change) p->findChild<QCheckBox *>(QStringLiteral("cbForcedOnly"))->setChecked(true);
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_EQ(main.applied, 1) << change;
    EXPECT_FALSE(form.NeedReloadMedia()) << "forced-only needs no reload";
  }
  EXPECT_TRUE(S::Subtitles_ForcedOnly.get(prefs));
}

TEST_F(OSDSubsTab, FoldersDialogAsksForARestartOnlyWhenItsListChanged) {
  S::Subtitles_Folder_Use.set(prefs, true);
  struct Case {
    const char *what;
    std::function<void(ListDialog *)> inside;
    bool restart;
  } cases[] = {
      {"closed unchanged", [](ListDialog *) {}, false},
      {"a folder added",
       [](ListDialog *d) {
         d->Edit()->setText(QStringLiteral("./subs"));
         ASSERT_TRUE(d->Add());
       },
       true},
  };
  for (const Case &c : cases) {
    RestartOnExit = false;
    OptionsForm form(&prefs);
    OSDPage *p = page(form);
    ASSERT_TRUE(folders(p, c.inside)) << c.what;
    EXPECT_EQ(p->NeedRestart, c.restart) << c.what;
    EXPECT_TRUE(form.ApplyAll());
    EXPECT_EQ(RestartOnExit, c.restart) << c.what;
  }
  // An unticked folders box leaves the button inert even when it is clicked from code.
  OptionsForm form(&prefs);
  OSDPage *p = page(form);
  p->findChild<QCheckBox *>(QStringLiteral("cbSubDir"))->setChecked(false);
  EXPECT_FALSE(folders(p, [](ListDialog *) {}));
}

}  // namespace
