// The system-wide hot keys over a recording grabber: chord names and parsing, the bindings of
// the default settings, what is refused and logged, and which commands a press posts.
#include "core/CommandCatalogue.h"
#include "core/GlobalKeys.h"
#include "core/SessionLog.h"
#include "core/XMLPrefs.h"
#include "platform/VirtualKeys.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

using qx::platform::hkAlt;
using qx::platform::hkControl;
using qx::platform::hkShift;
using qx::platform::HotKeyGrabber;
using qx::platform::ssAlt;
using qx::platform::ssCtrl;
using qx::platform::ssShift;

struct GrabCall {
  int id, key, modifiers;
};

class FakeGrabber : public HotKeyGrabber {
 public:
  explicit FakeGrabber(QList<GrabCall> *calls) : calls_(calls) {}
  Result Grab(int id, int key, int modifiers) override {
    calls_->append({id, key, modifiers});
    if (taken.contains(key)) return Result::Taken;
    if (missing.contains(key)) return Result::NoSuchKey;
    return Result::Grabbed;
  }
  QList<int> taken, missing;

 private:
  QList<GrabCall> *calls_;
};

QString readLog(const QString &path) {
  FlushSessionLog();  // the log's writer has the lines
  const QByteArray bytes = qxtest::readFile(path);
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

TEST(GlobalKeys, ChordNamesAndParsing) {
  const struct {
    int code, modifiers;
    const char *name;
  } names[] = {
      {34, ssCtrl | ssAlt, "Ctrl+Alt+PageDown"}, {192, ssCtrl, "Ctrl+`"},
      {77, ssCtrl | ssAlt | ssShift, "Ctrl+Alt+Shift+M"}, {111, 0, "NP/"},
      {8, ssShift, "Shift+BackSpace"}, {173, ssAlt, "Alt+<173>"},
      {0, 0, "Zilch"}, {17, ssCtrl, ""},
      {108, 0, "NP sep"}, {123, 0, "F12"},
  };
  for (const auto &n : names) EXPECT_EQ(HotKeyName(n.code, n.modifiers), QLatin1String(n.name)) << n.code;

  const struct {
    const char *chord;
    int modifiers, key;
  } chords[] = {
      {"Ctrl+Alt+PageDown", hkControl | hkAlt, 34},
      {"ctrl+ALT+PageUp", hkControl | hkAlt, 33},  // prefixes ignore letter case
      {"Ctrl+`", hkControl, 192},
      {"Ctrl+Shift+Left", hkControl | hkShift, 37},
      {"Alt+Ctrl+X", hkAlt, 0},  // prefixes in another order: the rest names no key
      {"Ctrl+Alt+m", hkControl | hkAlt, 0},  // key names are exact
      {"Ctrl+", hkControl, 0},  // modifiers alone
      {"Ctrl+Alt+BackSpace", hkControl | hkAlt, 8},
      {"Ctrl+Alt+BkSp", hkControl | hkAlt, 8},  // the command table's spelling
      {"Ctrl+Alt+NP/", hkControl | hkAlt, 111},
      {"Ctrl+Alt+/", hkControl | hkAlt, 191},
      {"Alt+<173>", hkAlt, 173},
      {"Zilch", 0, 0},
      {"", 0, 0},
  };
  for (const auto &c : chords) {
    EXPECT_EQ(ParseHotKey(QLatin1String(c.chord)), (THotKeyChord{c.modifiers, c.key})) << c.chord;
  }
  // Every name the table gives reads back as its code.
  for (int code = 1; code < 256; ++code) {
    const QString name = HotKeyName(code, ssCtrl | ssShift);
    if (!name.isEmpty()) {
      EXPECT_EQ(ParseHotKey(name), (THotKeyChord{hkControl | hkShift, code})) << name.toStdString();
    }
  }
  // "/" is the command table's name of the keypad's divide key as well.
  EXPECT_EQ(HotKeyAlternateKeys(QStringLiteral("Ctrl+/")), QList<int>{111});
  EXPECT_TRUE(HotKeyAlternateKeys(QStringLiteral("Ctrl+NP/")).isEmpty());

  EXPECT_EQ(HotKeyCommandName(250), QStringLiteral("PlayList.Next"));
  EXPECT_EQ(HotKeyCommandName(Cmd::FullScreen), QStringLiteral("wrong result"));
  EXPECT_EQ(HotKeyCommandsNamed(QStringLiteral("playlist.prev")), QList<int>{251});
  EXPECT_TRUE(HotKeyCommandsNamed(QStringLiteral("wrong result")).isEmpty());
}

class GlobalKeysGrab : public ::testing::Test {
 protected:
  void SetUp() override {
    logDir = qxtest::freshDir(QStringLiteral("log"));
    qxtest::writeFile(logDir + QStringLiteral("/QX.log"), "");
    OpenSessionLog(logDir, QString());
  }
  void TearDown() override { CloseSessionLog(); }

  std::unique_ptr<TGlobalKeys> make(const CXMLPrefs &prefs, FakeGrabber **out = nullptr, bool suspend = false) {
    auto grabber = std::make_unique<FakeGrabber>(&grabs);
    if (out) *out = grabber.get();
    grabberRef = grabber.get();
    TGlobalKeys::Hooks hooks;
    hooks.postCommand = [this](int id) { posted << id; };
    hooks.suspended = [this] { return suspended; };
    suspended = suspend;
    return std::make_unique<TGlobalKeys>(&prefs, std::move(grabber), hooks);
  }
  void press(int id) { grabberRef->Pressed(id); }
  QString log() const { return readLog(logDir + QStringLiteral("/QX.log")); }

  QString logDir;
  QList<GrabCall> grabs;
  QList<int> posted;
  bool suspended = false;
  FakeGrabber *grabberRef = nullptr;
};

TEST_F(GlobalKeysGrab, TheDefaultBindingsGrabThirteenChordsThatPostTheirCommands) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"))));
  auto keys = make(prefs);
  ASSERT_EQ(keys->Keys().size(), 13);
  ASSERT_EQ(grabs.size(), 13);
  const struct {
    int key, modifiers, command;
  } expected[] = {
      {32, hkControl | hkAlt, 102},   {39, hkControl | hkAlt, 152},   {37, hkControl | hkAlt, 153},
      {39, hkControl | hkShift, 154}, {37, hkControl | hkShift, 155}, {38, hkControl | hkAlt, 401},
      {40, hkControl | hkAlt, 402},   {77, hkControl | hkAlt, 403},   {33, hkControl | hkAlt, 251},
      {34, hkControl | hkAlt, 250},   {35, hkControl | hkAlt, 205},   {36, hkControl | hkAlt, 206},
      {192, hkControl, 208},
  };
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(grabs[i].key, expected[i].key) << i;
    EXPECT_EQ(grabs[i].modifiers, expected[i].modifiers) << i;
    posted.clear();
    press(grabs[i].id);
    EXPECT_EQ(posted, QList<int>{expected[i].command}) << i;
  }
  // While the options dialog shows its hot-key page, presses post nothing.
  suspended = true;
  posted.clear();
  for (const GrabCall &g : grabs) press(g.id);
  EXPECT_TRUE(posted.isEmpty());
}

TEST_F(GlobalKeysGrab, RefusedChordsAreLoggedAndOthersStillWork) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(R"(<APP><globalkeys>
      <Keys Name="250" Key="Alt+Ctrl+PageDown"/>
      <Keys Name="251" Key="Ctrl+Alt+Frobnicate"/>
      <Keys Name="102" Key="Ctrl+Alt+Space"/>
      <Keys Name="401" Key="Ctrl+Alt+Up"/>
      <Keys Name="402" Key="Ctrl+Alt+F12"/>
      <Other Name="403" Key="Ctrl+Alt+M"/>
      <keys name="250" key="Ctrl+Alt+PageDown"/>
      <Keys Name="250" Key="Ctrl+Shift+PageDown"/>
      <Keys Name="202" Key="Ctrl+Alt+Enter"/>
      <Keys Name="x" Key="Ctrl+Alt+Tab"/>
      <Keys Name="102" Key="Ctrl+Alt+/"/>
    </globalkeys></APP>)"));
  FakeGrabber *grabber = nullptr;
  grabs.clear();
  // Space belongs to another program; F12 is not on this keyboard.
  auto keys = [&] {
    auto g = std::make_unique<FakeGrabber>(&grabs);
    g->taken = {32};
    g->missing = {123};
    grabber = g.get();
    grabberRef = grabber;
    TGlobalKeys::Hooks hooks;
    hooks.postCommand = [this](int id) { posted << id; };
    return std::make_unique<TGlobalKeys>(&prefs, std::move(g), hooks);
  }();
  // Every "Keys" row is read (letter case ignored), grabbed or not; other elements are not.
  ASSERT_EQ(keys->Keys().size(), 10);
  QList<int> grabbedKeys;
  for (const GrabCall &g : grabs) grabbedKeys << g.key;
  // The two chords naming no key are never grabbed (a key code 0 would take every chord).
  EXPECT_EQ(grabbedKeys, (QList<int>{32, 38, 123, 34, 34, 13, 9, 191, 111}));
  EXPECT_FALSE(keys->Keys()[0].Grabbed);
  EXPECT_FALSE(keys->Keys()[1].Grabbed);
  EXPECT_FALSE(keys->Keys()[2].Grabbed);
  EXPECT_TRUE(keys->Keys()[3].Grabbed);
  EXPECT_FALSE(keys->Keys()[4].Grabbed);
  // Only the chord another program holds is marked held (the options page shows it).
  QList<bool> held;
  for (const auto &k : keys->Keys()) held << k.Held;
  EXPECT_EQ(held, (QList<bool>{false, false, true, false, false, false, false, false, false, false}));
  const QString text = log();
  EXPECT_TRUE(text.contains(QStringLiteral("GlobalKeys: \"Alt+Ctrl+PageDown\" names no key, PlayList.Next is not registered")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("GlobalKeys: \"Ctrl+Alt+Frobnicate\" names no key")));
  EXPECT_TRUE(text.contains(QStringLiteral("GlobalKeys: \"Ctrl+Alt+Space\" is held by another program")));
  EXPECT_TRUE(text.contains(QStringLiteral("GlobalKeys: \"Ctrl+Alt+F12\" has no key on this keyboard")));

  auto idOf = [&](int row) { return keys->Keys()[row].Id; };
  // Two bindings of one command: each chord posts it once.
  press(idOf(5));
  press(idOf(6));
  EXPECT_EQ(posted, (QList<int>{250, 250}));
  // A command that cannot be a hot key, and a name that is no number, fire nothing.
  posted.clear();
  press(idOf(7));
  press(idOf(8));
  EXPECT_TRUE(posted.isEmpty());
  // "/" answers on the slash key and on the keypad's divide key under one binding.
  press(idOf(9));
  EXPECT_EQ(posted, QList<int>{102});
}

TEST_F(GlobalKeysGrab, WithoutADisplayNothingIsGrabbedAndTheLogSaysSo) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"))));
  TGlobalKeys keys(&prefs, nullptr, {});
  EXPECT_TRUE(keys.Keys().isEmpty());
  EXPECT_TRUE(log().contains(QStringLiteral("GlobalKeys: no X11 display")));
  // Qt's offscreen platform has no X11 connection.
  EXPECT_EQ(qx::platform::makeX11HotKeyGrabber(), nullptr);
}

TEST(GlobalKeysX11, KeySymbolsOfTheChordKeys) {
  const struct {
    int vk;
    unsigned keysym;
  } table[] = {{34, 0xff56}, {33, 0xff55}, {'M', 'M'}, {'7', '7'}, {192, 0x60}, {111, 0xffaf},
               {191, 0x2f},  {8, 0xff08},  {112, 0xffbe}, {96, 0xffb0}, {0, 0}, {16, 0}};
  for (const auto &t : table) EXPECT_EQ(qx::platform::x11KeySymOfVk(t.vk), t.keysym) << t.vk;
  // Every named key of the hot keys but the lock-free modifiers has a key symbol.
  for (int code = 1; code < 256; ++code) {
    const QString name = HotKeyName(code);
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('<'))) {
      EXPECT_NE(qx::platform::x11KeySymOfVk(code), 0u) << name.toStdString();
    }
  }
}

}  // namespace
