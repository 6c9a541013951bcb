// The jump-to-file window over a real playlist: typing narrows what the playlist shows (titles
// with tags on, file names with them off; letter case folded for every script), Enter plays the
// first match, keys pressed in the list go to the search.
#include "PlaylistFakes.h"
#include "playlist/JumpToFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <gtest/gtest.h>

namespace {

class JumpToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries that exist, so that playing one loads it.
    dir = qxtest::freshDir(QStringLiteral("jump"));
    const QStringList titles = {QString::fromUtf8("Ёлка"), QStringLiteral("alpha"), QString(),
                                QString::fromUtf8("ёжик Alpha"), QStringLiteral("Beta"), QStringLiteral("ALPHABET")};
    for (int i = 0; i < titles.size(); ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = dir + QStringLiteral("/f%1.mkv").arg(i);
      qxtest::writeFile(e->FullPath, QByteArray("x"));
      e->Title = titles[i];
      list.InsertEntry(list.Count(), std::move(e));
    }
    list.Tags = true;
  }
  void press(QWidget *w, int key, const QString &text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
  }

  QString dir;
  FakePlaylistHost host;
  FakePlayer player{host};
  TPlayList list{host, &player};
};

TEST_F(JumpToFileTest, TypingNarrowsTheList) {
  TfrJumpToFile w(&list, QStringLiteral("Jump"), nullptr);
  // An empty search lists every title, the empty one too.
  EXPECT_EQ(w.Shown(), QVector<int>({0, 1, 2, 3, 4, 5}));
  struct Case {
    QString text;
    QVector<int> shown;
  } cases[] = {
      {QStringLiteral("alpha"), {1, 3, 5}},
      {QString::fromUtf8("Ё"), {0, 3}},     // capital Io finds the small one too
      {QString::fromUtf8("ёЛ"), {0}},
      {QStringLiteral("zzz"), {}},
      {QString(), {0, 1, 2, 3, 4, 5}},
  };
  for (const Case &c : cases) {
    w.SearchEdit()->setText(c.text);
    EXPECT_EQ(w.Shown(), c.shown) << c.text.toStdString();
    EXPECT_EQ(w.List()->model()->rowCount(), c.shown.size());
  }
}

// With tags off the playlist shows file names: those are listed and searched, not the titles.
TEST_F(JumpToFileTest, WithoutTagsTheFileNamesAreSearched) {
  list.Tags = false;
  // An entry's name is its path's last part: entry 4 is listed again under a new path.
  auto renamed = list.Entries.Extract(4);
  renamed->FullPath = dir + QStringLiteral("/Season 2 Episode.mkv");
  list.Entries.Insert(4, std::move(renamed));
  TfrJumpToFile w(&list, QStringLiteral("Jump"), nullptr);
  const struct {
    QString text;
    QVector<int> shown;
  } cases[] = {
      {QStringLiteral("alpha"), {}},
      {QStringLiteral("f1.MKV"), {1}},
      {QStringLiteral("episode"), {4}},
      {QStringLiteral(".mkv"), {0, 1, 2, 3, 4, 5}},
  };
  for (const auto &c : cases) {
    w.SearchEdit()->setText(c.text);
    EXPECT_EQ(w.Shown(), c.shown) << c.text.toStdString();
  }
  w.SearchEdit()->setText(QStringLiteral("episode"));
  EXPECT_EQ(w.List()->model()->index(0, 0).data().toString(), QStringLiteral("Season 2 Episode.mkv"));
}

TEST_F(JumpToFileTest, EnterInTheSearchPlaysTheFirstMatch) {
  TfrJumpToFile w(&list, QStringLiteral("Jump"), nullptr);
  w.SearchEdit()->setText(QStringLiteral("ALPHA"));
  ASSERT_EQ(w.Shown().size(), 3);
  press(w.SearchEdit(), Qt::Key_Return);
  EXPECT_EQ(player.played, QStringList({dir + QStringLiteral("/f1.mkv")}));
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(JumpToFileTest, KeysInTheListGoToTheSearch) {
  TfrJumpToFile w(&list, QStringLiteral("Jump"), nullptr);
  w.SearchEdit()->setText(QStringLiteral("pha"));
  ASSERT_EQ(w.Shown(), QVector<int>({1, 3, 5}));
  press(w.SearchEdit(), Qt::Key_Up);  // the last match, and the focus goes to the list
  EXPECT_EQ(w.List()->currentIndex().row(), 2);
  // The B key appends a capital B, which also finds the small one.
  press(w.List(), Qt::Key_B, QStringLiteral("b"));
  EXPECT_EQ(w.SearchEdit()->text(), QStringLiteral("phaB"));
  EXPECT_EQ(w.Shown(), QVector<int>({5}));
  press(w.List(), Qt::Key_Period, QStringLiteral("."));
  EXPECT_EQ(w.SearchEdit()->text(), QStringLiteral("phaB."));
  EXPECT_TRUE(w.Shown().isEmpty());
  // Enter with nothing listed plays nothing.
  press(w.List(), Qt::Key_Return);
  EXPECT_TRUE(player.played.isEmpty());
  EXPECT_EQ(TfrJumpToFile::KeyChar(0x41), QLatin1Char('A'));
  EXPECT_EQ(TfrJumpToFile::KeyChar(222), QLatin1Char('\''));
  EXPECT_TRUE(TfrJumpToFile::KeyChar(0x70).isNull());  // F1
}

}  // namespace
