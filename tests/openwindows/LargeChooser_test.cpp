// The large-type choosers and their list controls: row height and colour rules of the list, the
// skinned scroll bar's repeat, folder listing, and the media chooser driven as a remote does
// (moves, enter, up a level, play), each key acting once.
#include "core/SettingsSchema.h"
#include "openwindows/LargeChooser.h"
#include "openwindows/SkinListBox.h"
#include "tests/openwindows/FakeHost.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

// Sends the event directly, so its handler has finished on return. On release the held buttons are
// empty, as Qt reports the state after the event. The fixed x of 5 lies inside the 15 pixel wide
// bar.
void mouse(QWidget *w, QEvent::Type type, int y) {
  QMouseEvent e(type, QPointF(5, y), w->mapToGlobal(QPointF(5, y)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Sends both halves of a key stroke, so a control that acted on press and again on release would
// show up as a double step.
void press(QWidget *w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

TEST(SkinScroll, DefaultSkinAndHeldArrowRepeatsOnlyOverIt) {
  TSkinScroll bar;
  EXPECT_EQ(bar.SkinWidth(), 15);
  EXPECT_EQ(bar.SkinHeight(), 17);
  EXPECT_TRUE(bar.HasSkin()) << "the program's own scroll skin";
  EXPECT_FALSE(bar.LoadSkin(QImage()));
  // Five columns of 15 pixels need a width of 75, and this image has 40.
  EXPECT_FALSE(bar.LoadSkin(QImage(40, 30, QImage::Format_RGB32), 15, 17)) << "too small for five columns";
  // With pieces 17 high in a bar of 200, the down arrow begins at 183. So 195 hits it, 180 is
  // still track and 5 is the up arrow.
  bar.resize(15, 200);
  bar.SetLength(100);
  bar.SetSmallChange(3);
  bar.SetLargeChange(20);
  int changes = 0;
  bar.OnChenge = [&] { ++changes; };

  mouse(&bar, QEvent::MouseButtonPress, 195);  // the down arrow
  // The ticks are called by hand and no event loop runs, so the result does not depend on time.
  // The press alone moves nothing; two ticks of 3 give 6.
  bar.DoTimer();
  bar.DoTimer();
  EXPECT_EQ(bar.Position(), 6);
  // In a move event the held button belongs in the button state and not in the button that caused
  // the event, hence NoButton before LeftButton.
  QMouseEvent away(QEvent::MouseMove, QPointF(5, 100), bar.mapToGlobal(QPointF(5, 100)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &away);
  bar.DoTimer();
  EXPECT_EQ(bar.Position(), 6) << "moved while the mouse was off the arrow";
  mouse(&bar, QEvent::MouseButtonRelease, 100);
  // One call for each tick that moved the bar; the tick off the arrow and the release add none.
  EXPECT_EQ(changes, 2);

  // Paging on the track below the thumb, then an arrow press does not page.
  mouse(&bar, QEvent::MouseButtonPress, 180);
  bar.DoTimer();
  // One page of 20 from position 6.
  EXPECT_EQ(bar.Position(), 26);
  mouse(&bar, QEvent::MouseButtonRelease, 180);
  mouse(&bar, QEvent::MouseButtonPress, 5);  // the up arrow
  bar.DoTimer();
  // The new press has to replace the paging mode of the last one: 26 - 3 = 23, where a page up
  // would have gone further.
  EXPECT_EQ(bar.Position(), 23);
  mouse(&bar, QEvent::MouseButtonRelease, 5);

  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 100);
  // Shortening the range pulls a position beyond its end back to the new end.
  bar.SetLength(40);
  EXPECT_EQ(bar.Position(), 40);
}

TEST(JsListBox, RowHeightOnlyRises) {
  TjsListBox list;
  list.SetShowSign(false);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(20);
  list.SetListFont(f);
  list.SetItemHeight(55);
  EXPECT_EQ(list.ItemHeight(), 55);
  f.setPixelSize(70);
  list.SetListFont(f);
  const int tall = list.ItemHeight();
  EXPECT_GT(tall, 55);
  f.setPixelSize(10);
  list.SetListFont(f);
  // A smaller font does not lower the rows again, so the height depends on what was set before.
  EXPECT_EQ(list.ItemHeight(), tall);
  list.SetPictureSize(20, 200);
  // The picture's height plus 6 pixels.
  EXPECT_EQ(list.ItemHeight(), 206);

  // A second list is used because the first has already been raised by its font and picture.
  TjsListBox withSign;
  withSign.SetShowSign(false);
  withSign.SetItemHeight(1);
  const int plain = withSign.ItemHeight();
  withSign.SetShowSign(true);
  EXPECT_GT(withSign.ItemHeight(), plain);
}

TEST(JsListBox, IndexClampsScrollsAndColoursRows) {
  TjsListBox list;
  list.SetShowSign(false);
  list.SetItemHeight(50);
  list.resize(300, 200);  // four rows
  list.SetItemsCount(3);
  // A child widget is not visible until its parent is shown, so the scroll bar checks need this.
  list.show();
  EXPECT_FALSE(list.Scroll()->isVisible()) << "every row fits";
  list.SetItemsCount(20);
  EXPECT_TRUE(list.Scroll()->isVisible());
  // The bar counts 8 units for each of the 16 rows that do not fit.
  EXPECT_EQ(list.Scroll()->Length(), (20 - 4) * 8);
  list.SetItemIndex(50);
  EXPECT_EQ(list.ItemIndex(), 19);
  // The last index is brought into view at the bottom: rows 16 to 19 fill the four places.
  EXPECT_EQ(list.TopRow(), 16);
  list.SetItemIndex(-4);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(list.TopRow(), 0);
  press(&list, Qt::Key_End);
  EXPECT_EQ(list.ItemIndex(), 19);
  press(&list, Qt::Key_PageUp);
  // From 19 the page key goes to 16, the first of the four rows in view.
  EXPECT_EQ(list.ItemIndex(), 16);

  list.DirectoriesColor = Qt::yellow;
  list.FilesColor = Qt::gray;
  list.FontColorUnderSelected = Qt::white;
  // Row 3 is not the selected one. A text counts as a folder when it has both brackets, so "[half"
  // gets the file colour. The item's own colour wins over either, and the selected row's colour
  // wins over that.
  EXPECT_EQ(list.TextColor(3, QColor(), QStringLiteral("[..]")), QColor(Qt::yellow));
  EXPECT_EQ(list.TextColor(3, QColor(), QStringLiteral("[half")), QColor(Qt::gray));
  EXPECT_EQ(list.TextColor(3, QColor(Qt::red), QStringLiteral("[dir]")), QColor(Qt::red));
  EXPECT_EQ(list.TextColor(list.ItemIndex(), QColor(Qt::red), QStringLiteral("[dir]")), QColor(Qt::white));
  list.FilesColor = QColor();
  // Without a valid FilesColor the folder colour is not used either, although DirectoriesColor is
  // still yellow; the text falls back to FontColor.
  EXPECT_EQ(list.TextColor(3, QColor(), QStringLiteral("[dir]")), list.FontColor);
}

TEST(ChooserListFolder, FoldersFirstThenMaskedFilesInNaturalOrder) {
  const QString dir = qxtest::freshDir(QStringLiteral("list"));
  for (const char *d : {"b", "a10", "a2"}) QDir(dir).mkdir(QLatin1String(d));
  for (const char *f : {"movie", "x10.MKV", "x9.mkv", "y.avi", "z.txt", "w.av"})
    qxtest::writeFile(dir + QLatin1Char('/') + QLatin1String(f), "x");
  const QString base = dir + QLatin1Char('/');
  QStringList want;
  // Numbers are compared by value, so a2 comes before a10 and x9 before x10. The mask ignores
  // case, which lets x10.MKV in, but has to match the whole ending, which keeps w.av out.
  for (const char *n : {"..", "a2", "a10", "b", "x9.mkv", "x10.MKV", "y.avi"}) want << base + QLatin1String(n);
  EXPECT_EQ(ChooserListFolder(base, QStringLiteral("*.avi;*.mkv")), want);
  // No mask lets all six files through, with the three folders and the parent entry.
  EXPECT_EQ(ChooserListFolder(base, QString()).size(), 10);
  // A folder that does not exist gives an empty list, without even the parent entry.
  EXPECT_TRUE(ChooserListFolder(base + QStringLiteral("gone/"), QString()).isEmpty());
  EXPECT_FALSE(ChooserListFolder(QStringLiteral("/"), QString()).contains(QStringLiteral("/..")));
}

TEST(ChooserDrives, TheRootIsAlwaysOffered) {
  const QVector<TChooserDrive> drives = ChooserDrives();
  ASSERT_FALSE(drives.isEmpty());
  EXPECT_TRUE(std::any_of(drives.begin(), drives.end(), [](const TChooserDrive &d) { return d.root == "/"; }));
  for (const TChooserDrive &d : drives) EXPECT_TRUE(d.root.endsWith('/')) << d.root.toStdString();
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top = qxtest::freshDir(QStringLiteral("films"));
    QDir(top).mkpath(QStringLiteral("season/extras"));
    for (const char *f : {"season/e1.mkv", "season/e2.mkv", "season/notes.txt", "season/extras/x.mkv", "top.mkv"})
      qxtest::writeFile(top + QLatin1Char('/') + QLatin1String(f), "x");
    host.list = {top + QStringLiteral("/season/e2.mkv")};
    host.playing = 0;
  }
  // The chooser has no parent and is not deleted by the tests: it frees itself after closing,
  // which is why each test ends by closing it.
  TfrmChooserTV *make() {
    auto *w = new TfrmChooserTV(TfrmChooserTV::Kind::Media, host, memory, nullptr);
    w->OnClosed = [this] { ++closed; };
    w->ShowChooser();
    return w;
  }
  // value() gives an empty string for an index out of range, so an empty list fails a comparison
  // and does not crash.
  QString selected(TfrmChooserTV *w) { return w->Entries().value(w->SelectedIndex()); }

  FakeHost host;
  TChooserMemory memory;
  QString top;
  int closed = 0;
};

TEST_F(ChooserTest, DrivenByRemoteCommands) {
  // QPointer turns null when the object is destroyed, which the last check of this test depends
  // on.
  QPointer<TfrmChooserTV> w = make();
  // The playing file's folder with the file selected.
  EXPECT_EQ(w->CurrentFolder(), top + QStringLiteral("/season/"));
  EXPECT_EQ(selected(w), top + QStringLiteral("/season/e2.mkv"));
  EXPECT_EQ(w->Entries().size(), 4) << "parent, extras, e1, e2 (no .txt)";
  // Previous twice: the sub-folder; enter opens it.
  w->FileUp();
  w->FileUp();
  // The order is parent, extras, e1, e2, so two steps up from e2 pass e1 and reach extras.
  EXPECT_EQ(selected(w), top + QStringLiteral("/season/extras"));
  w->Activate();
  EXPECT_EQ(w->CurrentFolder(), top + QStringLiteral("/season/extras/"));
  // Up a level: the folder left is selected.
  w->UpLevel();
  EXPECT_EQ(w->CurrentFolder(), top + QStringLiteral("/season/"));
  EXPECT_EQ(selected(w), top + QStringLiteral("/season/extras"));
  // Next, then play: e1 is added and played, and the chooser closes.
  w->FileDown();
  EXPECT_EQ(selected(w), top + QStringLiteral("/season/e1.mkv"));
  EXPECT_EQ(closed, 0);
  w->Activate();
  EXPECT_EQ(host.list, (QStringList{top + "/season/e2.mkv", top + "/season/e1.mkv"}));
  // The new entry went in behind e2, so index 1 is the one played.
  EXPECT_EQ(host.played, QList<int>{1});
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(S::OpenDialog_TV_LastDir.get(host.Prefs()), top + QStringLiteral("/season/"));
  // No event loop runs here, so the pending deletion has to be delivered by asking for this event
  // type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull()) << "the closed chooser is freed";
}

TEST_F(ChooserTest, EveryBackspaceCountsOnceAndTheRootStays) {
  TfrmChooserTV *w = make();
  w->FileUp();
  // If both the list and the chooser around it handled the key, the folder would go up two levels.
  press(w->FileList(), Qt::Key_Backspace);
  EXPECT_EQ(w->CurrentFolder(), top + QLatin1Char('/'));
  press(w->DriveList(), Qt::Key_Backspace);
  EXPECT_EQ(w->CurrentFolder(), QDir::cleanPath(top + QStringLiteral("/..")) + QLatin1Char('/'));
  // From the root nothing is above.
  for (int i = 0; i < 30; ++i) press(w->FileList(), Qt::Key_Backspace);
  EXPECT_EQ(w->CurrentFolder(), QStringLiteral("/"));
  press(w->FileList(), Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
  // The closed chooser still exists, as its deferred deletion has not been delivered yet, so it
  // can take a second Escape.
  press(w->FileList(), Qt::Key_Escape);
  EXPECT_EQ(closed, 1) << "closed once";
}

TEST_F(ChooserTest, AddKeepsTheChooserAndFollowsTheClearingRule) {
  host.replaceOnNextAdd = true;
  host.openMode = true;
  S::Playlist_AddReplacing.set(host.Prefs(), 1);
  TfrmChooserTV *w = make();
  w->FileUp();  // e1
  w->AddToList();
  // The first add empties the playlist, which drops e2, and uses up replaceOnNextAdd; the second
  // add below therefore leaves the count at 1.
  EXPECT_EQ(host.clears, 1);
  EXPECT_FALSE(host.replaceOnNextAdd);
  EXPECT_EQ(host.list, QStringList{top + "/season/e1.mkv"});
  w->FileUp();  // extras
  w->AddToList();
  EXPECT_EQ(host.clears, 1);
  // A folder is handed to the host as a path with the mask; the chooser does not list its files
  // itself.
  EXPECT_EQ(host.log, QStringList{"folder " + top + "/season/extras *.avi;*.mkv"});
  EXPECT_EQ(closed, 0);
  w->Cancel();
}

TEST_F(ChooserTest, NothingPlayingOpensTheCursorEntrysFolder) {
  // With no playing index the entry under the cursor decides the start folder and the selection.
  host.playing = -1;
  host.list = {top + QStringLiteral("/top.mkv")};
  host.cursor = 0;
  TfrmChooserTV *w = make();
  EXPECT_EQ(w->CurrentFolder(), top + QLatin1Char('/'));
  EXPECT_EQ(selected(w), top + QStringLiteral("/top.mkv"));
  w->Cancel();
}

}  // namespace
