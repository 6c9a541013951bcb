// The Playlist and Sound pages and the list dialog over a settings store made from the
// defaults: what each control stores, what opening and OK without a change leave alone, stored
// values the page cannot show (kept, never replaced by a row of the list), and the list
// dialog's checks, limits, keys and writing.
#include "core/DefaultPrefs.h"
#include "core/HwDecoderValues.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/AviSynthPage.h"
#include "options/ColourBox.h"
#include "options/DirectShowPage.h"
#include "options/DvdPage.h"
#include "options/ListDialog.h"
#include "options/OptionsForm.h"
#include "options/PlaylistPage.h"
#include "options/PlaylistPreview.h"
#include "options/SoundPage.h"
#include "options/VideoPage.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

#include "TestEnv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Answers each message with the button its caller named as default and gives empty results for
// files and folders, so page code that asks the user runs through without blocking.
class Pages3Dialogs : public P::Dialogs {
 public:
  // Collects the texts for the whole test, across all pages it opens. A later check therefore
  // counts on top of earlier messages: the video output test expects 1 and then 2.
  QStringList messages;
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton def) override {
    messages << text;
    return def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// GoogleTest builds a new fixture object for each test, so prefs and messages start fresh.
// Environment variables and the registry store lie outside it, and a test that changes them has to
// restore or clear them itself.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test works on a half-loaded
    // settings store.
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    P::setDialogs(&dialogs);
  }
  // The dialogs object is a member and dies with the fixture. Taking it out first leaves the
  // platform layer no pointer to a destroyed object.
  void TearDown() override { P::setDialogs(nullptr); }
  template <class T>
  T *control(OptionsPage *page, const char *name) {
    // Finds a control by its Qt object name and its class. T may be a base class, which is why
    // QWidget is enough where only isEnabled is asked. A wrong name or class is reported with the
    // name.
    T *w = page->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // setChecked emits toggled but not clicked, and emits nothing if the button is already checked.
  // A page that reacts to this helper has to listen to toggled.
  void click(OptionsPage *page, const char *radio) { control<QAbstractButton>(page, radio)->setChecked(true); }
  // Runs the page's store step as OK would and passes on only its success. The error text is
  // dropped, so a failing test shows the line but not the reason.
  bool apply(OptionsPage *page) {
    QString error;
    return page->ApplyChanges(&error);
  }
  CXMLPrefs prefs;
  Pages3Dialogs dialogs;
};

// ------------------------------------------------------------------------------------------
// Playlist page

TEST_F(PagesTest, PlaylistDropChoiceDecidesTheAskFlag) {
  // The prefs carry over from pass to pass, so each page opens on the row stored by the pass
  // before. Rows 0 to 2 must leave the ask flag false, and row 3 stores both 3 and true.
  for (int row = 0; row < 4; ++row) {
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    control<QComboBox>(&page, "cbOnDragFiles")->setCurrentIndex(row);
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Playlist_DragToPL.get(prefs), row);
    EXPECT_EQ(S::Playlist_AskOnDropFiles.get(prefs), row == 3) << row;
  }
}

TEST_F(PagesTest, PlaylistSearchModesStoreTheirPairAndNeverDisablesTheAlgorithms) {
  // One choice is spread over two keys: similar files as a number and new files as a flag. The
  // three buttons give 1/false, 0/true and 0/false, so no two of them share a pair.
  struct Case {
    const char *radio;
    int similar;
    bool newFiles;
  } cases[] = {{"rbImmediately", 1, false}, {"rbSearchForNewFiles", 0, true}, {"rbNever", 0, false}};
  // rbNever has to stay the last case, because the read-back after the loop expects its pair, 0
  // and false, in the store.
  for (const Case &c : cases) {
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    click(&page, c.radio);
    // Building a std::string makes this a comparison of the letters; two const char pointers would
    // compare addresses.
    const bool enabled = std::string(c.radio) != "rbNever";
    EXPECT_EQ(control<QWidget>(&page, "rbABC")->isEnabled(), enabled) << c.radio;
    EXPECT_EQ(control<QWidget>(&page, "cbNumberSearch")->isEnabled(), enabled) << c.radio;
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::OnOpen_SearchForSimilarFiles.get(prefs), c.similar) << c.radio;
    EXPECT_EQ(S::OnOpen_SearchForNewFiles.get(prefs), c.newFiles) << c.radio;
  }
  // Read back: the stored pair checks its button.
  PlaylistPage page(&prefs, nullptr);
  page.Setup();
  EXPECT_TRUE(control<QAbstractButton>(&page, "rbNever")->isChecked());
}

TEST_F(PagesTest, PlaylistOwnColoursAreStoredByNameOrNumberAndOnlyWhileChosen) {
  {
    // Skin colours chosen: the two colour keys are left alone whatever the boxes show.
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    ASSERT_TRUE(control<QAbstractButton>(&page, "rgColor1")->isChecked());
    // Colour numbers hold red in the lowest byte, so 0x0000FF is red. The box accepts the colour
    // even though the skin colours are chosen; only the store step passes over it.
    control<ColourBox>(&page, "cbSelectionColor")->SetColor(0x0000FF);
    ASSERT_TRUE(apply(&page));
    // 16711680 is 0xFF0000, the text that came with the defaults. Had the page stored the box, the
    // key would read clRed.
    EXPECT_EQ(S::Playlist_SelectionColor.text(prefs), QStringLiteral("16711680"));
  }
  {
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    click(&page, "rgColor0");
    control<ColourBox>(&page, "cbSelectionColor")->SetColor(0x0000FF);    // clRed
    control<ColourBox>(&page, "cbBackgroundColor")->SetColor(0x123456);   // no name
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Playlist_UseSkinColor.get(prefs), 0);
    EXPECT_EQ(S::Playlist_SelectionColor.text(prefs), QStringLiteral("clRed"));
    // A colour without a name is stored as a decimal number: 0x123456 becomes 1193046.
    EXPECT_EQ(S::Playlist_BackgroundColor.text(prefs), QString::number(0x123456));
  }
  {
    // Read back; OK without a change rewrites nothing.
    const QByteArray before = prefs.ToXml();
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    EXPECT_EQ(control<ColourBox>(&page, "cbSelectionColor")->Color(), 0x0000FF);
    EXPECT_EQ(control<ColourBox>(&page, "cbBackgroundColor")->Color(), 0x123456);
    ASSERT_TRUE(apply(&page));
    // Comparing the whole document also catches a value rewritten in another form, such as clRed
    // turned into 255, which reads back as the same colour.
    EXPECT_EQ(prefs.ToXml(), before);
  }
}

TEST_F(PagesTest, PlaylistKeepsAColourTextItCannotRead) {
  S::Playlist_UseSkinColor.set(prefs, 0);
  // WriteText puts raw text under the key, which is how a colour name that the page cannot parse
  // gets into the store. Own colours are switched on first, since otherwise the page would skip
  // the key and the test would prove nothing.
  S::WriteText(&prefs, *S::Playlist_SelectionColor.row(), QStringLiteral("clNoSuchColour"));
  PlaylistPage page(&prefs, nullptr);
  page.Setup();
  ASSERT_TRUE(apply(&page));
  EXPECT_EQ(S::Playlist_SelectionColor.text(prefs), QStringLiteral("clNoSuchColour"));
  // The unreadable text is kept only until a colour is set. The same page is applied twice, so the
  // first store must not make it treat the later change as already handled.
  control<ColourBox>(&page, "cbSelectionColor")->SetColor(0x0000FF);
  ASSERT_TRUE(apply(&page));
  EXPECT_EQ(S::Playlist_SelectionColor.text(prefs), QStringLiteral("clRed"));
}

TEST_F(PagesTest, PlaylistPreviewRowsFollowTheFontAndTheNumbers) {
  PlaylistPage page(&prefs, nullptr);
  page.Setup();
  TFontSpec font;
  font.Font.setFamily(QStringLiteral("DejaVu Sans"));
  font.Font.setPointSize(16);
  // The font reaches the preview at once and the settings only on apply, where it is split into a
  // name key and a size key.
  page.SetPreviewFont(font);
  EXPECT_EQ(page.Preview()->RowHeight(), 26);
  EXPECT_TRUE(page.Preview()->RowText(1).startsWith(QStringLiteral("01.")));
  // The number is part of the row's text, as in "01.". Clearing the box must rebuild that text
  // before OK, so the leading 0 is gone while the page is still open.
  control<QCheckBox>(&page, "cbNumbers")->setChecked(false);
  EXPECT_FALSE(page.Preview()->RowText(1).startsWith(QStringLiteral("0")));
  ASSERT_TRUE(apply(&page));
  EXPECT_EQ(S::Playlist_Font_Size.get(prefs), 16);
  EXPECT_EQ(S::Playlist_Font_Name.get(prefs), QStringLiteral("DejaVu Sans"));
  EXPECT_FALSE(S::Playlist_ShowNumbers.get(prefs));
}

TEST_F(PagesTest, PlaylistOpenedWithSeveralCopiesAllowedWritesNothingUntilOk) {
  // With several copies allowed, the page shows the audio list box disabled and unchecked,
  // although its key holds true. The test separates this display from the stored value.
  S::FrontEnd_MultiInstance.set(prefs, true);
  S::Zarar_Skin_MinAudioList.set(prefs, true);
  const QByteArray before = prefs.ToXml();
  {
    OptionsForm form(&prefs);
    form.ShowPage(2);
    // ShowPage comes first, and page 2 of the form is the playlist page whose box is looked up
    // here.
    auto *box = control<QCheckBox>(form.Page(2), "cbMinAudioList");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    form.CancelClose();
  }
  CXMLPrefs after;
  // Loading the written XML into a second store checks what a saved settings file would contain.
  ASSERT_TRUE(after.LoadFromData(prefs.ToXml()));
  EXPECT_TRUE(S::Zarar_Skin_MinAudioList.get(after)) << "opening and Cancel write nothing";
  OptionsForm form(&prefs);
  form.ShowPage(2);
  form.ApplyAll();
  // OK stores what the box shows, so the true set above becomes false here, although nobody
  // clicked the box.
  EXPECT_FALSE(S::Zarar_Skin_MinAudioList.get(prefs));
  (void)before;
}

TEST_F(PagesTest, PlaylistAudioSkinIsMatchedExactlyAndNeverTheVideoSkin) {
  const QString dir = qxtest::freshDir(QStringLiteral("program"));
  // A folder with .qxs inside its name must stay out of the list, just as notes.txt must.
  QDir().mkpath(dir + QStringLiteral("/Skins/Folder.qxs.d"));
  for (const char *name : {"Blue.qxs", "DarkBlue.qxs", "Video.ZIP", "notes.txt", "Amp 2.qxs"})
    qxtest::writeFile(dir + QStringLiteral("/Skins/") + QLatin1String(name), "x");
  // The fixed entry comes first and the files follow in name order. The extension is matched in
  // capitals too, and the video skin is still listed: it is only barred from being stored.
  EXPECT_EQ(PlaylistPage::ListAudioSkins(dir + QStringLiteral("/Skins"), QStringLiteral("Video.ZIP")),
            (QStringList{QStringLiteral("<DX-47>"), QStringLiteral("Amp 2.qxs"), QStringLiteral("Blue.qxs"),
                         QStringLiteral("DarkBlue.qxs"), QStringLiteral("Video.ZIP")}));
  // A missing folder gives an entirely empty list, without even the fixed first entry.
  EXPECT_EQ(PlaylistPage::ListAudioSkins(dir + QStringLiteral("/missing"), QStringLiteral("<DX-47>")), QStringList());

  // Points the pages below at the test's own program folder. The variable belongs to the whole
  // process, so it has to be removed at the end or later tests would see these skins.
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  S::Zarar_Skin_SkinA.set(prefs, QStringLiteral("Blue.qxs"));
  S::Zarar_Skin_SkinV.set(prefs, QStringLiteral("Video.ZIP"));
  S::Zarar_Skin_MinAudioList.set(prefs, true);
  {
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    auto *box = control<QComboBox>(&page, "cbAudioSkin");
    EXPECT_EQ(box->currentText(), QStringLiteral("Blue.qxs")) << "not DarkBlue.qxs, which also holds the name";
    // The video skin chosen: the choice moves to the row before it on store.
    box->setCurrentIndex(box->findText(QStringLiteral("Video.ZIP")));
    ASSERT_TRUE(apply(&page));
    // The rows are <DX-47>, Amp 2, Blue, DarkBlue and Video.ZIP. Row 4 is the video skin, so row
    // 3, DarkBlue.qxs, is stored.
    EXPECT_EQ(S::Zarar_Skin_SkinA.get(prefs), QStringLiteral("DarkBlue.qxs"));
  }
  {
    // An audio skin that is not listed stays as it is.
    S::Zarar_Skin_SkinA.set(prefs, QStringLiteral("Gone.qxs"));
    PlaylistPage page(&prefs, nullptr);
    page.Setup();
    // Index -1 means that no row is chosen. The store step must then leave the key alone, or
    // opening the page and pressing OK would lose the name of a skin that is absent for now.
    EXPECT_EQ(control<QComboBox>(&page, "cbAudioSkin")->currentIndex(), -1);
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Zarar_Skin_SkinA.get(prefs), QStringLiteral("Gone.qxs"));
  }
  qunsetenv("QX_PROGRAM_DIR");
}

TEST_F(PagesTest, LeavingTheAudioModeWidensTheWindowAndLeavesRoomBesideThePlaylist) {
  using W = PlaylistPage::Widths;
  // Two steps give the result. The window grows to the initial width, held between 220 and 800, if
  // it is narrower. The playlist then keeps its width if 100 remains beside it, else takes the
  // saved width, else the window less 100. For {615, 560, 615, 540}, 560 leaves 55 and 540 leaves
  // 75, so the playlist gets 615 - 100 = 515.
  struct Case {
    int window, playlist, init, saved;
    W after;
  } cases[] = {
      {250, 200, 615, 160, {615, 200}},  // narrow audio window: the video skin's width
      {700, 160, 615, 160, {700, 160}},  // already wide enough, room beside the playlist
      {300, 250, 100, 160, {300, 160}},  // the initial width is never below 220; the saved width
      {615, 560, 615, 540, {615, 515}},  // even the saved width leaves less than 100: exactly 100
      {615, 420, 900, 160, {800, 420}},  // the initial width is at most 800
  };
  for (const Case &c : cases)
    EXPECT_TRUE(PlaylistPage::WidthsLeavingAudioMode(c.window, c.playlist, c.init, c.saved) == c.after)
        << c.window << " " << c.playlist;
}

// ------------------------------------------------------------------------------------------
// Sound page

using Devices = QVector<QPair<QString, QString>>;
// Each pair is the name shown and the device id. The sound key holds the shown name, as the cases
// below show, so a device is found again by its name and not by its id.
const Devices kDevices = {{QStringLiteral("Autoselect device"), QStringLiteral("auto")},
                          {QStringLiteral("QX Main"), QStringLiteral("pulse/qxmain")},
                          {QStringLiteral("QX Second"), QStringLiteral("pulse/qxsecond")}};

// A stored name is matched without regard to letter case. One that matches nothing is shown as it
// stands, and OK writes it back. Apply compares the stored text before and after, and a difference
// asks for the media to be reloaded, not for a restart.
TEST_F(PagesTest, SoundDeviceChoiceKeepsWhatItCannotShowAndReloadsOnlyOnAChange) {
  struct Case {
    const char *stored;
    Devices devices;
    int pick;                // row to choose; -1 leaves the loaded choice
    const char *shown;       // text of the chosen row after loading
    const char *storedAfter;
    bool reload;
  } cases[] = {
      {"Default DirectSound Device", kDevices, -1, "Autoselect device", "Default DirectSound Device", false},
      {"qx second", kDevices, -1, "QX Second", "QX Second", true},  // the enumerated capitals
      {"QX Second", kDevices, 1, "QX Second", "QX Main", true},
      {"QX Second", kDevices, 0, "QX Second", "Autoselect device", true},
      {"USB Headset", kDevices, -1, "USB Headset", "USB Headset", false},  // unplugged: kept
      {"USB Headset", {}, -1, "USB Headset", "USB Headset", false},       // no renderer list
      {"", {}, -1, "", "", false},
  };
  for (const Case &c : cases) {
    S::Sound_OutDevice.set(prefs, QString::fromUtf8(c.stored));
    // The device list comes from a callback, so the test needs no sound system. The lambda holds c
    // by reference, which is fine because the page dies at the end of each pass.
    SoundPage page(&prefs, nullptr, [&c] { return c.devices; });
    page.Setup();
    // The text is compared and not the row number, because a kept name such as USB Headset has no
    // row of its own in kDevices.
    EXPECT_EQ(page.DeviceBox()->currentText(), QString::fromUtf8(c.shown)) << c.stored;
    if (c.pick >= 0) page.DeviceBox()->setCurrentIndex(c.pick);
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Sound_OutDevice.get(prefs), QString::fromUtf8(c.storedAfter)) << c.stored;
    // A change of capitals counts: "qx second" becomes "QX Second", so the flag is set although
    // the user chose nothing.
    EXPECT_EQ(page.NeedReloadMedia, c.reload) << c.stored;
    EXPECT_FALSE(page.NeedRestart) << c.stored;
  }
}

TEST_F(PagesTest, SoundMasterVolumeAsksForARestartAndStreamsMapToRows) {
  // Row 0 stands for no fixed stream and is stored as -1. Stored 3 and 6 match their rows, while 0
  // and the out-of-range 9 both show row 0 and so come back as -1 after OK.
  struct Case {
    int stored, row, storedBack;
  } cases[] = {{-1, 0, -1}, {0, 0, -1}, {3, 3, 3}, {6, 6, 6}, {9, 0, -1}};
  for (const Case &c : cases) {
    S::Sound_DefaultStream.set(prefs, c.stored);
    SoundPage page(&prefs, nullptr, [] { return kDevices; });
    page.Setup();
    EXPECT_EQ(control<QComboBox>(&page, "cbDefAudioStream")->currentIndex(), c.row) << c.stored;
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Sound_DefaultStream.get(prefs), c.storedBack) << c.stored;
    EXPECT_FALSE(page.NeedRestart);
  }
  SoundPage page(&prefs, nullptr, [] { return kDevices; });
  page.Setup();
  // The system volume box depends on this one and must follow it at once, before apply. Changing
  // the master volume setting asks for a restart but not for a reload.
  auto *master = control<QCheckBox>(&page, "cbVolumeMaster");
  EXPECT_FALSE(control<QWidget>(&page, "cbUseSystemVolume")->isEnabled());
  master->setChecked(true);
  EXPECT_TRUE(control<QWidget>(&page, "cbUseSystemVolume")->isEnabled());
  ASSERT_TRUE(apply(&page));
  EXPECT_TRUE(page.NeedRestart);
  EXPECT_FALSE(page.NeedReloadMedia);
}

// ------------------------------------------------------------------------------------------
// List dialog

QStringList children(const CXMLPrefs &prefs, const S::Element &list, const char *attr) {
  // Gives one "value|element" text per child in document order, for example "Russian|DefStream".
  // It reads the XML itself, so a row written under a wrong element name shows up as well as a
  // wrong value.
  QStringList out;
  prefs.WithDocument([&](pugi::xml_node root) {
    for (pugi::xml_node n : S::FindList(root, list).children())
      out << QString::fromUtf8(n.attribute(attr).as_string()) + QLatin1Char('|') + QString::fromUtf8(n.name());
  });
  return out;
}

TEST_F(PagesTest, ListDialogChecksTextsAsItsListNeeds) {
  // A folder must start with a dot, with "~/" or with a single slash. A bare name, a drive letter,
  // a double slash, "~" alone and an empty text are refused, while "..x" passes because nothing
  // more is asked after the dot. A language needs at least two characters.
  struct Case {
    ListCheck check;
    const char *text;
    bool ok;
  } cases[] = {
      {ListCheck::Folder, ".", true},          {ListCheck::Folder, "./", true},
      {ListCheck::Folder, "./subs", true},     {ListCheck::Folder, "..x", true},
      {ListCheck::Folder, "/media/subs", true}, {ListCheck::Folder, "~/subs", true},
      {ListCheck::Folder, "subs", false},      {ListCheck::Folder, "C:", false},
      {ListCheck::Folder, "//server/x", false}, {ListCheck::Folder, "", false},
      {ListCheck::Folder, "~", false},         {ListCheck::Folder, "./", true},
      {ListCheck::Language, "R", false},       {ListCheck::Language, "RU", true},
      {ListCheck::Language, "", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ListDialog::IsValid(c.check, QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST_F(PagesTest, ListDialogEnterValidatesLikeAddAndEscapeSavesButTheCloseBoxDoesNot) {
  {
    ListDialog d(&prefs, kAudioLanguages);
    EXPECT_EQ(d.Rows(), (QStringList{QStringLiteral("Russian"), QStringLiteral("Rus"), QStringLiteral("RU")}));
    d.Edit()->setText(QStringLiteral("E"));
    // The key goes straight to the edit field. sendEvent returns only after the event is handled,
    // so the next line can check the rows without a visible window or a running event loop.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(d.Edit(), &enter);
    EXPECT_EQ(d.Rows().size(), 3) << "too short, also by Enter";
    EXPECT_FALSE(d.Changed);
    // The refusal is told to the user once, and the rows and the Changed flag stay as they were.
    EXPECT_EQ(dialogs.messages.size(), 1);
    d.Edit()->setText(QStringLiteral("English"));
    QCoreApplication::sendEvent(d.Edit(), &enter);
    EXPECT_EQ(d.Rows().last(), QStringLiteral("English"));
    EXPECT_TRUE(d.Changed) << "Enter marks the change";
    // An accepted text is cleared from the field, so a second Enter cannot add the same row again.
    EXPECT_TRUE(d.Edit()->text().isEmpty());
    // The dialog now holds four rows, but reject drops them without storing, so the three rows
    // checked below are the old ones.
    d.reject();  // the close box
  }
  EXPECT_EQ(children(prefs, S::Sound_DefaultAudioLang_List, "langstr").size(), 3) << "the close box writes nothing";
  {
    ListDialog d(&prefs, kAudioLanguages);
    d.Edit()->setText(QStringLiteral("Deutsch"));
    ASSERT_TRUE(d.Add());
    // QDialog by itself turns Escape into reject, which here discards the changes. The dialog must
    // therefore catch the key earlier and store, even when the focus is on the list and not on the
    // edit field.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d.List(), &esc);
  }
  EXPECT_EQ(children(prefs, S::Sound_DefaultAudioLang_List, "langstr"),
            (QStringList{QStringLiteral("Russian|DefStream"), QStringLiteral("Rus|DefStream"), QStringLiteral("RU|DefStream"),
                         QStringLiteral("Deutsch|DefStream")}));
}

TEST_F(PagesTest, ListDialogRefusesThe256thRowAndKeepsALongerStoredListWhole) {
  // 300 stored rows: all shown and written back.
  prefs.WithDocument([](pugi::xml_node root) {
    // The default folders are removed first, so row i of the list is exactly folder i.
    pugi::xml_node list = S::FindList(root, S::Subtitles_Folder_List);
    while (list.first_child()) list.remove_child(list.first_child());
    for (int i = 0; i < 300; ++i) {
      pugi::xml_node n = list.append_child("Dir");
      // pugixml copies the text, so the temporary byte array may vanish at the end of the
      // statement.
      n.append_attribute("src").set_value(QStringLiteral("./s%1").arg(i).toUtf8().constData());
      // Odd rows are recursive and even ones are not. With neighbours that differ, a flag that
      // slipped by one row would be noticed below.
      n.append_attribute("Recursive").set_value(i % 2 ? "1" : "0");
    }
  });
  {
    ListDialog d(&prefs, kSubtitleFolders);
    EXPECT_EQ(d.Rows().size(), 300);
    // The row limit binds only what Add puts in. Loading and storing do not cut the list, since a
    // longer one may already be in the user's settings and its last rows would be lost.
    d.Edit()->setText(QStringLiteral("./one more"));
    EXPECT_FALSE(d.Add());
    EXPECT_FALSE(d.Changed);
    ASSERT_TRUE(d.Store());
  }
  const QStringList stored = children(prefs, S::Subtitles_Folder_List, "src");
  ASSERT_EQ(stored.size(), 300);
  // The last row is checked besides the count, so a list that was cut, refilled or reordered would
  // not pass.
  EXPECT_EQ(stored[299], QStringLiteral("./s299|Dir"));
  {
    ListDialog d(&prefs, kSubtitleFolders);
    EXPECT_TRUE(d.Flags()[1]);
    EXPECT_FALSE(d.Flags()[2]);
    // Down to 254 rows: one more fits, the next does not.
    while (d.Rows().size() > 254) {
      // Remove works on the current row, so one has to be chosen on each pass. Going from 300 rows
      // to 254 takes 46 removals.
      d.List()->setCurrentRow(0);
      ASSERT_TRUE(d.Remove());
    }
    d.Edit()->setText(QStringLiteral("./a"));
    EXPECT_TRUE(d.Add());
    EXPECT_FALSE(d.Add());
    EXPECT_EQ(d.Rows().size(), 255);
  }
}

TEST_F(PagesTest, ListDialogRemoveKeepsTheOtherRowsFlagsAndOddTextsRoundTrip) {
  const QStringList odd = {QStringLiteral("./with space"), QStringLiteral("./\"quoted\" & <tag>"),
                           QStringLiteral("/home/user/Субтитры"), QStringLiteral("~/字幕")};
  {
    ListDialog d(&prefs, kSubtitleFolders);
    while (d.Rows().size() > 0) {
      d.List()->setCurrentRow(0);
      d.Remove();
    }
    for (const QString &t : odd) {
      d.Edit()->setText(t);
      ASSERT_TRUE(d.Add()) << t.toStdString();
    }
    // The flag box acts on the current row, and new rows start with their flag off. Rows 0 and 2
    // are switched on, which gives on, off, on, off.
    d.List()->setCurrentRow(0);
    // click toggles the box and emits the signals of a real mouse click, unlike setChecked, which
    // emits no clicked.
    d.FlagBox()->click();
    d.List()->setCurrentRow(2);
    d.FlagBox()->click();
    d.List()->setCurrentRow(1);
    ASSERT_TRUE(d.Remove());
    // After a removal the row before it becomes current, so a following action has a row to work
    // on.
    EXPECT_EQ(d.List()->currentRow(), 0);
    ASSERT_TRUE(d.Store());
  }
  // The way through text proves that quotes, the ampersand, angle brackets and letters outside
  // ASCII are escaped and read back unchanged.
  CXMLPrefs reread;
  ASSERT_TRUE(reread.LoadFromData(prefs.ToXml()));
  ListDialog d(&reread, kSubtitleFolders);
  EXPECT_EQ(d.Rows(), (QStringList{odd[0], odd[2], odd[3]}));
  // Taking row 1 out of on, off, on, off must leave on, on, off. Flags that did not move up with
  // their rows would give on, off, on.
  EXPECT_EQ(d.Flags(), (QVector<bool>{true, true, false}));
}

// ------------------------------------------------------------------------------------------
// Video page

TEST_F(PagesTest, VideoOutputRowsOfferedByTheLibraryAndReloadOnlyOnAChange) {
  // A stored row outside the offered list shows the first row, and OK then stores that row and
  // asks for a reload. Row 7 exists only while madVR is offered, since the list has 8 rows with it
  // and 7 without it.
  struct Case {
    int stored;
    bool madVr;
    int shown;
    int storedAfter;
    bool reload;
  } cases[] = {
      {4, true, 4, 4, false},
      {9, true, 0, 0, true},    // beyond the list: the first row, stored on OK
      {7, false, 0, 0, true},   // madVR left out: a valid row stays chosen, never -1
      {-1, true, 0, 0, true},
  };
  for (const Case &c : cases) {
    S::Video_Renderer_Type.set(prefs, c.stored);
    S::Zarar_MadVr.set(prefs, c.madVr);
    VideoPage page(&prefs, nullptr);
    page.Setup();
    EXPECT_EQ(page.RendererBox()->count(), c.madVr ? 8 : 7);
    EXPECT_EQ(page.RendererBox()->currentIndex(), c.shown) << c.stored;
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Video_Renderer_Type.get(prefs), c.storedAfter) << c.stored;
    EXPECT_EQ(page.NeedReloadMedia, c.reload) << c.stored;
  }
  // A row the library cannot use is refused with a message; the first row is chosen.
  S::Zarar_MadVr.set(prefs, true);
  S::Video_Renderer_Type.set(prefs, 2);
  // The third argument tells which rows the video library can use, so a refusal can be tested
  // without depending on the installed library.
  VideoPage page(&prefs, nullptr, [](int row) { return row != 5; });
  page.Setup();
  page.RendererBox()->setCurrentIndex(5);
  // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user. The test
  // emits it by hand because the page checks the row on that signal.
  Q_EMIT page.RendererBox()->activated(5);
  // The choice falls to the first usable row and not back to row 2, which was stored before.
  EXPECT_EQ(page.RendererBox()->currentIndex(), 0);
  EXPECT_EQ(dialogs.messages.size(), 1);

  // With the first rows unusable, a stored row that is not offered and a refused choice both
  // land on the first row the library can use.
  S::Video_Renderer_Type.set(prefs, 9);
  // Rows 0 and 1 are unusable here, so the fallback must search for the first usable row, 2, and
  // not simply take row 0.
  VideoPage later(&prefs, nullptr, [](int row) { return row >= 2 && row != 5; });
  later.Setup();
  EXPECT_EQ(later.RendererBox()->currentIndex(), 2);
  later.RendererBox()->setCurrentIndex(5);
  Q_EMIT later.RendererBox()->activated(5);
  EXPECT_EQ(later.RendererBox()->currentIndex(), 2);
  // One message came from the page before and one from the refused row 5. Moving the stored 9 to
  // row 2 while loading is silent.
  EXPECT_EQ(dialogs.messages.size(), 2);
  ASSERT_TRUE(apply(&later));
  EXPECT_EQ(S::Video_Renderer_Type.get(prefs), 2);
}

TEST_F(PagesTest, VideoSpeedSnapsAndTheOptionMatrixFollowsTheRow) {
  // Above 20 the speed snaps to the nearest of 20, 30, 40 and 80, and a value exactly between two
  // goes to the lower one: 25 gives 20 and 26 gives 30, 60 gives 40 and 61 gives 80.
  struct Snap {
    int in, out;
  } snaps[] = {{1, 1}, {20, 20}, {21, 20}, {25, 20}, {26, 30}, {35, 30}, {36, 40}, {60, 40}, {61, 80}, {80, 80}};
  for (const Snap &s : snaps) EXPECT_EQ(VideoPage::SnapSpeed(s.in), s.out) << s.in;
  VideoPage page(&prefs, nullptr);
  page.Setup();
  // The slider itself is moved to the snapped value. The label shows a tenth of it, so 20 reads as
  // 2.0, with the decimal sign of the current locale.
  page.SpeedBar()->setValue(22);
  EXPECT_EQ(page.SpeedBar()->value(), 20);
  EXPECT_EQ(page.SpeedLabel()->text(), QStringLiteral("x") + QLocale().toString(2.0, 'f', 1));
  // The vector holds one flag for each renderer option and tells which of them a row can use. Row
  // 4 has just the fifth, and a row number of -1 gives an empty vector.
  EXPECT_EQ(VideoPage::RendererOptions(2), (QVector<bool>{1, 1, 1, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(VideoPage::RendererOptions(4), (QVector<bool>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(VideoPage::RendererOptions(-1).isEmpty());
  page.RendererBox()->setCurrentIndex(6);
  // The option controls are switched by activated as well, so this signal has to follow the change
  // of row.
  Q_EMIT page.RendererBox()->activated(6);
  EXPECT_TRUE(control<QWidget>(&page, "edtTargetSync")->isEnabled());
  EXPECT_FALSE(control<QWidget>(&page, "cbOptsYUV")->isEnabled());
}

TEST_F(PagesTest, VideoTextFieldsStoreOnlyWhatTheirKeysHold) {
  VideoPage page(&prefs, nullptr);
  page.Setup();
  auto *seek = control<QLineEdit>(&page, "edKeySeek");
  auto *jump = control<QLineEdit>(&page, "edKeyJump");
  auto *ratio = control<QLineEdit>(&page, "edAspectRatio");
  auto *target = control<QLineEdit>(&page, "edtTargetSync");
  // A paste of letters is refused by the fields.
  seek->clear();
  // insert is checked by the field's validator, as typing and pasting are. The whole text is
  // refused and not trimmed to 12, so the field stays empty.
  seek->insert(QStringLiteral("12ab"));
  EXPECT_EQ(seek->text(), QString());
  seek->insert(QStringLiteral("12"));
  jump->clear();
  // setText is not held back by a validator, so half a ratio can stand in the field. The store
  // step has to check the text itself and keep 47:20.
  ratio->setText(QStringLiteral("16:"));  // half a ratio: the stored one stays
  target->clear();
  target->insert(QStringLiteral("x"));
  // Row 0 is not the 'while playing' choice, so the keep flag must be stored as false even though
  // its box is checked.
  control<QComboBox>(&page, "cbOnTop")->setCurrentIndex(0);
  control<QCheckBox>(&page, "cbKeepOnTop")->setChecked(true);
  ASSERT_TRUE(apply(&page));
  EXPECT_EQ(S::Seek_KeySeek.get(prefs), 12);
  EXPECT_EQ(S::Seek_KeyJump.get(prefs), 10) << "an empty jump step is 10";
  EXPECT_EQ(S::Video_AspectRatioCustom.get(prefs), QStringLiteral("47:20"));
  EXPECT_EQ(S::Video_Renderer_Sync_TargetOffset.text(prefs), QStringLiteral("12.0"));
  EXPECT_FALSE(S::Video_OnTop_Keep.get(prefs)) << "keeping on top goes with 'while playing' only";
}

TEST_F(PagesTest, VideoEmptiedScreenshotFolderBecomesThePicturesFolder) {
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  QDir().mkpath(home + QStringLiteral("/Pictures"));
  // The page finds the pictures folder through HOME. The old value is kept and put back at the
  // end, because the variable belongs to the whole process.
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.toUtf8());
  S::App_ScreenShotDir.set(prefs, home + QStringLiteral("/gone"));
  VideoPage page(&prefs, nullptr);
  page.Setup();
  control<QLineEdit>(&page, "edScrShDir")->clear();
  ASSERT_TRUE(apply(&page));
  const QString folder = S::App_ScreenShotDir.get(prefs);
  EXPECT_TRUE(folder.endsWith(QStringLiteral("/Velvane"))) << folder.toStdString();
  // Apply also creates the folder, so the stored path can be used for a screenshot straight away.
  EXPECT_TRUE(QFileInfo(folder).isDir());
  qputenv("HOME", oldHome);
}

// ------------------------------------------------------------------------------------------
// DVD page

TEST_F(PagesTest, DvdLanguagesKeepAStoredNameTheRendererDoesNotOffer) {
  S::DVD_Langs_Menu.set(prefs, QStringLiteral("english"));
  S::DVD_Langs_Audio.set(prefs, QStringLiteral("Klingon"));
  S::DVD_Langs_Subs.set(prefs, QStringLiteral("Default"));
  const QStringList offered = {QStringLiteral("Default"), QStringLiteral("English"), QStringLiteral("German")};
  {
    DvdPage page(&prefs, nullptr, [&] { return offered; });
    page.Setup();
    EXPECT_EQ(page.LanguageBox(0)->currentText(), QStringLiteral("English"));
    EXPECT_EQ(page.LanguageBox(1)->currentText(), QStringLiteral("Klingon"));
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::DVD_Langs_Audio.get(prefs), QStringLiteral("Klingon"));
    EXPECT_EQ(S::DVD_Langs_Menu.get(prefs), QStringLiteral("English"));
  }
  {
    // No renderer list at all: every stored name stays.
    DvdPage page(&prefs, nullptr, [] { return QStringList(); });
    // An empty list must not be read as a list in which no name is valid, or OK would wipe the
    // stored languages.
    page.Setup();
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::DVD_Langs_Subs.get(prefs), QStringLiteral("Default"));
    EXPECT_FALSE(page.NeedRestart || page.NeedReloadMedia);
  }
  // The path rules.
  S::DVD_Dir_LastUsed.set(prefs, true);
  DvdPage page(&prefs, nullptr, [] { return QStringList(); });
  page.Setup();
  EXPECT_FALSE(control<QWidget>(&page, "edtPath")->isEnabled());
  control<QRadioButton>(&page, "rbUserDefined")->setChecked(true);
  EXPECT_TRUE(control<QWidget>(&page, "edtPath")->isEnabled());
  control<QLineEdit>(&page, "edtPath")->setText(QStringLiteral("/tmp"));
  ASSERT_TRUE(apply(&page));
  EXPECT_FALSE(S::DVD_Dir_LastUsed.get(prefs));
  EXPECT_EQ(S::DVD_Dir_src.get(prefs), QStringLiteral("/tmp"));
}

}  // namespace

namespace {

// ------------------------------------------------------------------------------------------
// DirectShow and AviSynth pages

TEST_F(PagesTest, DecoderHeadersFollowTheirRowsAndOnlyDecodersAskForAReload) {
  {
    DirectShowPage page(&prefs, nullptr);
    page.Setup();
    QListWidget *dec = page.Decoders();
    ASSERT_EQ(dec->count(), 54);
    EXPECT_EQ(dec->item(0)->checkState(), Qt::Checked);
    dec->item(0)->setCheckState(Qt::Unchecked);  // the video header clears every video row
    for (int i = 1; i < DirectShowPage::kAudioHeaderRow; ++i) EXPECT_EQ(dec->item(i)->checkState(), Qt::Unchecked) << i;
    // Row 32 lies past the video rows and must keep its check: a header reaches only the rows of
    // its own group.
    EXPECT_EQ(dec->item(32)->checkState(), Qt::Checked);
    // The header follows a single checked row but must not spread its new check down again.
    // Otherwise the XVID flag tested below would come back as true.
    dec->item(3)->setCheckState(Qt::Checked);  // one row checks its header again
    EXPECT_EQ(dec->item(0)->checkState(), Qt::Checked);
    ASSERT_TRUE(apply(&page));
    EXPECT_TRUE(page.NeedReloadMedia);
    EXPECT_FALSE(S::Codecs_Video_H264DXVA.get(prefs));
    EXPECT_TRUE(S::Codecs_VideoFlag.find(QStringLiteral("H264")).get(prefs));
    EXPECT_FALSE(S::Codecs_VideoFlag.find(QStringLiteral("XVID")).get(prefs));
    EXPECT_TRUE(S::Codecs_VideoFlag.find(QStringLiteral("CVID")).get(prefs)) << "a key the page does not show is left";
  }
  DirectShowPage page(&prefs, nullptr);
  page.Setup();
  // The splitter list has a header in row 0 that works in the same way, but changing splitters
  // asks for no reload.
  page.Splitters()->item(0)->setCheckState(Qt::Unchecked);
  for (int i = 1; i < page.Splitters()->count(); ++i) EXPECT_EQ(page.Splitters()->item(i)->checkState(), Qt::Unchecked);
  ASSERT_TRUE(apply(&page));
  EXPECT_FALSE(page.NeedReloadMedia) << "splitters alone";
  EXPECT_FALSE(S::Codecs_SplitterFlag.find(QStringLiteral("MATROSKA")).get(prefs));
}

TEST_F(PagesTest, HardwareDecodingValuesLiveInTheRegistryStoreAndAskForAReloadWhenChanged) {
  P::RegistryStore &hkcu = P::RegistryStore::instance(P::RegistryStore::Root::CurrentUser);
  const QString key = HwDecoderValues::Key();
  const QString compatName = QStringLiteral("DXVACheckCompatibility"), sdName = QStringLiteral("DisableDXVA_SD");
  // The registry store is shared and outlives the page and the fixture. Deleting the key gives a
  // known start, whatever ran before.
  hkcu.deleteKey(key);
  {
    DirectShowPage page(&prefs, nullptr);
    page.Setup();
    auto *compat = control<QComboBox>(&page, "cbDXVACompatCheck");
    auto *sd = control<QCheckBox>(&page, "cbDisDxvaSD");
    ASSERT_EQ(compat->count(), 4);
    EXPECT_EQ(compat->currentIndex(), 3) << "no key: no check";
    EXPECT_TRUE(sd->isChecked());
    ASSERT_TRUE(apply(&page));
    // Writing the key for the first time is no change: 3 and 1 are what the page already showed
    // for a missing key.
    EXPECT_FALSE(page.NeedReloadMedia) << "nothing changed";
    ASSERT_TRUE(hkcu.keyExists(key)) << "apply makes the key";
    // A missing value would read as -1, which matches none of the numbers expected here, so it
    // cannot pass for a stored one.
    EXPECT_EQ(hkcu.readInteger(key, compatName).value_or(-1), 3);
    EXPECT_EQ(hkcu.readInteger(key, sdName).value_or(-1), 1);
  }
  {
    DirectShowPage page(&prefs, nullptr);
    page.Setup();
    control<QComboBox>(&page, "cbDXVACompatCheck")->setCurrentIndex(1);
    control<QCheckBox>(&page, "cbDisDxvaSD")->setChecked(false);
    ASSERT_TRUE(apply(&page));
    EXPECT_TRUE(page.NeedReloadMedia);
    EXPECT_EQ(hkcu.readInteger(key, compatName).value_or(-1), 1);
    EXPECT_EQ(hkcu.readInteger(key, sdName).value_or(-1), 0);
    // Reads the same key through HwDecoderValues, so the names and meanings written by the page
    // must agree with that reader: a stored 0 gives offForSD false.
    const THwDecoderValues read = HwDecoderValues::Read();
    EXPECT_EQ(read.compatCheck, 1);
    EXPECT_FALSE(read.offForSD);
  }
  // Values the decoder cannot hold show its defaults; the video header switches the controls.
  hkcu.writeInteger(key, compatName, 7);
  hkcu.writeString(key, sdName, QStringLiteral("yes"));
  DirectShowPage page(&prefs, nullptr);
  page.Setup();
  EXPECT_EQ(control<QComboBox>(&page, "cbDXVACompatCheck")->currentIndex(), 3);
  EXPECT_TRUE(control<QCheckBox>(&page, "cbDisDxvaSD")->isChecked());
  page.Decoders()->item(0)->setCheckState(Qt::Unchecked);
  for (const char *name : {"cbDXVACompatCheck", "lblDXVACompat", "cbDisDxvaSD"})
    EXPECT_FALSE(control<QWidget>(&page, name)->isEnabled()) << name;
  // Checking one video row checks the header again, and that in turn has to enable the hardware
  // controls.
  page.Decoders()->item(3)->setCheckState(Qt::Checked);
  EXPECT_TRUE(control<QWidget>(&page, "cbDXVACompatCheck")->isEnabled());
}

TEST_F(PagesTest, AviSynthTemplatesByExactNameAndAnUnlistedOneSelectsTheFirst) {
  const QString dir = qxtest::freshDir(QStringLiteral("program"));
  QDir().mkpath(dir + QStringLiteral("/Plugins/AviSynth"));
  // The extension is in capitals here and in small letters below, and both files are listed.
  // Together with the ignored readme.txt this makes the count of 2.
  qxtest::writeFile(dir + QStringLiteral("/Plugins/AviSynth/Sharpen.AVS"), "Sharpen({SOURCE})\n");
  qxtest::writeFile(dir + QStringLiteral("/Plugins/AviSynth/blockbuster.avs"), "Blockbuster({SOURCE})\n");
  qxtest::writeFile(dir + QStringLiteral("/Plugins/AviSynth/readme.txt"), "x");
  qputenv("QX_PROGRAM_DIR", dir.toUtf8());
  {
    AviSynthPage page(&prefs, nullptr);  // stored "BlockBuster.avs": differs in letter case
    page.Setup();
    ASSERT_EQ(page.Templates()->count(), 2);
    ASSERT_EQ(page.Templates()->currentRow(), 0) << "the first template is chosen";
    // The name is taken from the list, so the test does not depend on which of the two templates
    // is sorted first.
    const QString first = page.Templates()->item(0)->text();
    EXPECT_TRUE(page.Text()->toPlainText().contains(QFileInfo(first).completeBaseName(), Qt::CaseInsensitive))
        << "the first template's text is shown";
    // Text typed into the box is not written back to a template. Apply stores only the name of the
    // chosen row, even when the page itself chose it.
    page.Text()->setPlainText(QStringLiteral("typed"));
    ASSERT_TRUE(apply(&page));
    EXPECT_EQ(S::Modules_AviSynth_Script.get(prefs), first);
    EXPECT_EQ(qxtest::readFile(dir + QStringLiteral("/Plugins/AviSynth/blockbuster.avs")), QByteArray("Blockbuster({SOURCE})\n"));
  }
  S::Modules_AviSynth_Script.set(prefs, QStringLiteral("Sharpen.AVS"));
  AviSynthPage page(&prefs, nullptr);
  page.Setup();
  EXPECT_EQ(page.Templates()->currentItem()->text(), QStringLiteral("Sharpen.AVS"));
  EXPECT_TRUE(page.Text()->toPlainText().contains(QStringLiteral("Sharpen")));
  // The chosen row replaces the stored name on apply. Here row 0 is picked by hand, while above it
  // was the fallback.
  page.Templates()->setCurrentRow(0);
  ASSERT_TRUE(apply(&page));
  EXPECT_EQ(S::Modules_AviSynth_Script.get(prefs), page.Templates()->item(0)->text());
  qunsetenv("QX_PROGRAM_DIR");
}

}  // namespace
