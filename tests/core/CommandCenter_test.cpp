/*
 * Checks how key chords and remote buttons become command numbers and how those reach the main
 * window. The fixture owns a small settings document and a registered window that notes the
 * commands it gets, and hooks() hands both to a TCommandCenter. A table reads its bindings from
 * the settings when it is built, so tests write them beforehand; LoadDefaults puts in the built-in
 * ones. A key or button is then looked up and sent to the window as a message, which ends in
 * received. The hooks refer to the fixture and to test locals, which must outlive the table.
 */
#include "core/CommandCenter.h"
#include "core/DefaultPrefs.h"
#include "core/LanguageManager.h"
#include "core/XMLPrefs.h"
#include "platform/MessageBus.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <set>
#include <thread>

using namespace qx::platform;

namespace {

// A command table over its own settings document and a main window that records commands.
class CommandTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData("<APP><Command/><Modules><WinLIRC/></Modules></APP>"));
    // Only player commands with a zero second parameter are noted, so a command sent in another
    // form would show up as missing. Narrowing to int turns the widened -1 of an unbound chord
    // back into -1.
    window = registerWindow(&windowOwner, [this](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
      if (msg == WM_PLAYERCOMMAND && l == 0) received.push_back(static_cast<int>(w));
      return std::intptr_t(0);
    });
  }
  // Gives the smallest working set of hooks; a test adds further ones to the copy it receives. The
  // translation puts the key in braces, so an expected text shows which key was looked up without
  // needing a language file.
  TCommandCenter::Hooks hooks() {
    TCommandCenter::Hooks h;
    h.prefs = [this] { return &prefs; };
    h.mainWindow = [this] { return window; };
    h.translate = [](const QString &key) { return QStringLiteral("{") + key + QStringLiteral("}"); };
    return h;
  }
  CXMLPrefs prefs;
  QObject windowOwner;
  WindowHandle window = 0;
  std::vector<int> received;
};

}  // namespace

TEST(CommandIds, TenCategoriesOf125Identifiers) {
  const QList<int> ids = AllCommandIds();
  ASSERT_EQ(ids.size(), CommandCount);
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), std::size_t(CommandCount));
  int sum = 0;
  for (int c = 0; c < CommandCategoryCount; ++c) sum += CategorySizes[c];
  EXPECT_EQ(sum, CommandCount);
  // The ranges add up to the table: 9 + 9 + 11 + 8 + 20 + 31 + 9 + 8 + 12 + 8 = 125. One past each
  // last identifier must belong to no category, which catches a size that is too large.
  const int firstIds[] = {50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
  const int lastIds[] = {58, 108, 160, 207, 269, 330, 358, 407, 461, 507};
  for (int c = 0; c < CommandCategoryCount; ++c) {
    EXPECT_EQ(CategoryFirstId(c), firstIds[c]);
    EXPECT_EQ(CommandCategoryOf(firstIds[c]), c);
    EXPECT_EQ(CommandCategoryOf(lastIds[c]), c);
    EXPECT_EQ(CommandCategoryOf(lastIds[c] + 1), -1) << lastIds[c] + 1;
  }
  for (int id : ids) EXPECT_GE(CommandCategoryOf(id), 0) << id;
  // A result of -1 does not mean an unknown command: 208, 463, 1800 and 2002 are run by the
  // executor although they have no category.
  for (int id : {-1, 0, 49, 208, 462, 463, 508, 1800, 2002}) EXPECT_EQ(CommandCategoryOf(id), -1) << id;
}

TEST(KeyNames, ChordTextOfKeysAndModifiers) {
  // Modifiers come out in the fixed order Ctrl, Alt, Shift. A modifier pressed alone gives just
  // its prefix with the plus, and a code without a name is shown as its number in angle brackets.
  // Codes 111 and 191 both end in /, so the text cannot tell those two keys apart.
  struct Case {
    int vk, shift;
    const char *text;
  } cases[] = {
      {13, ssCtrl | ssShift, "Ctrl+Shift+Enter"},
      {'X', ssCtrl | ssAlt | ssShift, "Ctrl+Alt+Shift+X"},
      {112, 0, "F1"},
      {123, ssAlt, "Alt+F12"},
      {124, 0, "<124>"},  // F13 and above keep their code
      {173, 0, "<173>"},  // media keys have no name
      {16, ssShift, "Shift+"},
      {17, ssCtrl, "Ctrl+"},
      {0, 0, ""},
      {107, ssShift, "Shift+NP+"},
      {111, 0, "/"},
      {191, ssCtrl, "Ctrl+/"},
      {192, ssAlt, "Alt+`"},
      {220, 0, "\\"},
      {8, 0, "BkSp"},
      {'7', ssShift, "Shift+7"},
      {172, 0, "Web/Home"},
      {108, 0, "NP sep"},
      {226, 0, "Macro"},
      {255, 0, "<255>"},
  };
  for (const Case &c : cases) EXPECT_EQ(KeyName(c.vk, c.shift), QString::fromLatin1(c.text)) << c.text;
}

TEST(KeyNames, EveryDefaultChordCanBeTypedAndKeyNamesAgreeWithThePlatformTable) {
  for (const TDefaultBinding &b : DefaultBindings()) {
    if (!*b.key) continue;
    bool typed = false;
    // Tries the 255 key codes with the eight combinations of three modifiers and stops at the
    // first match. A default chord that no combination produces could never be typed.
    for (int vk = 1; vk < 256 && !typed; ++vk)
      for (int shift = 0; shift < 8 && !typed; ++shift) typed = KeyName(vk, shift) == QLatin1String(b.key);
    EXPECT_TRUE(typed) << "no key gives the chord " << b.key;
  }
  // The platform's key names are the chord names wherever the chord has one.
  for (int vk = 0; vk < 256; ++vk) {
    const QString chord = KeyName(vk, 0);
    // A leading < marks a code without a chord name, so there is nothing to compare. Code 111 is
    // left out because its chord is a bare /, the same as for code 191.
    if (chord.startsWith('<') || vk == 111) continue;
    EXPECT_EQ(vkName(vk), chord) << vk;
  }
  // And a real key press ends as the chord that the table binds.
  EXPECT_EQ(KeyName(vkFromQtKey(Qt::Key_Plus, Qt::KeypadModifier),
                    shiftStateFromQt(Qt::ShiftModifier | Qt::KeypadModifier)),
            "Shift+NP+");
  // A tilde arrives from Qt as a character of its own, yet it must lead back to the backquote key
  // with Shift kept, or the binding would not be found.
  EXPECT_EQ(KeyName(vkFromQtKey(Qt::Key_AsciiTilde, Qt::ShiftModifier), shiftStateFromQt(Qt::ShiftModifier)),
            "Shift+`");
}

TEST_F(CommandTable, DefaultsMatchTheBuiltInSettingsAndSaveAll125) {
  TCommandCenter center(hooks());
  center.LoadDefaults();
  // A command with both a key and a button is counted once in bound: 102 + 17 - 104 = 15 commands
  // have both.
  int bound = 0, chords = 0, buttons = 0;
  for (const TCommand &c : center.Commands()) {
    bound += !c.Key.isEmpty() || !c.Lirc.isEmpty();
    chords += !c.Key.isEmpty();
    buttons += !c.Lirc.isEmpty();
  }
  EXPECT_EQ(center.Commands().size(), CommandCount);
  EXPECT_EQ(bound, 104);
  EXPECT_EQ(chords, 102);
  EXPECT_EQ(buttons, 17);
  // The 21 commands without any binding, which is 125 - 104. The same 21 are saved below as a lone
  // bar.
  for (int id : {54, 55, 58, 105, 107, 108, 257, 260, 269, 303, 304, 328, 357, 454, 459, 460, 461,
                 502, 503, 504, 505})
    EXPECT_TRUE(center.KeyOf(id).isEmpty() && center.RemoteButtonOf(id).isEmpty()) << id;

  center.SaveBindings();
  int bars = 0;
  for (int id : AllCommandIds()) {
    // The setting name pads the number to three digits, so command 50 is stored as Command.c050.
    // The value holds key, bar and button, and the bar is written even when both sides are empty.
    const QString v = prefs.GetString(QStringLiteral("Command.c%1").arg(id, 3, 10, QLatin1Char('0')));
    EXPECT_TRUE(v.contains('|')) << id;
    bars += v == QLatin1String("|");
  }
  EXPECT_EQ(bars, 21);

  // The default settings document carries the same bindings.
  CXMLPrefs defaults;
  ASSERT_TRUE(defaults.LoadFromData(DefaultPrefsDocument()));
  // With only a settings hook, this table is filled on construction. The two are then compared
  // position by position, so the order has to agree as well as the bindings.
  TCommandCenter fromDefaults({.prefs = [&] { return &defaults; }});
  ASSERT_EQ(fromDefaults.Commands().size(), CommandCount);
  for (int i = 0; i < CommandCount; ++i) {
    const TCommand &a = center.Commands()[i], &b = fromDefaults.Commands()[i];
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Key, b.Key) << a.Id;
    EXPECT_EQ(a.Lirc, b.Lirc) << a.Id;
  }
}

TEST_F(CommandTable, LoadingSplitsAtTheFirstBar) {
  prefs.SetString("Command.c050", "");
  prefs.SetString("Command.c051", "F2|");
  prefs.SetString("Command.c052", "|Sleep");
  prefs.SetString("Command.c053", "Ctrl+I|Button|Extra");
  prefs.SetString("Command.c054", "Alt+X");
  prefs.SetString("Command.c999", "Q|");  // not in the table: ignored
  TCommandCenter center(hooks());
  ASSERT_EQ(center.Commands().size(), CommandCount);
  EXPECT_EQ(center.Commands().first().Id, 50);
  EXPECT_EQ(center.Commands().last().Id, 507);
  struct Case {
    int id;
    const char *key, *lirc;
  } cases[] = {{50, "", ""}, {51, "F2", ""}, {52, "", "Sleep"}, {53, "Ctrl+I", "Button|Extra"},
               {54, "Alt+X", ""}, {100, "", ""}};
  for (const Case &c : cases) {
    EXPECT_EQ(center.KeyOf(c.id), QString::fromLatin1(c.key)) << c.id;
    EXPECT_EQ(center.RemoteButtonOf(c.id), QString::fromLatin1(c.lirc)) << c.id;
  }
  EXPECT_EQ(center.FindCommand("q", ""), NoCommand);

  // Without a settings store the table stays empty.
  TCommandCenter none;
  EXPECT_TRUE(none.Commands().isEmpty());
  EXPECT_EQ(none.FindCommand("Space", ""), NoCommand);
  // Passing true leaves no entries at all, while the plain call below leaves one entry for each
  // table command, ready for SetBinding.
  none.ClearBindings(true);
  EXPECT_TRUE(none.Commands().isEmpty());
  none.ClearBindings();
  EXPECT_EQ(none.Commands().size(), CommandCount);
}

TEST_F(CommandTable, LookupIgnoresCaseAndTheLaterBindingWins) {
  TCommandCenter center(hooks());
  center.LoadDefaults();
  // An empty key or button is not a criterion: the pair of two empty texts finds nothing, although
  // many commands have an empty half.
  struct Case {
    const char *key, *lirc;
    int id;
  } cases[] = {
      {"space", "", 102},        {"", "ok", 405},         {"", "PLAY/PAUSE", 102},
      {"ctrl+shift+enter", "", NoCommand}, {"Shift+NP+", "", 318}, {"shift+np+", "", 318},
      {"NP+", "", 406},          {"Alt+`", "", 325},      {"`", "", 200},
      {"\\", "", 264},           {"/", "", 405},          {"", "", NoCommand},
      {"Ctrl+PageDown", "", 507}, {"F2", "Sleep", 455},   // both given: the later match wins
  };
  for (const Case &c : cases) EXPECT_EQ(center.FindCommand(c.key, c.lirc), c.id) << c.key << "/" << c.lirc;

  // Command 102 still holds Space as well. The search keeps the last match in table order, so 300
  // wins because it stands further down, not because it was bound more recently.
  center.SetBinding(300, "Space", "");
  EXPECT_EQ(center.FindCommand("Space", ""), 300);
  center.SetBinding(2002, "Ctrl+Alt+Shift+R", "");  // an identifier outside the table is appended
  EXPECT_EQ(center.Commands().last().Id, 2002);
  EXPECT_EQ(center.FindCommand("ctrl+alt+shift+r", ""), 2002);
  // Both halves are replaced, so clearing 102 takes away its remote button along with its key.
  center.SetBinding(102, "", "");
  EXPECT_EQ(center.FindCommand("", "Play/Pause"), NoCommand);
  EXPECT_EQ(center.Commands().size(), CommandCount + 1);
}

TEST_F(CommandTable, ExecuteSendsThePlayerCommandToTheMainWindow) {
  TCommandCenter center(hooks());
  center.LoadDefaults();
  center.Execute(202);
  // A key press must cancel a remote flag left from earlier, or the command would be treated as
  // coming from the remote.
  center.FromRemote = true;
  center.ExecuteKey("m");
  EXPECT_FALSE(center.FromRemote);
  center.ExecuteKey("Ctrl+Alt+Z");  // unbound: sends -1
  center.ExecuteKey("");            // nothing at all
  EXPECT_EQ(received, (std::vector<int>{202, 403, -1}));

  // From another thread the call waits until the GUI thread has run the command.
  received.clear();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    center.Execute(100);
    done = true;
  });
  // This thread has to go on processing events, because the worker is held in Execute until the
  // command has run here. Joining at once would make the two threads wait for each other.
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(received, std::vector<int>{100});

  // A settable handle takes precedence; without any window nothing is sent.
  received.clear();
  TCommandCenter::Hooks noWindow = hooks();
  noWindow.mainWindow = nullptr;
  TCommandCenter detached(noWindow);
  detached.Execute(101);
  EXPECT_TRUE(received.empty());
  detached.SetMainWindowHandle(window);
  detached.Execute(101);
  EXPECT_EQ(received, std::vector<int>{101});
}

TEST_F(CommandTable, RemoteButtons) {
  QStringList osd;
  std::vector<bool> foreground;
  bool onTop = true;
  TCommandCenter::Hooks h = hooks();
  h.showOSD = [&](const QString &t) { osd << t; };
  h.forceForeground = [&](bool top) { foreground.push_back(top); };
  // The state of the stay-on-top button is passed on to forceForeground, so bringing the window
  // forward keeps that choice.
  h.stayOnTopDown = [&] { return onTop; };
  TCommandCenter center(h);
  center.LoadDefaults();

  center.ExecuteRemote("vol_+");
  EXPECT_EQ(received, std::vector<int>{401});
  // In contrast to a key, a remote button leaves the flag set, so the command it starts can act
  // differently.
  EXPECT_TRUE(center.FromRemote);
  EXPECT_TRUE(foreground.empty());
  center.ExecuteRemote("Unknown_Button");
  EXPECT_TRUE(osd.isEmpty());

  // The settings are changed after the table was built and still take effect, so they are read at
  // each button press. Before this the window was not brought forward and the unknown button
  // stayed silent.
  prefs.SetBool("Modules.WinLIRC.Focus", true);
  prefs.SetBool("Modules.WinLIRC.ShowUnhandled", true);
  center.ExecuteRemote("Power");
  EXPECT_EQ(received, (std::vector<int>{401, 453}));
  EXPECT_EQ(foreground, std::vector<bool>{true});
  center.ExecuteRemote("Unknown_Button");
  EXPECT_EQ(osd, QStringList{"WinLIRC command: [ Unknown_Button ]"});

  // The keyboard page capturing a button consumes it.
  QStringList captured;
  center.OnRemoteButton = [&](const QString &b) {
    captured << b;
    return true;
  };
  center.ExecuteRemote("Power");
  EXPECT_EQ(captured, QStringList{"Power"});
  EXPECT_EQ(received.size(), 2u);
  // Returning false lets the button go on to its command, so the count rises from 2 to 3;
  // returning true above had kept it at 2.
  center.OnRemoteButton = [&](const QString &) { return false; };
  center.ExecuteRemote("Power");
  EXPECT_EQ(received.size(), 3u);
}

TEST_F(CommandTable, HelpPagesCycleThroughTheCategories) {
  TCommandCenter center(hooks());
  EXPECT_EQ(center.HelpCategory, -1);
  center.LoadDefaults();
  QStringList pages;
  // Each call moves on by one category, so with ten of them the eleventh text equals the first.
  for (int i = 0; i < 11; ++i) pages << center.HelpText();
  // Only commands with a remote button get a line. Command 051 has a default key but no button, so
  // it is absent here.
  EXPECT_EQ(pages[0], "#0: {Command.Category.0}\r\n{Command.050} = Button_1");
  EXPECT_EQ(pages[1], "#1: {Command.Category.1}\r\n{Command.102} = Play/Pause");
  EXPECT_EQ(pages[3], "#3: {Command.Category.3}\r\n{Command.200} = Mode\r\n{Command.202} = Full_screen");
  EXPECT_EQ(pages[8], "#8: {Command.Category.8}\r\n{Command.453} = Power\r\n{Command.455} = Sleep\r\n"
                      "{Command.456} = Freeze");
  EXPECT_EQ(pages[9], "#9: {Command.Category.9}");  // no button bound: heading only
  EXPECT_EQ(pages[10], pages[0]);
  // Identifiers outside the table still show on their category's page.
  center.SetBinding(463, "", "Blue");
  center.HelpCategory = 8;
  EXPECT_TRUE(center.HelpText().endsWith("\r\n{Command.463} = Blue"));

  // Without commands there is no text, not even a heading, yet the category still moves from -1 to
  // 0.
  TCommandCenter empty;
  EXPECT_TRUE(empty.HelpText().isEmpty());
  EXPECT_EQ(empty.HelpCategory, 0);
}

TEST_F(CommandTable, CheckMarks) {
  std::set<int> down = {201, 351, 309};
  bool subsShown = false, hibernate = true, powerOff = false;
  // Empty means that there is no picture-settings model to ask, which is different from a model
  // holding 0:0.
  std::optional<std::pair<int, int>> ratio;
  TCommandCenter::Hooks h = hooks();
  h.buttonDownFor = [&](int id) { return down.count(id) > 0; };
  h.subtitlesShown = [&] { return subsShown; };
  h.hibernateAtEnd = [&] { return hibernate; };
  h.powerOffAtEnd = [&] { return powerOff; };
  h.aspectRatio = [&] { return ratio; };
  TCommandCenter center(h);

  EXPECT_TRUE(center.IsCommandChecked(201));
  EXPECT_FALSE(center.IsCommandChecked(202));
  EXPECT_FALSE(center.IsCommandChecked(351));  // subtitles hidden overrides the button
  subsShown = true;
  EXPECT_TRUE(center.IsCommandChecked(351));
  EXPECT_TRUE(center.IsCommandChecked(457));
  EXPECT_FALSE(center.IsCommandChecked(458));
  EXPECT_FALSE(center.IsCommandChecked(268));
  prefs.SetBool("Playlist.RepeatOneFile", true);
  EXPECT_TRUE(center.IsCommandChecked(268));
  EXPECT_FALSE(center.IsCommandChecked(461));
  prefs.SetBool("Scheduler.Alarma.Enabled", true);
  EXPECT_TRUE(center.IsCommandChecked(461));

  // Without a picture-settings model the aspect commands keep the button rule.
  EXPECT_TRUE(center.IsCommandChecked(309));
  // The pairs are matched as a whole: -1:-1 marks 315, but -1:5 marks nothing, so a negative first
  // number alone is not enough.
  struct Case {
    int x, y;
    int checked;  // the one aspect command (308..315) with a mark, -1 none
  } cases[] = {{0, 0, 308}, {16, 9, 309}, {4, 3, 310}, {1, 0, 311}, {0, 1, 312},
               {5, 4, 313}, {-1, -1, 315}, {-1, 5, -1}};
  for (const Case &c : cases) {
    // From here on the ratio decides and the button no longer counts: 309 is still in the set of
    // pressed buttons, yet it must be unmarked for every pair except 16:9.
    ratio = std::make_pair(c.x, c.y);
    for (int id = 308; id <= 315; ++id) {
      if (id == 314) continue;
      EXPECT_EQ(center.IsCommandChecked(id), id == c.checked) << c.x << ":" << c.y << " id " << id;
    }
  }
}

// Each table keeps its own bindings: nothing registers a table anywhere, so a second table
// (the keyboard page's working copy, a test's) never changes what the player's table runs.
TEST_F(CommandTable, TablesAreIndependent) {
  TCommandCenter player(hooks());
  player.LoadDefaults();
  {
    // The copy shares settings and window with the player's table and is gone before the player is
    // asked again. Since it never saves, its changes stay in memory and Space still plays there.
    TCommandCenter copy(hooks());
    copy.ClearBindings();
    copy.SetBinding(Cmd::Mute, "Space", "");
    EXPECT_EQ(copy.FindCommand("Space", ""), Cmd::Mute);
  }
  EXPECT_EQ(player.FindCommand("Space", ""), Cmd::PlayPause);
  player.ExecuteKey("Space");
  EXPECT_EQ(received, std::vector<int>{Cmd::PlayPause});
}

// A command gated by a built-in button is offered only while that button is enabled; the
// others always are; identifiers the catalogue does not know never are.
TEST_F(CommandTable, EnabledFollowsTheGatingButton) {
  std::set<int> disabledSlots = {5, 13};
  TCommandCenter::Hooks h = hooks();
  // The set is captured by reference, so replacing its contents below changes the answers of the
  // same table; the button is asked at each call and nothing is remembered.
  h.buttonEnabled = [&](int slot) { return disabledSlots.count(slot) == 0; };
  TCommandCenter center(h);
  struct Case {
    int id;
    bool enabled;
  } cases[] = {{202, false}, {301, false}, {302, false}, {352, true}, {203, true},
               {463, true},  {2002, true}, {-1, false},  {462, false}, {1000, false}};
  for (const Case &c : cases) EXPECT_EQ(center.IsCommandEnabled(c.id), c.enabled) << c.id;
  // With only slot 14 disabled the picture reverses: 202 and 301 are offered again and 352 is held
  // back.
  disabledSlots = {14};
  EXPECT_TRUE(center.IsCommandEnabled(202));
  EXPECT_TRUE(center.IsCommandEnabled(301));
  EXPECT_FALSE(center.IsCommandEnabled(352));
  // Without a window to ask, nothing is held back.
  TCommandCenter bare(hooks());
  EXPECT_TRUE(bare.IsCommandEnabled(202));
}

TEST(CommandTexts, EnglishNamesEveryCommandAndCategory) {
  CLanguageManager lang;
  lang.LoadFile(qxtest::sourceDir() + "/resources/Langs/english.txt");
  // There is no settings hook, so the table itself is empty. The names must therefore come from
  // the identifier through the language file, without needing an entry in the table.
  TCommandCenter center({.translate = [&](const QString &key) { return lang.Get(key); }});
  for (int id : AllCommandIds()) EXPECT_FALSE(center.CommandName(id).isEmpty()) << id;
  for (int c = 0; c < CommandCategoryCount; ++c) EXPECT_FALSE(center.CategoryName(c).isEmpty()) << c;
  EXPECT_EQ(center.CommandName(102), "Play/Pause");
}
