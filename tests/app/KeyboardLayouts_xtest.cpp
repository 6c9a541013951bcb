// The player program's letter keys under keyboard layouts without Latin letters: with the
// Russian layout alone, and with "us,ru" while the Russian group is active, the key at M's
// place mutes, Ctrl with the key at I's place opens the media information window, and the
// system-wide chord Ctrl+Alt with the key at M's place toggles the mute while another program
// has the focus (the chord is grabbed by the key's place when the layout has no "m"). xdotool types the Russian letters those keys carry (the key at M's place
// carries "ь"), so each press comes from the key at the Latin letter's place. Screenshots of the
// screen are written beside the test (layouts_*.png).
#include "XProgram.h"
#include "core/SettingsSchema.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

class KeyboardLayouts : public ProgramTest {
 protected:
  void TearDown() override {
    run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")});
    ProgramTest::TearDown();
  }
};

void screen(const QString &tag) {
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                 QDir::currentPath() + QStringLiteral("/layouts_") + tag + QStringLiteral(".png")});
}

bool volumeIs(const QString &ipc, int volume) {
  return waitForEngine(ipc, QStringLiteral("volume"), [volume](const QJsonValue &v) {
    return v.isDouble() && qRound(v.toDouble()) == volume;
  });
}

TEST_F(KeyboardLayouts, LetterKeysAndGlobalLetterChordsActByTheirPlace) {
  requireTools({"xdotool", "xev", "import", "setxkbmap"});
  if (IsSkipped()) return;
  prepareSettings([](CXMLPrefs &p) {
    S::Modules_GlobalKeys_enabled.set(p, true);
    p.SetBool(QStringLiteral("FrontEnd.Mute"), false);
    S::Sound_Volume.set(&p, 50);
  });
  if (HasFatalFailure()) return;
  useEngineSocket(QStringLiteral("loop-file=inf"));
  const QString clip = qxtest::media(QStringLiteral("longgop.mp4"));

  for (const char *layout : {"ru", "us,ru"}) {
    SCOPED_TRACE(layout);
    const QString tag = QString::fromLatin1(layout).replace(u',', u'-');
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QLatin1String(layout)}), 0);
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPlaying(ipc, true)) << "the clip does not play";
    ASSERT_TRUE(volumeIs(ipc, 50));
    xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(w)});
    ASSERT_TRUE(waitForFocus(w));

    // M's place: mute.
    xdo({QStringLiteral("key"), QStringLiteral("Cyrillic_softsign")});
    EXPECT_TRUE(volumeIs(ipc, 0)) << "the key at M's place did not mute";

    // Ctrl and I's place: the media information window.
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+Cyrillic_sha")});
    const quint64 info = findWindow(QStringLiteral("Media information"), 20000);
    EXPECT_NE(info, 0u) << "Ctrl with the key at I's place did not open the information window";
    if (info) {
      screen(tag + QStringLiteral("-info"));
      ASSERT_TRUE(waitForFocus(info));
      xdo({QStringLiteral("key"), QStringLiteral("Escape")});
      ASSERT_TRUE(xsession::waitForGone(QStringLiteral("Media information")));
    }

    // Another program's window has the keyboard: the global chord at M's place unmutes.
    QProcess other;
    other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("focus-target"), QStringLiteral("-geometry"),
                                        QStringLiteral("300x200+700+450")});
    const quint64 target = findWindow(QStringLiteral("focus-target"));
    ASSERT_NE(target, 0u);
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(target)});
    ASSERT_TRUE(waitForFocus(target));
    // It toggles the mute, whatever the keys above did.
    const bool muted = qRound(mpvProperty(ipc, QStringLiteral("volume")).toDouble()) == 0;
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+alt+Cyrillic_softsign")});
    EXPECT_TRUE(volumeIs(ipc, muted ? 50 : 0)) << "the global chord at M's place did not act";
    screen(tag + QStringLiteral("-global"));
    other.terminate();
    other.waitForFinished(5000);

    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitCode(), 0);
  }
}

}  // namespace
