// The MPRIS object's rules without a bus: where a Seek by any offset lands (saturated; past the
// end it is a Next), what Play and Next promise with and without a file loaded, which track ids
// the entries played get, when SetPosition acts, and which URIs OpenUri opens.
#include "mainwindow/MouseWheel.h"
#include "mainwindow/MprisService.h"
#include "mainwindow/TaskbarState.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Fills in what these tests vary and leaves the other fields at their defaults. In the player
// states used here 0 is stopped, 1 playing and 3 paused. An index of -1 means that no entry is
// current.
TTaskbarInputs inputs(bool loaded, int state, int index, int count, bool search) {
  TTaskbarInputs in;
  in.fileLoaded = loaded;
  in.playerState = state;
  in.playingIndex = index;
  in.entryCount = count;
  in.searchForNewFiles = search;
  return in;
}

// Offsets arrive in microseconds, while the hooks work in milliseconds. From the fixed position of
// 10000 ms, an offset of 5000000 lands on 15000. One of 50000000 lands on 60000, the end itself,
// and is still a seek; 50001000 gives 60001 and becomes Next. Adding the largest offset to the
// position would overflow, so the sum is held at the limit, which is kMax / 1000 ms when no length
// bounds it.
TEST(MprisService, SeekBySaturatesAndGoesToTheNextEntryPastTheEnd) {
  constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
  constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min();
  struct Case {
    const char *what;
    qint64 durationMs;
    qlonglong offsetUs;
    qint64 seekMs;  // -1: no seek
    bool next;
  } cases[] = {
      {"largest forward", 60000, kMax, -1, true},
      {"largest back", 60000, kMin, 0, false},
      {"within the file", 60000, 5000000, 15000, false},
      {"back past the start", 60000, -20000000, 0, false},
      {"to the end exactly", 60000, 50000000, 60000, false},
      {"just past the end", 60000, 50001000, -1, true},
      {"largest forward, length unknown", -1, kMax, kMax / 1000, false},
  };
  for (const Case &c : cases) {
    TMprisService service;
    std::vector<qint64> seeks;
    std::vector<int> keys;
    TMprisService::Hooks h;
    h.position = [] { return qint64(10000); };
    h.duration = [&c] { return c.durationMs; };
    h.seek = [&seeks](qint64 ms) { seeks.push_back(ms); };
    h.mediaKey = [&keys](int command) { keys.push_back(command); };
    service.SetHooks(h);
    // Entry 0 of 2 is playing, so there is an entry for Next to go to. The service learns this
    // only through Update, which therefore comes before SeekBy.
    const TTaskbarInputs in = inputs(true, 1, 0, 2, false);
    service.Update(ComputeTaskbarState(in, {}), in, QStringLiteral("a.mkv"), QStringLiteral("/m/a.mkv"));
    ASSERT_TRUE(service.CanSeek()) << c.what;
    service.SeekBy(c.offsetUs);
    if (c.seekMs >= 0) EXPECT_EQ(seeks, std::vector<qint64>{c.seekMs}) << c.what;
    else EXPECT_TRUE(seeks.empty()) << c.what;
    // Next leaves through the mediaKey hook as acNext, the same path a media key takes, and in
    // that case the seek hook must stay silent.
    EXPECT_EQ(keys, c.next ? std::vector<int>{TMouseWheel::acNext} : std::vector<int>{}) << c.what;
  }
}

// Play needs entries in the list, not a loaded file. Next needs an entry after the current one:
// index 1 of 2 is the last, so it is refused unless the search for new files is on, as that may
// find another. The search alone is not enough, since an empty list offers nothing. Pause is
// offered only with a file loaded.
TEST(MprisService, PlayAndNextWithAndWithoutAFileLoaded) {
  struct Case {
    const char *what;
    TTaskbarInputs in;
    bool play, next, pause;
  } cases[] = {
      {"empty list", inputs(false, 0, -1, 0, true), false, false, false},
      {"stopped, entries, none current", inputs(false, 0, -1, 2, false), true, true, false},
      {"stopped on the first of two", inputs(false, 0, 0, 2, false), true, true, false},
      {"stopped on the last", inputs(false, 0, 1, 2, false), true, false, false},
      {"stopped on the last, new files searched", inputs(false, 0, 1, 2, true), true, true, false},
      {"playing the last", inputs(true, 1, 1, 2, false), true, false, true},
      {"paused on the first", inputs(true, 3, 0, 2, false), true, true, true},
  };
  for (const Case &c : cases) {
    TMprisService service;
    service.Update(ComputeTaskbarState(c.in, {}), c.in, QString(), QString());
    EXPECT_EQ(service.CanPlay(), c.play) << c.what;
    EXPECT_EQ(service.CanGoNext(), c.next) << c.what;
    EXPECT_EQ(service.CanPause(), c.pause) << c.what;
  }
  // The taskbar's state hidden by the setting: nothing is offered.
  TTaskbarInputs hidden = inputs(false, 0, 0, 2, true);
  // The same stopped list with entry 0 of 2 offers both Play and Next in the table above, so a
  // false result here comes from showState alone.
  hidden.showState = false;
  TMprisService service;
  service.Update(ComputeTaskbarState(hidden, {}), hidden, QString(), QString());
  EXPECT_FALSE(service.CanPlay() || service.CanGoNext());
}

TEST(MprisService, EachEntryPlayedHasATrackIdOfItsOwn) {
  // Two entries of the list; the second lists the same file again.
  const int a = 0, b = 0;
  const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
  struct Step {
    const char *what;
    // Only the address identifies an entry. Both variables hold 0, but as separate objects they
    // have different addresses.
    const void *entry;
    const char *path;
    bool playing;
    const char *sameAs;  // an earlier step's `what` whose id this one keeps; nullptr: a new id
  } steps[] = {
      {"a plays", &a, "/m/a.mkv", true, nullptr},
      {"a paused", &a, "/m/a.mkv", false, "a plays"},
      {"stopped", nullptr, "", false, nullptr},
      {"a plays again", &a, "/m/a.mkv", true, "a plays"},
      {"b, the same file", &b, "/m/a.mkv", true, nullptr},
      {"a once more after b", &a, "/m/a.mkv", true, nullptr},
      {"another file at a", &a, "/m/c.mkv", true, nullptr},
  };
  // One service runs through all the steps, because an id depends on what was played before. The
  // last entry and path are remembered across a stop, so playing a again keeps its id. Once b or
  // another path has come between, that id is not used again, even for the same entry and file.
  TMprisService service;
  std::vector<QString> ids;
  static const QRegularExpression objectPath(QStringLiteral("^(/[A-Za-z0-9_]+)+$"));
  for (const Step &s : steps) {
    const QString path = QString::fromLatin1(s.path);
    // An empty path stands for the stopped step: nothing loaded and state 0. Otherwise the step is
    // playing or paused, and neither change may alter the id.
    const TTaskbarInputs in = inputs(!path.isEmpty(), path.isEmpty() ? 0 : s.playing ? 1 : 3, 0, 2, false);
    service.Update(ComputeTaskbarState(in, {}), in, path.section(u'/', -1), path, s.entry);
    const QString id = service.TrackId();
    // Clients read the id from the metadata, where it must be typed as an object path. The same
    // value must come from both places, since SetPosition compares against the current one.
    EXPECT_EQ(service.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), id) << s.what;
    EXPECT_TRUE(objectPath.match(id).hasMatch()) << s.what << ": " << id.toStdString();
    // Ids below /org/mpris/ are reserved, so NoTrack is the only one from there that may be
    // published.
    EXPECT_FALSE(id.startsWith(QStringLiteral("/org/mpris/")) && id != noTrack) << s.what << ": " << id.toStdString();
    if (path.isEmpty()) {
      EXPECT_EQ(id, noTrack) << s.what;
    } else if (s.sameAs) {
      // ids grows by one per step, so ids[i] belongs to steps[i], and the loop finds the earlier
      // step by its text.
      for (size_t i = 0; i < ids.size(); ++i) {
        if (QLatin1String(steps[i].what) == QLatin1String(s.sameAs)) {
          EXPECT_EQ(id, ids[i]) << s.what;
        }
      }
    } else {
      // A new id must differ from all the earlier ones, not just from the last, or a client could
      // take the new track for one it has already seen.
      for (size_t i = 0; i < ids.size(); ++i) EXPECT_NE(id, ids[i]) << s.what << " has the id of " << steps[i].what;
    }
    ids.push_back(id);
  }
}

// Unlike SeekBy, an absolute position out of range is ignored, not moved to the nearest end: a
// negative one does not seek to 0. The limit is checked before rounding to milliseconds, as
// 60000001 would be cut to 60000 and pass as the exact end. With an unknown length there is no
// upper limit.
TEST(MprisService, SetPositionActsOnlyForTheCurrentTrackWithinItsLength) {
  constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
  struct Case {
    const char *what;
    const char *track;  // nullptr: the current track's id
    qlonglong positionUs;
    qint64 durationMs;
    qint64 seekMs;  // -1: no seek
  } cases[] = {
      {"current, within", nullptr, 20000000, 60000, 20000},
      {"current, the start", nullptr, 0, 60000, 0},
      {"current, the end exactly", nullptr, 60000000, 60000, 60000},
      {"current, negative", nullptr, -5000000, 60000, -1},
      {"current, the least value", nullptr, std::numeric_limits<qlonglong>::min(), 60000, -1},
      {"current, just past the end", nullptr, 60000001, 60000, -1},
      {"current, length unknown", nullptr, kMax, -1, kMax / 1000},
      {"no track", "/org/mpris/MediaPlayer2/TrackList/NoTrack", 20000000, 60000, -1},
      {"another track", "/org/qx/Track/999", 20000000, 60000, -1},
      {"not a track", "/", 20000000, 60000, -1},
  };
  for (const Case &c : cases) {
    TMprisService service;
    std::vector<qint64> seeks;
    TMprisService::Hooks h;
    h.position = [] { return qint64(10000); };
    h.duration = [&c] { return c.durationMs; };
    h.seek = [&seeks](qint64 ms) { seeks.push_back(ms); };
    service.SetHooks(h);
    const int entry = 0;
    const TTaskbarInputs in = inputs(true, 1, 0, 2, false);
    service.Update(ComputeTaskbarState(in, {}), in, QStringLiteral("a.mkv"), QStringLiteral("/m/a.mkv"), &entry);
    // The id is read after Update, which assigns it, so these rows pass the check of the track and
    // depend on the position alone.
    service.SetPosition(c.track ? QString::fromLatin1(c.track) : service.TrackId(), c.positionUs);
    if (c.seekMs >= 0) EXPECT_EQ(seeks, std::vector<qint64>{c.seekMs}) << c.what;
    else EXPECT_TRUE(seeks.empty()) << c.what;
  }
  // Nothing loaded: even NoTrack, the id then published, moves nothing.
  TMprisService service;
  bool sought = false;
  TMprisService::Hooks h;
  h.seek = [&sought](qint64) { sought = true; };
  service.SetHooks(h);
  // The id passed is the current one and position 0 is a valid start, so the refusal can come only
  // from there being no track.
  service.SetPosition(service.TrackId(), 0);
  EXPECT_FALSE(sought);
}

// The path is percent-decoded as UTF-8: %23 becomes a # in the file name instead of starting a
// fragment, and %E2%82%AC becomes one character. The scheme may be in capitals, and localhost
// counts as this machine, while another host is refused. A relative file URI and a bare path
// without a scheme give an empty result.
TEST(MprisService, OpenUriOpensLocalFilesOnly) {
  const struct {
    const char *uri;
    const char *path;  // empty: nothing opened
  } cases[] = {
      {"file:///m/a.mkv", "/m/a.mkv"},
      {"file:///m/first%20film%20%231.mkv", "/m/first film #1.mkv"},
      {"file:///m/%E2%82%AC%20%C3%BC.mkv", "/m/\xe2\x82\xac \xc3\xbc.mkv"},
      {"file://localhost/m/a.mkv", "/m/a.mkv"},
      {"FILE:///m/a.mkv", "/m/a.mkv"},
      {"file://otherhost/m/a.mkv", ""},
      {"file:a.mkv", ""},
      {"http://example.org/a.mkv", ""},
      {"smb://server/share/a.mkv", ""},
      {"/m/a.mkv", ""},
      {"", ""},
  };
  for (const auto &c : cases) {
    const QString expected = QString::fromUtf8(c.path);
    EXPECT_EQ(TMprisService::LocalFileOfUri(QString::fromUtf8(c.uri)), expected) << c.uri;
    // OpenUri hands the path on after returning, once the event loop runs.
    TMprisService service;
    QStringList opened;
    TMprisService::Hooks h;
    h.openFile = [&opened](const QString &path) { opened << path; };
    service.SetHooks(h);
    service.OpenUri(QString::fromUtf8(c.uri));
    // The hook must not run inside OpenUri, so the caller gets its reply before the opening
    // starts. The service stays in scope until the events below have been processed.
    EXPECT_TRUE(opened.isEmpty()) << c.uri;
    QCoreApplication::processEvents();
    // Checked for refused URIs as well: they must still have opened nothing after the event loop
    // has run, not just at the moment OpenUri returns.
    EXPECT_EQ(opened, expected.isEmpty() ? QStringList() : QStringList{expected}) << c.uri;
  }
}

}  // namespace
