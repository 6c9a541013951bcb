// Work over a whole large list gives what the one-step code gave: removing the view's selection
// in one pass (the playing mark kept with its entry), the sorts run on a worker, the
// missing-file check on a worker, Save to file written on a worker, and the search box's
// search in slices. Each is compared with the result of the plain step it stands for.
#include "PlaylistFakes.h"
#include "playlist/NameMatch.h"
#include "playlist/PlayListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::unique_ptr<TPlayEntry> entry(const QString &path, const QString &title = QString()) {
  auto e = std::make_unique<TPlayEntry>();
  e->FullPath = path;
  e->Title = title.isEmpty() ? path.mid(path.lastIndexOf(u'/') + 1) : title;
  return e;
}

QStringList paths(const TPlayList &list) {
  QStringList out;
  for (int i = 0; i < list.Count(); ++i) out << list.Entries.At(i)->FullPath;
  return out;
}

// Runs the event loop until `done` or 60 s.
bool waitUntil(const std::function<bool()> &done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Paths of several folders with numbered names, in a scrambled order: ties of the file-name
// and title sorts (equal names in different folders) show whether the order stays stable.
QStringList scrambled(int n) {
  QRandomGenerator rng(7);
  QStringList out;
  for (int i = 0; i < n; ++i)
    out << QStringLiteral("/m/d%1/Part %2 take%3.mkv").arg(rng.bounded(40)).arg(rng.bounded(n / 4)).arg(rng.bounded(3));
  return out;
}

TEST(LargeListWork, SortByFullPathComparesTheWholePath) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  for (const char *p : {"/m/b/3.mkv", "/m/a/10.mkv", "/m/b/1.mkv", "/m/a/2.mkv"}) list.InsertEntry(list.Count(), entry(p));
  list.SortByFullPath();
  EXPECT_EQ(paths(list), (QStringList{"/m/a/2.mkv", "/m/a/10.mkv", "/m/b/1.mkv", "/m/b/3.mkv"}));
  list.SortByFileName();  // the name alone: ordinal, "10" before "2"
  EXPECT_EQ(paths(list), (QStringList{"/m/b/1.mkv", "/m/a/10.mkv", "/m/a/2.mkv", "/m/b/3.mkv"}));
}

// A list longer than the inline bound is sorted on the worker into the order the sort in place
// gives a short list (the same stable sort of the same keys); the playing mark stays with its
// entry, and one change is told.
TEST(LargeListWork, WorkerSortsGiveTheOrderOfTheSortInPlace) {
  const int n = TPlayList::kInlineSortCount + 5000;
  const QStringList input = scrambled(n);
  const auto fileNamePart = [](const QString &p) { return p.mid(p.lastIndexOf(u'/') + 1); };
  const struct Case {
    const char *name;
    void (TPlayList::*sort)();
    std::function<bool(const QString &, const QString &)> less;  // over paths; titles are file names
  } cases[] = {
      {"full path", &TPlayList::SortByFullPath, [](const QString &a, const QString &b) { return NaturalCompare(a, b) < 0; }},
      {"title", &TPlayList::SortByTitle,
       [&](const QString &a, const QString &b) { return NaturalCompare(fileNamePart(a), fileNamePart(b)) < 0; }},
      {"file name", &TPlayList::SortByFileName,
       [&](const QString &a, const QString &b) { return QString::compare(fileNamePart(a), fileNamePart(b)) < 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakePlaylistHost host;
    TPlayList list(host, nullptr);
    int changes = 0;
    list.SetChangeHandler([&] { ++changes; });
    list.BeginUpdate();
    for (int i = 0; i < n; ++i) list.InsertEntry(i, entry(input[i] + QString::number(i)));
    list.EndUpdate();
    list.SetCurrentIndex(n / 2);
    const TPlayEntry *playing = list.Entries.At(n / 2);
    QStringList want = paths(list);
    std::stable_sort(want.begin(), want.end(), c.less);
    changes = 0;
    (list.*c.sort)();
    EXPECT_TRUE(list.SortRunning());
    ASSERT_TRUE(waitUntil([&] { return !list.SortRunning(); }));
    EXPECT_EQ(paths(list), want);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.Entries.At(list.PlayingIndex()), playing);
    EXPECT_EQ(list.Entries.Count(), n);
    EXPECT_TRUE(list.Contains(want.first()));
  }
}

// An entry added while the sort runs is sorted in with the rest; a second sort asked meanwhile
// follows the first, as when both ran at once.
TEST(LargeListWork, ChangesAndSortsDuringASortKeepTheResult) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  const int n = TPlayList::kInlineSortCount + 1000;
  const QStringList input = scrambled(n);
  for (int i = 0; i < n; ++i) list.InsertEntry(i, entry(input[i] + QString::number(i)));
  list.SortByFullPath();
  list.InsertEntry(0, entry(QStringLiteral("/m/d0/Part 0 take0.mkv-added")));
  list.SortByFileName();
  ASSERT_TRUE(waitUntil([&] { return !list.SortRunning(); }));
  QStringList want = paths(list);
  std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) { return NaturalCompare(a, b) < 0; });
  const auto name = [](const QString &p) { return p.mid(p.lastIndexOf(u'/') + 1); };
  std::stable_sort(want.begin(), want.end(), [&](const QString &a, const QString &b) { return QString::compare(name(a), name(b)) < 0; });
  EXPECT_EQ(paths(list), want);
  EXPECT_EQ(list.Count(), n + 1);
}

// The view removes its selected rows in one pass, whatever the selection: what is left is what
// the deletion one entry at a time left, and the playing mark stays on its entry (gone with it).
TEST(LargeListWork, RemovingTheSelectionKeepsThePlayingMark) {
  const struct Case {
    const char *name;
    QList<std::pair<int, int>> ranges;  // selected rows, first to last
    int playing;                        // -1: none
  } cases[] = {
      {"partial, nothing playing", {{1, 2}, {5, 7}}, -1},
      {"playing inside the selection", {{0, 3}}, 2},
      {"playing after the selection", {{1, 4}, {6, 6}}, 8},
      {"playing before the selection", {{5, 9}}, 3},
      {"every row", {{0, 9}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakePlaylistHost host;
    TPlayList list(host, nullptr), reference(host, nullptr);
    for (int i = 0; i < 10; ++i) {
      list.InsertEntry(i, entry(QStringLiteral("/m/e%1.mkv").arg(i)));
      reference.InsertEntry(i, entry(QStringLiteral("/m/e%1.mkv").arg(i)));
    }
    if (c.playing >= 0) {
      list.SetCurrentIndex(c.playing);
      reference.SetCurrentIndex(c.playing);
    }
    TPlayListView view(nullptr, TPlayListView::Hooks{[&] { return &list; }, {}, {}, {}, {}});
    std::vector<bool> marked(10, false);
    for (const auto &[first, last] : c.ranges) {
      view.selectionModel()->select(QItemSelection(view.Model()->index(first, 0), view.Model()->index(last, 2)),
                                    QItemSelectionModel::Select);
      for (int i = first; i <= last; ++i) marked[std::size_t(i)] = true;
    }
    int changes = 0;
    list.SetChangeHandler([&] { ++changes; });
    view.RemoveSelected();
    // The old way: one Delete per selected row at the running index.
    int running = 0;
    for (int i = 0; i < 10; ++i) {
      if (marked[std::size_t(i)]) reference.Delete(running);
      else ++running;
    }
    EXPECT_EQ(paths(list), paths(reference));
    EXPECT_EQ(list.PlayingIndex(), reference.PlayingIndex());
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_TRUE(list.Contains(list.Entries.At(i)->FullPath));
      EXPECT_EQ(list.Entries.At(i)->Current, i == reference.PlayingIndex());
    }
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(list.Contains(QStringLiteral("/m/e%1.mkv").arg(i)), !marked[std::size_t(i)]) << i;
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.Model()->rowCount(QModelIndex()), list.Count());
    EXPECT_EQ(view.SelectedIndex(), -1);
  }
}

// The check on the worker marks what the check in place marks: files gone, not addresses, never
// clearing a mark; an entry removed while it runs is simply not there to mark.
TEST(LargeListWork, MissingCheckOnTheWorkerMarksWhatTheCheckInPlaceMarks) {
  const QString dir = qxtest::freshDir(QStringLiteral("missing"));
  FakePlaylistHost host;
  TPlayList list(host, nullptr), reference(host, nullptr);
  for (int i = 0; i < 3000; ++i) {
    const QString p = i % 3 == 0   ? dir + QStringLiteral("/here%1.mkv").arg(i)
                      : i % 7 == 0 ? QStringLiteral("http://127.0.0.1/s%1").arg(i)
                                   : dir + QStringLiteral("/gone%1.mkv").arg(i);
    if (i % 3 == 0) qxtest::writeFile(p, "x");
    for (TPlayList *l : {&list, &reference}) {
      l->InsertEntry(i, entry(p));
      l->Entries.At(i)->IsAddress = p.startsWith(QLatin1String("http"));
      l->Entries.At(i)->Missing = i % 11 == 0;  // marked before: stays marked
    }
  }
  int marked = -1, told = 0;
  list.CheckMissingInBackground([&](int) { ++told; });
  list.CheckMissingInBackground([&](int m) {  // asked again while it runs: both told once
    marked = m;
    ++told;
  });
  // The check in place: every entry in turn.
  int want = 0;
  for (int i = 0; i < reference.Count(); ++i) {
    TPlayEntry *e = reference.Entries.At(i);
    if (e->IsAddress || e->FullPath.contains(QLatin1String("://")) || e->Missing || QFileInfo::exists(e->FullPath)) continue;
    e->Missing = true;
    ++want;
  }
  ASSERT_TRUE(waitUntil([&] { return told == 2; }));
  EXPECT_EQ(marked, want);
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Entries.At(i)->Missing, reference.Entries.At(i)->Missing) << i;

  // Entries taken away while the worker looks: the others are still marked.
  TPlayList changing(host, nullptr);
  for (int i = 0; i < 3000; ++i) changing.InsertEntry(i, entry(dir + QStringLiteral("/gone%1.mkv").arg(i)));
  told = 0;
  changing.CheckMissingInBackground([&](int m) {
    marked = m;
    ++told;
  });
  std::vector<bool> drop(3000, false);
  for (int i = 0; i < 3000; i += 2) drop[std::size_t(i)] = true;
  ASSERT_TRUE(waitUntil([&] {
    if (changing.Count() == 3000 && changing.Entries.At(2999)->Missing == false) changing.DeleteMarked(drop);
    return told == 1;
  }));
  EXPECT_EQ(changing.Count(), 1500);
  for (int i = 0; i < changing.Count(); ++i) EXPECT_TRUE(changing.Entries.At(i)->Missing) << i;
}

// Save to file writes, on the worker, the bytes the save in place writes, in each format.
TEST(LargeListWork, SaveToFileOnTheWorkerWritesWhatTheSaveInPlaceWrites) {
  const QString dir = qxtest::freshDir(QStringLiteral("save"));
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  for (int i = 0; i < 5000; ++i) {
    list.InsertEntry(i, entry(i % 9 == 0 ? QStringLiteral("http://127.0.0.1/s%1").arg(i) : QStringLiteral("/m/d%1/f%2.mkv").arg(i % 7).arg(i),
                              QStringLiteral("Title %1").arg(i)));
    list.Entries.At(i)->IsAddress = i % 9 == 0;
    list.Entries.At(i)->Duration = i * 1000;
    if (i % 10 == 0) list.Entries.At(i)->AddBookmark(QStringLiteral("mark"), 5000);
  }
  list.SetCurrentIndex(42);
  const struct Case {
    const char *ext;
    bool (TPlayList::*save)(const QString &, QString *);
  } cases[] = {{"qxp", &TPlayList::SaveToQXP}, {"m3u", &TPlayList::SaveToM3U}, {"pls", &TPlayList::SaveToPLS}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ext);
    const QString inPlace = dir + QStringLiteral("/in-place.") + QLatin1String(c.ext);
    const QString worker = dir + QStringLiteral("/worker.") + QLatin1String(c.ext);
    ASSERT_TRUE((list.*c.save)(inPlace, nullptr));
    int told = 0;
    bool ok = false;
    list.SaveToFileInBackground(worker, [&](bool result, const QString &) {
      ok = result;
      ++told;
    });
    ASSERT_TRUE(waitUntil([&] { return told == 1; }));
    EXPECT_TRUE(ok);
    const QByteArray want = qxtest::readFile(inPlace);
    EXPECT_GT(want.size(), 100000);
    EXPECT_EQ(qxtest::readFile(worker), want);
  }
  // A folder that cannot take the file: told, with the reason.
  int told = 0;
  bool ok = true;
  QString error;
  list.SaveToFileInBackground(QStringLiteral("/nonexistent/qx/list.m3u"), [&](bool result, const QString &why) {
    ok = result;
    error = why;
    ++told;
  });
  ASSERT_TRUE(waitUntil([&] { return told == 1; }));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.isEmpty());
}

// Typing into the search box: each key restarts the search, and the selection it ends with is
// the one the search of the whole text selects at once.
TEST(LargeListWork, TypedSearchSelectsWhatTheWholeSearchSelects) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  const int n = 200000;
  list.BeginUpdate();
  for (int i = 0; i < n; ++i) list.InsertEntry(i, entry(QStringLiteral("/m/f%1.mkv").arg(i), QStringLiteral("Song Number %1").arg(i)));
  list.EndUpdate();
  TPlayListView view(nullptr, TPlayListView::Hooks{[&] { return &list; }, {}, {}, {}, {}});
  view.Invalidate();
  for (const QString &text : {QStringLiteral("number 199998"), QStringLiteral("NUMBER 12"), QStringLiteral("none such")}) {
    SCOPED_TRACE(text.toStdString());
    const int want = view.FindText(text);
    const int selectedThen = view.SelectedIndex();
    for (int k = 1; k <= text.size(); ++k) {
      view.FindTextSoon(text.left(k));
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.FinishFind(), want);
    EXPECT_EQ(view.SelectedIndex(), selectedThen);
    // Left to run on its own, the search ends where it ends at once.
    view.FindTextSoon(text);
    ASSERT_TRUE(waitUntil([&] { return view.FinishFind() == want && view.SelectedIndex() == selectedThen; }));
  }
}

}  // namespace
