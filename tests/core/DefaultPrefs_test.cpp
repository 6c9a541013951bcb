/*
 * Checks the built-in default settings and the start-up steps that load, upgrade or reset the
 * settings file. The document tests compare flattened element lists and single values, without
 * touching the user's folders. The fixture tests give LoadPrefs, UpgradePrefs and InitPrefs fresh
 * folders through the hooks, then judge them by the settings in memory, the files left on disk and
 * the session log. The log and the first-start dialog's asker are shared by the whole process, so
 * each test must put them back.
 */
#include "core/DefaultPrefs.h"

#include "TestEnv.h"
#include "core/SessionLog.h"
#include "core/XMLPrefs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Flattened document: one entry per element (path and its attributes in order).
QStringList flatten(pugi::xml_node node, const QString &path = QString()) {
  QStringList out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    // Text, comments and the XML declaration are skipped, so layout differences between two
    // documents do not count as changes.
    if (c.type() != pugi::node_element) continue;
    QString line = path + QLatin1Char('/') + QString::fromUtf8(c.name());
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      line += QStringLiteral(" %1=[%2]").arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    out << line;
    // Children get the path of names only, without attributes. For example, <A x="1"><B/></A>
    // gives "/A x=[1]" and then "/A/B". Parents come before their children, so a changed order of
    // elements shows up as a difference too.
    out << flatten(c, path + QLatin1Char('/') + QString::fromUtf8(c.name()));
  }
  return out;
}

// Starts at the parent of the root element, because the other overload lists only what is below
// the node it gets. The result can then be compared with that of a whole pugi::xml_document.
QStringList flatten(CXMLPrefs &prefs) {
  return prefs.WithDocument([](pugi::xml_node root) {
    // Include the root itself.
    return flatten(root.parent());
  });
}

const QString kXml = QStringLiteral("QX.xml");

// A program folder, a data folder and a session log for the log lines.
class DefaultPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = qxtest::freshDir(QStringLiteral("prog"));
    data = qxtest::freshDir(QStringLiteral("data"));
    logDir = qxtest::freshDir(QStringLiteral("log"));
    qxtest::writeFile(QDir(logDir).filePath(QStringLiteral("QX.log")), "");
    OpenSessionLog(logDir, QString());
    hooks.programDir = program;
    hooks.dataDir = data;
    hooks.picturesDir = qxtest::freshDir(QStringLiteral("pics"));
  }
  // Runs after a failed assertion as well, so neither an open log nor an asker reaches the next
  // test.
  void TearDown() override {
    CloseSessionLog();
    SetStartOptsAsker({});
  }
  // Ends logging before it reads, so the file is complete. A test that wants further lines must
  // call OpenSessionLog again, and messages written after this call are not in the returned text.
  QString log() {
    CloseSessionLog();
    const QByteArray raw = qxtest::readFile(QDir(logDir).filePath(QStringLiteral("QX.log")));
    // Skips the two-byte byte order mark and halves the rest to get UTF-16 units: a file of 10
    // bytes gives 4 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
  }
  QString dataFile() const { return QDir(data).filePath(kXml); }

  QString program, data, logDir;
  PrefsHooks hooks;
  CXMLPrefs prefs;
};

// Lets the installed dialog answer although the test environment asks for the defaults.
struct AskerScope {
  // The variable has to go before InitPrefs runs, since with its value "default" the asker is not
  // called. The old value is kept for the destructor.
  explicit AskerScope(StartOptsAsker asker) : saved(qgetenv("QX_FIRST_START")) {
    qunsetenv("QX_FIRST_START");
    SetStartOptsAsker(std::move(asker));
  }
  // Puts the variable back for the tests that follow, which rely on an unattended start, and
  // removes the asker, whose captured locals end with the test.
  ~AskerScope() {
    qputenv("QX_FIRST_START", saved);
    SetStartOptsAsker({});
  }
  QByteArray saved;
};

}  // namespace

TEST(DefaultDocument, RoundTripKeepsEveryElementAndAttribute) {
  const QByteArray doc = DefaultPrefsDocument();
  ASSERT_FALSE(doc.isEmpty());
  EXPECT_TRUE(doc.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\""));
  pugi::xml_document direct;
  // Parsed by pugixml directly, so the reference list does not depend on the CXMLPrefs code under
  // test.
  ASSERT_TRUE(direct.load_buffer(doc.constData(), size_t(doc.size())));
  const QStringList original = flatten(direct);

  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QString::fromLatin1(kDefaultPrefsResource)));
  EXPECT_TRUE(prefs.FromResource());
  CXMLPrefs again;
  ASSERT_TRUE(again.LoadFromData(prefs.ToXml()));
  EXPECT_EQ(flatten(again), original);
  // A lower bound on the size, so that two lists that are both empty or cut short cannot pass as
  // equal.
  EXPECT_GT(original.size(), 260);

  // Through a file, with the stamps of this program.
  const QString file = QDir(qxtest::freshDir()).filePath(kXml);
  ASSERT_TRUE(prefs.Save(file));
  CXMLPrefs fromFile;
  ASSERT_TRUE(fromFile.LoadPrefsFromFile(file));
  // Equal only while the stamps written by Save match those in the default document. Raising the
  // program's version or build without changing the document breaks this check.
  EXPECT_EQ(flatten(fromFile), original);
}

TEST(DefaultDocument, HoldsTheDocumentedDefaults) {
  CXMLPrefs p;
  ASSERT_TRUE(p.LoadFromData(DefaultPrefsDocument()));
  EXPECT_EQ(p.GetRootAttribute(QStringLiteral("name")), QStringLiteral("Velvane"));
  EXPECT_EQ(p.GetRootAttribute(QStringLiteral("version")), QStringLiteral("4.6.5"));
  EXPECT_EQ(p.GetRootAttribute(QStringLiteral("build")), QStringLiteral("37"));
  const struct {
    const char *key;
    const char *value;
  } cases[] = {
      {"OnStart.Resize", "1"},          {"Playlist.PlayPos", "-1"},
      {"Last.PlayListIdx", "-1"},       {"Playlist.OnPlayListEnd", "-1"},
      {"Sound.DefaultStream", "-1"},    {"Media.Settings", "128"},
      {"Modules.WinLIRC.Server", "127.0.0.1"}, {"Modules.WinLIRC.Port", "8765"},
      {"Video.Renderer.Type", "0"},     {"Video.BCS.B", "0"},
      {"Video.BCS.C", "100"},           {"Video.BCS.S", "150"},
      {"App.Portable", "0"},            {"Codecs.UseInternal", "1"},
      {"Codecs.Video.CVID", "1"},       {"FrontEnd.Language", "russian"},
      {"Playlist.RepeatFileColor", "$00FFFF"}, {"Playlist.Separator", " - "},
      {"Video.Renderer.Sync.CycleDelta", "0.0012"}, {"Zarar.Skin.SkinA", "AudioAmp.qxs"},
      {"Command.c050", "F2|Button_1"},  {"Command.c102", "Space|Play/Pause"},
      {"Command.c200", "`|Mode"},       {"Command.c264", "\\|"},
      {"Command.c355", "Ctrl+/|Teletext"}, {"Command.c405", "/|OK"},
      {"Command.c455", "|Sleep"},       {"Command.c505", "|"},
      {"Command.c308", "Shift+`|"},     {"Command.c326", "NP.|Aspect"},
      {"Codecs.Splitters.MKV.Filter.Name", "N/A"},
      {"App.ScreenShotTimestampInfo", "{TITLE}{FORMAT} \\r\\nPosition: {POSITION} / {DURATION}"},
  };
  // The last part of a key is the attribute and the parts before it are the element path:
  // "Command.c050" is attribute c050 of the Command element. Comparing strings also pins the exact
  // spelling, such as "0.0012" or the spaces around " - ".
  for (const auto &c : cases)
    EXPECT_EQ(p.GetString(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
  // The dollar sign marks a hexadecimal number, so "$00FFFF" reads as 65535.
  EXPECT_EQ(p.GetInteger(QStringLiteral("Playlist.RepeatFileColor")), 0x00FFFF);

  p.WithDocument([](pugi::xml_node root) {
    // 125 bindings, 21 of them unbound; 13 hot keys; 78 file types.
    int bindings = 0, unbound = 0;
    for (pugi::xml_attribute a : CXMLPrefs::FindElement(root, QStringLiteral("Command")).attributes()) {
      ++bindings;
      // Only a value that is exactly one bar counts as unbound. "|Sleep" and "\|" contain a bar as
      // well but are not counted.
      if (std::strcmp(a.value(), "|") == 0) ++unbound;
    }
    EXPECT_EQ(bindings, 125);
    EXPECT_EQ(unbound, 21);
    const pugi::xml_node keys = CXMLPrefs::FindElement(root, QStringLiteral("GlobalKeys"));
    // Counts only children with this name, while the first and last child pin both ends of the
    // list. Adding or removing an entry in the defaults means changing the number here.
    EXPECT_EQ(std::distance(keys.children("Keys").begin(), keys.children("Keys").end()), 13);
    EXPECT_STREQ(keys.first_child().attribute("Key").value(), "Ctrl+Alt+Space");
    EXPECT_STREQ(keys.last_child().attribute("Key").value(), "Ctrl+`");
    const pugi::xml_node types = CXMLPrefs::FindElement(root, QStringLiteral("FileTypes"));
    EXPECT_EQ(std::distance(types.children("EXT").begin(), types.children("EXT").end()), 78);
    EXPECT_STREQ(types.first_child().attribute("id").value(), "QXP");
    EXPECT_STREQ(types.last_child().attribute("id").value(), "EVO");
    const pugi::xml_node dirs = CXMLPrefs::FindElement(root, QStringLiteral("Subtitles.Folder"));
    EXPECT_EQ(std::distance(dirs.children("Dir").begin(), dirs.children("Dir").end()), 6);
  });
}

TEST_F(DefaultPrefsTest, NoSettingsFileGivesSavedDefaults) {
  // False means that no settings were loaded from a file, not that prefs is unusable: it holds the
  // defaults, which are already saved.
  EXPECT_FALSE(LoadPrefs(prefs, data, hooks));
  ASSERT_TRUE(QFile::exists(dataFile()));
  EXPECT_EQ(prefs.FileName(), dataFile());
  CXMLPrefs saved;
  ASSERT_TRUE(saved.LoadPrefsFromFile(dataFile()));
  EXPECT_EQ(saved.GetRootAttribute(QStringLiteral("version")), QStringLiteral("4.6.5"));
  EXPECT_EQ(saved.GetRootAttribute(QStringLiteral("build")), QStringLiteral("37"));
  // Adjusted to this machine: language file missing -> english; paths below the home folder.
  EXPECT_EQ(saved.GetString(QStringLiteral("FrontEnd.Language")), QStringLiteral("english"));
  EXPECT_EQ(saved.GetString(QStringLiteral("FrontEnd.MediaDir")), QDir::homePath() + QLatin1Char('/'));
  EXPECT_EQ(saved.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral(" <GI_skin> "));
  EXPECT_EQ(saved.GetString(QStringLiteral("App.ScreenShotDir")),
            QDir(hooks.picturesDir).filePath(QStringLiteral("Velvane")));
  // Made with the first screenshot, not now.
  EXPECT_FALSE(QFileInfo::exists(QDir(hooks.picturesDir).filePath(QStringLiteral("Velvane"))));
  EXPECT_FALSE(prefs.NoStamp());
  // Read last, because log() closes the session log.
  const QString text = log();
  EXPECT_TRUE(text.contains(QStringLiteral(" Unable to Load Prefs: File is not exists")));
  EXPECT_TRUE(text.contains(QStringLiteral("+TCore.InitPrefs")));
  // Every setting the reset writes exists in the defaults: no element had to be made up.
  EXPECT_FALSE(text.contains(QStringLiteral("has been created"))) << text.toStdString();
}

TEST_F(DefaultPrefsTest, ConsumedResetMarkerTurnsPortableOffWithoutSaving) {
  const QByteArray content = "<APP build=\"37\"><App Portable=\"1\"/></APP>";
  qxtest::writeFile(dataFile(), content);
  // A process-wide flag that LoadPrefs looks at. It is cleared straight after the call, and since
  // EXPECT_TRUE does not leave the test on failure, the clearing is reached either way.
  SettingsMarkerConsumed = true;
  EXPECT_TRUE(LoadPrefs(prefs, data, hooks));
  SettingsMarkerConsumed = false;
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("App.Portable")));
  // The change is made in memory only: the file still says Portable="1" while prefs answers false.
  EXPECT_EQ(qxtest::readFile(dataFile()), content);
}

TEST_F(DefaultPrefsTest, ExistingSettingsAreLoadedAndKept) {
  // Build 37 is the program's own build, and that is what leaves UpgradePrefs with nothing to do.
  // With a new build number this content has to follow, or the test turns into a reset.
  qxtest::writeFile(dataFile(), "<APP build=\"37\"><FrontEnd Skin=\"mine.qxs\"/></APP>");
  EXPECT_TRUE(LoadPrefs(prefs, data, hooks));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("mine.qxs"));
  EXPECT_FALSE(UpgradePrefs(prefs, hooks));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("mine.qxs"));
  EXPECT_FALSE(QFile::exists(dataFile() + QStringLiteral(".old")));
  EXPECT_TRUE(log().contains(QStringLiteral(" Nothing to upgrade")));
}

TEST_F(DefaultPrefsTest, BrokenOrForeignSettingsAreKeptAsOldThenReset) {
  const struct {
    const char *name;
    QByteArray content;
    bool parses;
    const char *logLine;
  } cases[] = {
      {"unparsable", "<APP><FrontEnd Skin=\"x\"></APP", false,
       " Unable to Load Prefs: Prefs.LoadPrefsFromFile failed"},
      {"build 36", "<APP build=\"36\"><Command c050=\"Ctrl+Z|\"/></APP>", true,
       "= AppBuild: 37, PrefsBuild: 36"},
      {"no build", "<APP><Command c050=\"Ctrl+Z|\"/></APP>", true, "= AppBuild: 37, PrefsBuild: "},
      {"empty file", "", false, " Unable to Load Prefs: Prefs.LoadPrefsFromFile failed"},
      {"other root", "<Settings build=\"37\"/>", true, "= AppBuild: 37, PrefsBuild: "},
  };
  // There are two ways to a reset. Content that does not parse is replaced inside LoadPrefs, which
  // returns false. Content that parses is loaded first, even with another root or no build, and is
  // replaced by UpgradePrefs. With build 36, for example, both calls return true, the file with
  // "Ctrl+Z|" ends up as .old, and c050 reads "F2|Button_1" again.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one data folder, so both files are removed first. Otherwise a backup from
    // the case before could be taken for the one this case must make.
    QFile::remove(dataFile());
    QFile::remove(dataFile() + QStringLiteral(".old"));
    qxtest::writeFile(dataFile(), c.content);
    EXPECT_EQ(LoadPrefs(prefs, data, hooks), c.parses);
    if (c.parses) {
      EXPECT_TRUE(UpgradePrefs(prefs, hooks));
    }
    // The user's old file is kept byte for byte; the defaults replace it.
    EXPECT_EQ(qxtest::readFile(dataFile() + QStringLiteral(".old")), c.content);
    CXMLPrefs saved;
    ASSERT_TRUE(saved.LoadPrefsFromFile(dataFile()));
    EXPECT_EQ(saved.GetRootAttribute(QStringLiteral("build")), QStringLiteral("37"));
    EXPECT_EQ(saved.GetString(QStringLiteral("Command.c050")), QStringLiteral("F2|Button_1"));
    EXPECT_EQ(prefs.GetString(QStringLiteral("Command.c050")), QStringLiteral("F2|Button_1"));
    EXPECT_EQ(prefs.FileName(), dataFile());
    // The reset does not repeat.
    EXPECT_FALSE(UpgradePrefs(prefs, hooks));
    const QString text = log();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.logLine))) << text.toStdString();
    // log() closed the session log, and the next case needs it open for its own lines.
    OpenSessionLog(logDir, QString());
  }
}

TEST_F(DefaultPrefsTest, UnreadableSettingsLeaveThePreviousBackupAlone) {
  // The settings "file" is a folder: it cannot be parsed nor copied, and the backup of an
  // earlier run must survive the failed copy.
  const QByteArray previous = "<APP build=\"36\"><FrontEnd Skin=\"earlier.qxs\"/></APP>";
  qxtest::writeFile(dataFile() + QStringLiteral(".old"), previous);
  // A folder at this path fails to open as a file whatever rights the tests run with, which
  // removed permissions would not ensure for an administrator.
  ASSERT_TRUE(QDir().mkpath(dataFile()));
  EXPECT_FALSE(LoadPrefs(prefs, data, hooks));
  EXPECT_EQ(qxtest::readFile(dataFile() + QStringLiteral(".old")), previous);
  EXPECT_TRUE(log().contains(QStringLiteral("!Unable to keep the old settings as ")));
  // The failed backup does not stop the reset in memory: the defaults are there to use.
  EXPECT_EQ(prefs.GetString(QStringLiteral("Command.c050")), QStringLiteral("F2|Button_1"));
}

TEST_F(DefaultPrefsTest, FirstStartAnswersLandInTheSettings) {
  StartOptsQuestion asked;
  // The asker writes to `asked`, which is declared before the scope. Locals are destroyed in
  // reverse order, so the asker is removed before the variable it refers to.
  AskerScope scope([&](const StartOptsQuestion &q) {
    asked = q;
    StartOptsAnswers a;
    a.portable = true;
    a.internalCodecs = false;
    a.skinName = QStringLiteral("Blue.qxs");
    a.accepted = true;
    a.defaulted = false;
    return a;
  });
  QString currentSkin, language;
  hooks.setCurrentSkin = [&](const QString &s) { currentSkin = s; };
  hooks.reloadLang = [&](const QString &l) { language = l; };
  // The prefix shows that a text went through this hook and is not the bare key.
  hooks.translate = [](const QString &key) { return QStringLiteral("T:") + key; };
  qxtest::writeFile(QDir(program).filePath(QStringLiteral("Langs/english.txt")), "LangVer=1\n");

  InitPrefs(prefs, hooks);

  ASSERT_EQ(asked.texts.size(), 12);
  EXPECT_EQ(asked.texts.first(), QStringLiteral("T:StartOpts"));
  EXPECT_EQ(asked.texts.last(), QStringLiteral("T:StartOpts.Options.System"));
  // The question offers the defaults, not portable and internal codecs. The answers above are the
  // opposite, so the results below can only come from them.
  EXPECT_FALSE(asked.portable);
  EXPECT_TRUE(asked.internalCodecs);
  EXPECT_EQ(asked.programDir, program);
  EXPECT_EQ(language, QStringLiteral("English"));  // found as Langs/english.txt
  EXPECT_EQ(currentSkin, QStringLiteral("Blue.qxs"));

  // Portable in a writable program folder: marker and settings beside the program.
  EXPECT_TRUE(QFile::exists(QDir(program).filePath(QStringLiteral("QX.portable"))));
  const QString file = QDir(program).filePath(kXml);
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_FALSE(QFile::exists(dataFile()));
  CXMLPrefs saved;
  ASSERT_TRUE(saved.LoadPrefsFromFile(file));
  EXPECT_TRUE(saved.GetBool(QStringLiteral("App.Portable")));
  EXPECT_EQ(saved.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Blue.qxs"));
  EXPECT_EQ(saved.GetString(QStringLiteral("Zarar.Skin.SkinV")), QStringLiteral("Blue.qxs"));
  // The default document holds 0 here, so the value 4 was set during the first start.
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Video.Renderer.Type")), 4);

  // External decoders: exactly the 71 listed flags follow the choice; CVID stays.
  EXPECT_FALSE(saved.GetBool(QStringLiteral("Codecs.UseInternal")));
  // Counts every "0" among the attributes of the three groups, not just the listed flags, so one
  // switched off by mistake is noticed like one that was missed. Attributes of elements nested
  // inside the groups are not counted.
  int off = 0;
  saved.WithDocument([&](pugi::xml_node root) {
    for (const char *group : {"Codecs.Splitters", "Codecs.Video", "Codecs.Audio"})
      for (pugi::xml_attribute a : CXMLPrefs::FindElement(root, QLatin1String(group)).attributes())
        if (std::strcmp(a.value(), "0") == 0) ++off;
  });
  EXPECT_EQ(off, 71);
  EXPECT_TRUE(saved.GetBool(QStringLiteral("Codecs.Video.CVID")));
}

TEST_F(DefaultPrefsTest, SameDecoderChoiceLeavesTheFlags) {
  AskerScope scope([](const StartOptsQuestion &) {
    StartOptsAnswers a;
    // The defaults already say internal, so this answer changes nothing and the single flags must
    // keep their values.
    a.internalCodecs = true;
    return a;
  });
  InitPrefs(prefs, hooks);
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("Codecs.UseInternal")));
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("Codecs.Audio.WMA12")));
  EXPECT_TRUE(prefs.GetBool(QStringLiteral("Codecs.Splitters.MPAC")));
}

TEST_F(DefaultPrefsTest, UnattendedStartTakesTheDialogDefaults) {
  // The test environment sets QX_FIRST_START=default: an installed dialog is not asked.
  ASSERT_EQ(qgetenv("QX_FIRST_START"), QByteArray("default"));
  bool asked = false;
  // Installed without AskerScope, which would remove the variable. The answer differs from the
  // defaults on purpose, so App.Portable would show it if the dialog were asked after all.
  SetStartOptsAsker([&](const StartOptsQuestion &) {
    asked = true;
    StartOptsAnswers a;
    a.portable = true;
    return a;
  });
  InitPrefs(prefs, hooks);
  EXPECT_FALSE(asked);
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("App.Portable")));
  EXPECT_TRUE(QFile::exists(dataFile()));
}

TEST_F(DefaultPrefsTest, UnwritableDataFolderKeepsDefaultsInMemory) {
  const QString blocker = qxtest::writeFile(QDir(data).filePath(QStringLiteral("file")), "x");
  // No folder can be made below a plain file, so saving fails whatever rights the tests run with.
  hooks.dataDir = QDir(blocker).filePath(QStringLiteral("sub"));  // below a plain file
  InitPrefs(prefs, hooks);
  EXPECT_EQ(prefs.GetString(QStringLiteral("Command.c050")), QStringLiteral("F2|Button_1"));
  EXPECT_TRUE(log().contains(QStringLiteral("kept in memory only")));
}

TEST(DefaultPrefsLanguage, LocaleLanguagesMapToNames) {
  EXPECT_EQ(LanguageNameForLocale(QLocale::German), QStringLiteral("German"));
  EXPECT_EQ(LanguageNameForLocale(QLocale::Russian), QStringLiteral("Russian"));
  // Japanese stands for the languages without a name of their own here, which fall back to
  // English.
  EXPECT_EQ(LanguageNameForLocale(QLocale::Japanese), QStringLiteral("English"));
}
