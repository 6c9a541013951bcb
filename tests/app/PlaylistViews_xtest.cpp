// The playlist views of the player program on a real X server with input a user may have:
// the advanced playlist window kept off the screen and cropping from its menu, and a kept list
// of 100,000 entries whose files are gone, with right-to-left and 2,000-character names, in the
// playlist panel. Screenshots are written beside the test as views_*.png.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

using namespace xprogram;
namespace S = qx::settings;

const QString kListViewShots = QStringLiteral("views_");

class PlaylistViewsProgram : public ProgramTest {
 protected:
  // Writes the kept list: one block per entry (path, then optional title), UTF-16 with its mark.
  void keep(const QList<std::pair<QString, QString>> &entries) {
    QString text;
    text.reserve(entries.size() * 64);
    for (const auto &[path, title] : entries) {
      text += path + QStringLiteral("\r\n");
      if (!title.isEmpty()) text += QStringLiteral(">N ") + title + QStringLiteral("\r\n");
      text += QStringLiteral(">D 4000\r\n\r\n");
    }
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), b);
  }
  // The kept list's text after the program ended.
  QString kept() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    if (bytes.size() < 2) return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }
  // Entries of the kept list whose path starts with `dir`.
  QStringList keptPaths(const QString &dir) const {
    QStringList out;
    for (const QString &line : kept().split(QStringLiteral("\r\n")))
      if (line.startsWith(dir)) out << line;
    return out;
  }
  void xdo(const QStringList &args) { run(QStringLiteral("xdotool"), args); }
};

// A place saved far left of and above the screen opens the window on the monitor; "Crop
// selected" from its Edit menu keeps only the selected entry (the first, as nothing plays).
TEST_F(PlaylistViewsProgram, AdvancedWindowComesOnScreenAndCropsFromItsMenu) {
  prepareSettings([](CXMLPrefs &p) {
    S::Playlist_Pos.set(&p, QStringLiteral("-3000,-2000"));
    S::Playlist_Size.set(&p, QStringLiteral("520,420"));
  });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("crop"));
  QList<std::pair<QString, QString>> entries;
  for (int i = 1; i <= 5; ++i) {
    const QString path = dir + QStringLiteral("/c%1.mkv").arg(i);
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("clip.mkv")), path));
    entries.append({path, QString()});
  }
  keep(entries);

  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  QRect g;
  waitFor([&] {
    g = windowGeometry(adv);
    return g.left() >= 0 && g.top() >= 0;
  }, 10000);
  EXPECT_GE(g.left(), 0) << "the saved place left of the screen";
  EXPECT_GE(g.top(), 0) << "the saved place above the screen";
  grab(adv, kListViewShots + QStringLiteral("advanced"));

  // The menu bar: the first title, then Right to the Edit menu, Up to its last item, Enter. The
  // menus take the keys in order once the first shows; the menu's action runs on Enter.
  ASSERT_TRUE(clickOpensWindow(p->processId(), g.left() + 22, g.top() + 10, 1)) << "the menu did not open";
  xdo({QStringLiteral("key"), QStringLiteral("Right")});
  grab(adv, kListViewShots + QStringLiteral("edit-menu"));
  xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
  grab(adv, kListViewShots + QStringLiteral("cropped"));
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(adv)});
  xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(keptPaths(dir), QStringList{dir + QStringLiteral("/c1.mkv")});
}

// A place kept on a monitor that is gone (to the right of this one, or below and to the right):
// Alt+P shows the window, without activating it, whole on the screen.
TEST_F(PlaylistViewsProgram, AdvancedWindowKeptOnAGoneMonitorShowsOnTheScreen) {
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  const QRect screen(0, 0, 1280, 800);
  for (const char *place : {"1238,100", "1900,1200"}) {
    SCOPED_TRACE(place);
    editSettings([place](CXMLPrefs &p) {
      S::Playlist_Pos.set(&p, QLatin1String(place));
      S::Playlist_Size.set(&p, QStringLiteral("520,420"));
    });
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("alt+p"));
    const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
    ASSERT_NE(adv, 0u);
    QRect g;
    EXPECT_TRUE(waitFor([&] {
      g = windowGeometry(adv);
      return screen.contains(g);
    }, 10000)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    grab(adv, kListViewShots + QStringLiteral("gone-monitor"));
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
}

// 100,000 entries whose files are gone, among them right-to-left names and one of 2,000
// characters: the panel shows them, Home and Shift+End select them all and the program answers
// draws the end soon after; nothing of the list is lost at exit.
TEST_F(PlaylistViewsProgram, HundredThousandVanishedAndStrangeEntries) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 360);
    p.SetBool(QStringLiteral("OnOpen.Resize"), false);
  });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("huge")) + QStringLiteral("/gone");
  const QString rtl = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u0645\u0631\u062D\u0628\u0627");
  const QString longName = QString(2000, QLatin1Char('W'));
  QList<std::pair<QString, QString>> entries;
  entries.reserve(100000);
  entries.append({dir + QStringLiteral("/") + rtl + QStringLiteral(".mkv"), QString()});
  entries.append({dir + QStringLiteral("/") + longName + QStringLiteral(".mkv"), QString()});
  entries.append({dir + QStringLiteral("/titled.mkv"), rtl + QStringLiteral(" \u200F(2)\u202E mixed")});
  for (int i = 3; i < 100000; ++i) entries.append({dir + QStringLiteral("/f%1.mkv").arg(i, 6, 10, QLatin1Char('0')), QString()});
  keep(entries);

  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("p"));
  // The panel drawn with its rows: the entries whose files are gone in the skin's colour for them.
  const auto missingText = [](const QImage &shot) {
    return xsession::pixelsNear(shot, QRect(shot.width() - 340, 30, 320, shot.height() / 2), qRgb(208, 106, 106), 24);
  };
  const QImage before = xsession::grabUntil(w, kListViewShots, QStringLiteral("huge-top"),
                                            [&](const QImage &shot) { return missingText(shot) > 200; }, 20000);
  const QRect g = windowGeometry(w);
  // A click on the panel's first row makes the grid take the cursor keys.
  xdo({QStringLiteral("mousemove"), QString::number(g.left() + g.width() - 150), QString::number(g.top() + 40),
       QStringLiteral("click"), QStringLiteral("1")});
  const QRect panel(before.width() - 340, 30, 320, before.height() / 2);
  QElapsedTimer t;
  t.start();
  key(w, QStringLiteral("Home"));
  key(w, QStringLiteral("shift+End"));
  // The grid went to its end and drew it: the panel's rows changed.
  const QImage after = xsession::grabUntil(
      w, kListViewShots, QStringLiteral("huge-end"), [&](const QImage &shot) { return changed(before, shot, panel) > 50; },
      20000);
  std::printf("Home, Shift+End over 100,000 entries until drawn: %lld ms\n", static_cast<long long>(t.elapsed()));
  EXPECT_GT(changed(before, after, panel), 50) << "the grid did not move to the last entry";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(60000));
  const QStringList paths = keptPaths(dir);
  ASSERT_EQ(paths.size(), 100000);
  EXPECT_EQ(paths[0], dir + QStringLiteral("/") + rtl + QStringLiteral(".mkv"));
  EXPECT_EQ(paths[1], dir + QStringLiteral("/") + longName + QStringLiteral(".mkv"));
  EXPECT_TRUE(kept().contains(rtl + QStringLiteral(" \u200F(2)\u202E mixed")));
}

}  // namespace
