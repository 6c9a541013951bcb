// The expert keys of the real player on a real X server: a numeric-pad digit sets the value of
// the current mode (the volume), Ctrl with two of them a two-digit value, a top-row digit switches to the mode of its slot (the zoom),
// and the zoom the keys set is kept for the next file while "Zarar.SessionZoom" is on. What the
// player did is read from its libmpv over the IPC socket.
#include "XProgram.h"

#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cmath>

namespace {

using namespace xprogram;

class ExpertKeysProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    useEngineSocket(QStringLiteral("loop-file=inf"));
  }
  // A number property of the player's libmpv (NaN when it cannot be read).
  double prop(const QString &name) { return mpvProperty(ipc, name).toDouble(std::nan("")); }
  double waitProp(const QString &name, const std::function<bool(double)> &ok, int ms = 6000) {
    QElapsedTimer t;
    t.start();
    double v = prop(name);
    while (!ok(v) && t.elapsed() < ms) {
      pause(150);
      v = prop(name);
    }
    return v;
  }
};

TEST_F(ExpertKeysProgram, DigitsSetTheModesValueAndTheSessionKeepsTheZoom) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("ExtHotKey.ExpertHotKey"), true);
    p.SetInteger(QStringLiteral("ExtHotKey.RejimNumKey"), 1);  // volume
    p.SetBool(QStringLiteral("Zarar.SessionZoom"), true);
    p.SetBool(QStringLiteral("Zarar.MyExpert"), true);  // "B" plays the next file
    p.SetInteger(QStringLiteral("Sound.Volume"), 50);
  });
  if (HasFatalFailure()) return;
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv")), qxtest::media(QStringLiteral("short1.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 50; }), 50, 0.5);

  // Numeric pad 9 in the volume mode: 90; numeric pad minus: one step down.
  key(w, QStringLiteral("KP_9"));
  EXPECT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 90; }), 90, 0.5);
  key(w, QStringLiteral("KP_Subtract"));
  const double stepped = waitProp(QStringLiteral("volume"), [](double v) { return v < 90; });
  EXPECT_LT(stepped, 90);
  EXPECT_GE(stepped, 80);
  // Ctrl with two pad digits: 4 then 2 gives 42. xdotool presses Ctrl again and toggles Num Lock
  // for each of them; neither forgets the first digit.
  key(w, QStringLiteral("ctrl+KP_4"));
  key(w, QStringLiteral("ctrl+KP_2"));
  EXPECT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 42; }), 42, 0.5);
  // The top-row 6 chooses slot 6 (the zoom); numeric pad 5 then zooms to 200 %.
  key(w, QStringLiteral("6"));
  key(w, QStringLiteral("KP_5"));
  EXPECT_NEAR(waitProp(QStringLiteral("video-scale-x"), [](double v) { return std::abs(v - 2) < 0.05; }), 2.0, 0.05);

  // The next file's picture gets the kept zoom, once the player has set it up (the engine's
  // zoom would otherwise still be the last file's).
  const int opened = int(sessionLogLines(log).size());
  key(w, QStringLiteral("b"));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("short1.mkv")).contains(QStringLiteral("short1.mkv")));
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"), opened), 0)
      << "the next file was never set up";
  EXPECT_NEAR(waitProp(QStringLiteral("video-scale-x"), [](double v) { return std::abs(v - 2) < 0.05; }), 2.0, 0.05);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("ExtHotKey.RejimNumKey")), 6) << "the slot's mode is kept";
}

}  // namespace
