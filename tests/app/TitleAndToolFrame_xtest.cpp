// The real player's window title and a tool window's frame as the window manager (openbox)
// shows them: the idle title with the session log on names the program once, one blank between
// its words; at each change of entry the title goes from the one entry to the next in one step,
// never through the program's bare name, and from the last entry to the idle title without
// naming the program twice; the picture settings window opened beside a main window near a
// bottom panel keeps its whole frame (title bar and borders) inside the work area.
#include "XProgram.h"

using namespace xprogram;

namespace {

class TitleAndToolFrame : public ProgramTest {};

// A window's title property as xprop prints its value (in quotes), empty when it has none.
QString titleProperty(quint64 id, const QString &property) {
  const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), property});
  const int quote = out.indexOf(QLatin1Char('"'));
  return quote < 0 ? QString() : out.mid(quote + 1, out.lastIndexOf(QLatin1Char('"')) - quote - 1);
}

// The outer rectangle of a managed window: its own area on the screen with the frame the window
// manager gives it (_NET_FRAME_EXTENTS: left, right, top, bottom); empty while not yet framed.
QRect framedRect(quint64 id) {
  const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
  const auto value = [&](const QString &label) {
    const int at = info.indexOf(label);
    return at < 0 ? 0 : info.mid(at + label.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
  };
  const QRect inner(value(QStringLiteral("Absolute upper-left X:")), value(QStringLiteral("Absolute upper-left Y:")),
                    value(QStringLiteral("Width:")), value(QStringLiteral("Height:")));
  const QString extents =
      run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")});
  const QStringList e = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (e.size() != 4 || e[2].trimmed().toInt() == 0) return QRect();
  return inner.adjusted(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(), e[1].trimmed().toInt(), e[3].trimmed().toInt());
}

// The desktop's work area as the window manager publishes it (the first desktop's).
QRect workArea() {
  const QStringList v = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
                            .section(QLatin1Char('='), 1)
                            .split(QLatin1Char(','), Qt::SkipEmptyParts);
  return v.size() < 4 ? QRect() : QRect(v[0].trimmed().toInt(), v[1].trimmed().toInt(), v[2].trimmed().toInt(), v[3].trimmed().toInt());
}

TEST_F(TitleAndToolFrame, IdleTitleWithTheSessionLogNamesTheProgramOnce) {
  enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Logging Enabled"));
  ASSERT_NE(w, 0u) << "no window titled with the log note";
  // Both titles the desktop reads: the program's name once, the note after it.
  for (const QString &property : {QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME")}) {
    QString title;
    EXPECT_TRUE(waitFor([&] {
      title = titleProperty(w, property);
      return title.count(QStringLiteral("Velvane")) == 1;
    }, 10000)) << property.toStdString() << ": " << title.toStdString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Velvane "))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("(Logging Enabled)"))) << title.toStdString();
    EXPECT_FALSE(title.contains(QStringLiteral("  "))) << "a double blank: " << title.toStdString();
  }
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

// The titles an X watcher (xprop -spy prints the property at each change event) sees on window
// `w` from `first` on while Next (PageDown) is pressed once for each of `after`, each waited for.
QStringList titlesThroughNext(quint64 w, const QByteArray &first, const QList<QByteArray> &after) {
  QProcess spy;
  spy.start(QStringLiteral("xprop"), {QStringLiteral("-spy"), QStringLiteral("-id"), QString::number(w),
                                      QStringLiteral("_NET_WM_NAME")});
  QByteArray seen;
  const auto sees = [&](const QByteArray &part) {
    return waitFor([&] {
      spy.waitForReadyRead(100);
      seen += spy.readAll();
      return seen.contains(part);
    }, 20000);
  };
  // xprop prints the title once when it starts watching.
  EXPECT_TRUE(sees(first)) << seen.constData();
  for (const QByteArray &title : after) {
    key(w, QStringLiteral("Next"));
    EXPECT_TRUE(sees(title)) << seen.constData();
  }
  spy.kill();
  spy.waitForFinished();
  return QString::fromUtf8(seen).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// While three entries follow one another each title names an entry, and the program once.
TEST_F(TitleAndToolFrame, TitleGoesFromEntryToEntryInOneStep) {
  requireTools({"xprop"});
  if (IsSkipped()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("entries"));
  QStringList clips;
  for (const char *name : {"one.mp4", "two.mp4", "three.mp4"}) {
    clips << dir + u'/' + QLatin1String(name);
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clips.last()));
  }
  QProcess *p = start(clips);
  const quint64 w = findWindow(QStringLiteral("one.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[1/3] one.mp4")).contains(QStringLiteral("[1/3] one.mp4")));
  const QStringList titles = titlesThroughNext(w, "one.mp4", {"[2/3] two.mp4", "[3/3] three.mp4"});
  EXPECT_GE(titles.size(), 3);
  for (const QString &title : titles) {
    EXPECT_EQ(title.count(QStringLiteral("Velvane")), 1) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral(".mp4"))) << "a title between entries: " << title.toStdString();
  }
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

// Next at the last entry stops: the title goes from the entry to the idle caption (with the
// session log's note after the program's name), never naming the program twice on the way.
TEST_F(TitleAndToolFrame, TitleGoesFromTheLastEntryToIdleNamingTheProgramOnce) {
  requireTools({"xprop"});
  if (IsSkipped()) return;
  enableSessionLog(xdg);
  const QString clip = qxtest::freshDir(QStringLiteral("last")) + QStringLiteral("/last.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("last.mp4"));
  ASSERT_NE(w, 0u);
  const QStringList titles = titlesThroughNext(w, "last.mp4", {"(Logging Enabled)"});
  EXPECT_GE(titles.size(), 2);
  for (const QString &title : titles) EXPECT_EQ(title.count(QStringLiteral("Velvane")), 1) << title.toStdString();
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

TEST_F(TitleAndToolFrame, PictureSettingsFrameStaysInsideTheWorkAreaAboveABottomPanel) {
  requireTools({"trayer", "xwininfo", "xprop"});
  if (IsSkipped()) return;
  // A panel along the bottom edge that reserves its strip: the work area ends above it.
  peer(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                  QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                  QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                                  QStringLiteral("--transparent"), QStringLiteral("false")});
  const QRect screen(0, 0, 1280, 800);
  QRect work;
  ASSERT_TRUE(waitFor([&] { return (work = workArea()).isValid() && work.bottom() < screen.bottom(); }, 15000))
      << "the panel reserved no strip";

  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  // The main window low on the left, its top 440 px above the panel: the picture window (about
  // as tall) goes to its right, as low as its own height lets it.
  xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(w), QStringLiteral("0"),
       QString::number(work.bottom() + 1 - 440)});
  key(w, QStringLiteral("shift+v"));
  const quint64 d = findWindow(QStringLiteral("Picture settings"));
  ASSERT_NE(d, 0u) << "the picture settings did not open";
  QRect frame;
  EXPECT_TRUE(waitFor([&] {
    frame = framedRect(d);
    return frame.isValid() && work.contains(frame);
  }, 10000)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
             << " work area " << work.x() << "," << work.y() << " " << work.width() << "x" << work.height();
  grab(d, QStringLiteral("toolframe_picture"));
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Picture settings"), 200) == 0; }, 10000));
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
