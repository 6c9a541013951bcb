// The context menu of the real player on a real X server: a right click opens it drawn in the
// skin's menu colours, and choosing an audio stream, a chapter, a speed and a skin from it
// does what it says (the renderer's own properties are read back over its IPC socket).
#include "XProgram.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace {

using namespace xprogram;

void rightClick(const QPoint &screen) {
  xdo({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())});
  xdo({QStringLiteral("click"), QStringLiteral("3")});
}
// Keys typed into whatever has the keyboard (the open menu grabs it); the menus take them in
// order, a submenu opening on the key that asks for it.
void keys(const QStringList &names) {
  for (const QString &k : names) xdo({QStringLiteral("key"), k});
}
QStringList times(int n, const QString &k) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << k;
  return out;
}

QImage grabScreen(const QString &tag) {
  const QString path = QDir::currentPath() + QStringLiteral("/contextmenu_") + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Screenshots of the screen until one satisfies `shows` (at most `ms`); the last one taken.
QImage grabScreenUntil(const QString &tag, const std::function<bool(const QImage &)> &shows, int ms = 10000) {
  QImage shot;
  waitFor([&] { return shows(shot = grabScreen(tag)); }, ms);
  return shot;
}

int countNear(const QImage &img, const QRect &r, QColor c) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
      if (diff(img.pixel(x, y), c.rgb()) < 12) ++n;
  return n;
}

// The default skin's menu background ("Color.Menu").
const QColor kMenuBackground(30, 33, 39);

// The default skin's playlist colours of the playing entry, and of it with "repeat one file" on.
const QColor kPlayingText(140, 196, 255);
const QColor kRepeatText(159, 210, 138);

// Changes of one libmpv property as the player's IPC socket reports them from the moment the
// watch is made, so that a value held only briefly (a chapter of the looping clip) is seen.
class PropertyWatch {
 public:
  PropertyWatch(const QString &socket, const QString &name) {
    s_.connectToServer(socket);
    if (!s_.waitForConnected(3000)) return;
    const QJsonObject request{{QStringLiteral("command"), QJsonArray{QStringLiteral("observe_property"), 1, name}}};
    s_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    s_.flush();
    // The first report (the value at the start) tells that the watch is in place.
    waitForValue(QString(), 5000);
  }
  // Waits until the property took the value `want` (JSON text, as ContextMenuProgram::property
  // gives it) since the watch began, at most `ms`; the last value reported. An empty `want`
  // waits for any report.
  QString waitForValue(const QString &want, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      int nl;
      while ((nl = buffer_.indexOf('\n')) >= 0) {
        const QJsonObject o = QJsonDocument::fromJson(buffer_.left(nl)).object();
        buffer_.remove(0, nl + 1);
        if (o.value(QStringLiteral("event")).toString() != QLatin1String("property-change")) continue;
        last_ = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), o.value(QStringLiteral("data"))}})
                                      .toJson(QJsonDocument::Compact))
                    .mid(5)
                    .chopped(1);
        if (want.isEmpty() || last_ == want) return last_;
      }
      if (s_.state() != QLocalSocket::ConnectedState && !s_.bytesAvailable()) break;
      if (s_.waitForReadyRead(200) || s_.bytesAvailable()) buffer_ += s_.readAll();
    }
    return last_;
  }

 private:
  QLocalSocket s_;
  QByteArray buffer_;
  QString last_;
};

class ContextMenuProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    clip = qxtest::mediaDir() + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(QFile::exists(clip));
    socket = xdg + QStringLiteral("/mpv.sock");
    // The renderer loops the short clip itself, so it stays loaded however slow the machine.
    rendererOptions = QStringLiteral("ao=null loop-file=inf input-ipc-server=") + socket;
    // The session log tells when the clip is set up and when a menu's action has run.
    log = dataFile(QStringLiteral("QX.log"));
    qxtest::writeFile(log, QByteArray());
  }

  // A property of the renderer's player, as JSON text ("" when it cannot be read).
  QString property(const QString &name) {
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "s.settimeout(3)\n"
        "s.connect(sys.argv[1])\n"
        "s.sendall(b'{\"command\":[\"get_property\",\"'+sys.argv[2].encode()+b'\"]}\\n')\n"
        "buf=b''\n"
        "while b'\"error\"' not in buf: buf+=s.recv(4096)\n"
        "for line in buf.split(b'\\n'):\n"
        "  if b'\"error\"' in line: print(line.decode()); break\n");
    const QString out = run(QStringLiteral("python3"), {QStringLiteral("-c"), script, socket, name});
    const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
    return o.value(QStringLiteral("error")).toString() == QLatin1String("success")
               ? QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), o.value(QStringLiteral("data"))}})
                                       .toJson(QJsonDocument::Compact))
                     .mid(5)
                     .chopped(1)
               : QString();
  }
  // Waits until the property reads `want`.
  QString waitProperty(const QString &name, const QString &want, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    QString v = property(name);
    while (v != want && t.elapsed() < ms) {
      pause(200);
      v = property(name);
    }
    return v;
  }

  // Starts the clip and waits until it plays. The window's geometry.
  QRect startClip(quint64 *window) {
    start({clip});
    *window = findWindow(QStringLiteral("clip.mkv"));
    if (!*window) return QRect();
    waitOpened();
    return windowGeometry(*window);
  }
  // Waits until the program has opened the clip (the window has its size for it).
  void waitOpened() { waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay")); }

  // Right-clicks and waits until the program shows the menu's window (menus open to any side
  // of the click), so that the keys that follow reach the open menu however slow the machine.
  void openMenu(const QPoint &at) {
    const qint64 pid = procs.last()->processId();
    const int before = visibleWindows(pid);
    rightClick(at);
    waitFor([&] { return visibleWindows(pid) > before; }, 10000);
  }

  QString clip, socket, log;
};

// The default skin's menu text colour ("Color.Menu").
const QColor kText(215, 219, 224);

TEST_F(ContextMenuProgram, FullMenuInTheSkinsColoursChoosesAnAudioStream) {
  quint64 w = 0;
  const QRect g = startClip(&w);
  ASSERT_NE(w, 0u);
  const QImage before = grabScreen(QStringLiteral("before"));
  // The caption's title text: no control of its own, so the full menu.
  const QPoint at(g.x() + g.width() / 2, g.y() + 12);
  const QRect menuArea(at.x() + 24, at.y() + 2, 120, 300);
  openMenu(at);
  const QImage shot = grabScreenUntil(QStringLiteral("full"), [&](const QImage &s) {
    return countNear(s, menuArea, kMenuBackground) > 120 * 300 / 2;
  });
  EXPECT_GT(countNear(shot, menuArea, kMenuBackground), 120 * 300 / 2) << "the menu's background";
  EXPECT_LT(countNear(before, menuArea, kMenuBackground), 120 * 300 / 4);
  EXPECT_GT(countNear(shot, menuArea, kText), 60) << "the menu's texts";

  // Audio (the eighth submenu) > Audio stream > the second stream.
  keys(times(11, QStringLiteral("Down")));
  keys({QStringLiteral("Right"), QStringLiteral("Right")});
  grabScreen(QStringLiteral("audio_streams"));
  keys({QStringLiteral("Down"), QStringLiteral("Return")});
  EXPECT_EQ(waitProperty(QStringLiteral("aid"), QStringLiteral("2")), QStringLiteral("2"));
  // The menu is gone.
  const QImage after = grabScreenUntil(QStringLiteral("closed"), [&](const QImage &s) {
    return countNear(s, menuArea, kMenuBackground) < 120 * 300 / 4;
  });
  EXPECT_LT(countNear(after, menuArea, kMenuBackground), 120 * 300 / 4);
  key(w, QStringLiteral("Escape"));
}

TEST_F(ContextMenuProgram, SeekBarChaptersAndSpeedButton) {
  quint64 w = 0;
  const QRect g = startClip(&w);
  ASSERT_NE(w, 0u);
  // The default skin's control panel: the seek bar 42 rows above the window's bottom, the
  // speed button 19 rows above it and 155 pixels from the left.
  const int bottom = g.y() + g.height();
  // A right click on the seek bar lists the clip's three chapters; the third is chosen.
  openMenu(QPoint(g.x() + 60, bottom - 42));
  grabScreen(QStringLiteral("chapters"));
  keys(times(3, QStringLiteral("Down")));
  // The clip loops every four seconds: the third chapter holds for one of them.
  PropertyWatch chapter(socket, QStringLiteral("chapter"));
  keys({QStringLiteral("Return")});
  EXPECT_EQ(chapter.waitForValue(QStringLiteral("2")), QStringLiteral("2"));

  // A right click on the speed button offers the rates; x2.0 is the fifth from the end.
  openMenu(QPoint(g.x() + 155, bottom - 19));
  grabScreen(QStringLiteral("speed"));
  keys(times(5, QStringLiteral("Up")));
  keys({QStringLiteral("Return")});
  EXPECT_EQ(waitProperty(QStringLiteral("speed"), QStringLiteral("2")), QStringLiteral("2"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.SpeedPlayRate")), 20);
}

TEST_F(ContextMenuProgram, SkinMenuLoadsTheChosenSkin) {
  // A copy of the program whose skin folder holds two more skins, one a ".qxz".
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  const QString builtin = qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs");
  QDir().mkpath(copy + QStringLiteral("/Skins"));
  ASSERT_TRUE(QFile::copy(builtin, copy + QStringLiteral("/Skins/Dark.qxs")));
  ASSERT_TRUE(QFile::copy(builtin, copy + QStringLiteral("/Skins/DarkBlue.qxz")));
  program = copy + QStringLiteral("/QX");
  quint64 w = 0;
  const QRect g = startClip(&w);
  ASSERT_NE(w, 0u);
  // The about button at the caption's left end opens the skin menu: the built-in skin, then
  // "Dark.qxs" and "DarkBlue.qxz"; the last is chosen.
  openMenu(QPoint(g.x() + 17, g.y() + 13));
  grabScreen(QStringLiteral("skins"));
  keys({QStringLiteral("Up"), QStringLiteral("Return")});
  // The menu's skin action runs after the menu closed and writes this line when done.
  waitForLog(log, QStringLiteral("__Disable14"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("DarkBlue.qxz"));
}


// The playlist view's right click opens the playlist menu; its commands run.
TEST_F(ContextMenuProgram, PlaylistViewOpensThePlaylistMenu) {
  quint64 w = 0;
  start({clip});
  w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  waitOpened();
  key(w, QStringLiteral("p"));  // the playlist panel
  const QRect g = windowGeometry(w);
  // The panel's first row: the playing entry.
  const QRect firstRow(g.right() - 160, g.y() + 20, 160, 40);
  grabScreenUntil(QStringLiteral("playlist_panel"),
                  [&](const QImage &s) { return countNear(s, firstRow, kPlayingText) > 20; });
  const QPoint at(g.right() - 60, g.y() + 80);
  const QRect menuArea(at.x() + 24, at.y() + 2, 100, 200);
  openMenu(at);
  const QImage shot = grabScreenUntil(QStringLiteral("playlist"), [&](const QImage &s) {
    return countNear(s, menuArea, kMenuBackground) > 100 * 200 / 2;
  });
  EXPECT_GT(countNear(shot, menuArea, kMenuBackground), 100 * 200 / 2);
  // From the end: 267, 265, 266, 264, then "repeat one file" (268).
  keys(times(5, QStringLiteral("Up")));
  keys({QStringLiteral("Return")});
  // The command runs after the menu closed: the playing entry turns to the repeat colour.
  grabScreenUntil(QStringLiteral("playlist_repeat"),
                  [&](const QImage &s) { return countNear(s, firstRow, kRepeatText) > 20; });
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("Playlist.RepeatOneFile")));
}

}  // namespace
