// Skin loading: which skin a name selects, the fallbacks to the built-in skin, what the window
// gets from a skin (heights, colours, pictures, border) and what unloading restores.
#include "SkinFolderFixture.h"
#include "SkinTestHost.h"
#include "core/LanguageManager.h"
#include "skin/SkinLoader.h"
#include "skin/SkinLog.h"
#include "skin/SkinXml.h"

#include <gtest/gtest.h>

namespace {

// The text is nested in a panel so that its window position has to be summed, (20, 3) + (10, 5) =
// (30, 8), and its placeholders are in mixed case because they have to match in either.
const QString kTestCtl =
    R"(  <CONTROL type="Panel" pos="20,3" size="100,30">
   <CONTROL type="Text" pos="10,5" size="60,12" text="{pos}/{DUR}"/>
  </CONTROL>
  <CONTROL type="Slider" link="Audio.Volume" pos="-90,4" size="80,10"/>
  <CONTROL type="Seeker" link="Player.Seeker" pos="130,2" size="-100,20"/>
)";

class SkinLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSkinWindowState();
    // Set before any load, since skins given by a bare name are looked up in Skins below this
    // folder.
    services.programDir = qxtest::freshDir("prog");
    skins = services.programDir + "/Skins";
    QDir().mkpath(skins);
    host.show();
  }
  // A test package (CtlPanel 40 high) as a folder below Skins.
  QString TestFolder(const QString &name, bool withPListPanel = true) {
    // Without the playlist panel the package lacks one of its four containers, which makes it
    // unusable as a whole.
    return skinfx::WriteFolderSkin(skins + "/" + name, skinfx::FourContainers(kTestCtl, {}, withPListPanel), {});
  }
  // The height tells which skin is up: 40 for the test package, 58 for the built-in skin and -1
  // when there is no control-panel container.
  int CtlHeight() { return loader.CtlPanelContainer() ? loader.CtlPanelContainer()->Control->height() : -1; }

  FakeSkinServices services;
  QString skins;
  SkinTestHost host;
  // Declared last and so destroyed first, while the host it points to still exists.
  TSkinLoader loader{&host};
};

TEST_F(SkinLoaderTest, NamesSelectPackagesLegacySkinsOrTheBuiltinSkin) {
  const QString folder = TestFolder("Folder");
  ASSERT_TRUE(skinfx::ZipFolder(folder, skins + "/x.qxs"));
  ASSERT_TRUE(skinfx::ZipFolder(folder, skins + "/pack.zip"));
  qxtest::writeFile(skins + "/bad.qxs", QByteArray("PK\x03\x04 this is not a zip archive at all", 40));
  QImage legacy = BuiltinButtonPicture();
  // The checks at the end of the test expect this one pixel as the colour of both the control
  // panel and the splitter.
  legacy.setPixelColor(761, 114, QColor(10, 200, 30));
  legacy.save(skins + "/classic.bmp", "BMP");

  // The name kept differs between the two fallbacks: a damaged archive keeps its own name though
  // the built-in skin is shown, while a missing one takes the built-in skin's name. Every row runs
  // on the same loader, so each load also has to replace the skin before it.
  struct Case {
    const char *name;
    bool package;
    const char *current;  // CurrentSkinName after loading
    int ctlHeight;        // -1: no control-panel container
  } cases[] = {
      {"-", true, "<DX-47>", 58},
      {"X.QXS", true, "x.qxs", 40},       // extension in capitals, file found without case
      {"pack.zip", true, "pack.zip", 40},
      {"Folder", true, "Folder", 40},
      {"classic", false, "", -1},          // legacy colour skin: built-in layout
      {"nothing", true, "<DX-47>", 58},    // neither package nor legacy skin
      {"bad.qxs", true, "bad.qxs", 58},    // damaged archive: built-in skin shown
      {"missing.qxs", true, "<DX-47>", 58},  // missing archive: built-in skin, not an empty panel
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that a name left by the row before cannot satisfy this one; "classic" expects an
    // empty name.
    SkinWindowState().CurrentSkinName.clear();
    loader.LoadSkin(c.name);
    EXPECT_EQ(SkinWindowState().PackageSkinInUse, c.package);
    EXPECT_EQ(SkinWindowState().CurrentSkinName, QString(c.current));
    EXPECT_EQ(CtlHeight(), c.ctlHeight);
    // 99 is the height of the panel with the program's own rows, used when no package supplies a
    // container.
    EXPECT_EQ(host.control->height(), c.ctlHeight < 0 ? 99 : c.ctlHeight);
    // Asks whether the widget would show inside the host, so the answer does not depend on the
    // host being on screen.
    EXPECT_EQ(host.standard->isVisibleTo(&host), !c.package) << "built-in rows only without a package";
    EXPECT_EQ(host.timeBar->isVisibleTo(&host), !c.package);
  }
  // The loop ended on another skin, so the legacy one is loaded again before its colours are read.
  loader.LoadSkin("classic");
  EXPECT_EQ(SkinWindowState().ControlPanelColor, QColor(10, 200, 30)) << "colours of the legacy bitmap";
  EXPECT_EQ(SkinWindowState().SplitterColor, QColor(10, 200, 30));
}

TEST_F(SkinLoaderTest, PackageWithoutAContainerFallsBackWhole) {
  TestFolder("Half", false);
  loader.LoadSkin("Half");
  EXPECT_EQ(CtlHeight(), 58) << "the built-in skin, not a half-built package";
  ASSERT_NE(loader.PListPanelContainer(), nullptr);
  // The window's lower playlist panel takes its height from the skin's container.
  EXPECT_EQ(host.plBottom->height(), loader.PListPanelContainer()->Control->height());
}

// `xml` without the container `id` (its element and everything in it).
QString WithoutContainer(QString xml, const QString &id) {
  // Finds the container by its opening text, so id has to be the first attribute of the element.
  const qsizetype at = xml.indexOf("<CTLDEF id=\"" + id + "\"");
  if (at < 0) return xml;
  const qsizetype tagEnd = xml.indexOf('>', at);
  // With a slash before the bracket the element is empty and ends right there; otherwise it ends
  // behind its closing tag, which is 9 characters long.
  const qsizetype end = xml[tagEnd - 1] == '/' ? tagEnd + 1 : xml.indexOf("</CTLDEF>", at) + 9;
  return xml.remove(at, end - at);
}

// A file of `bytes` that takes no disk space.
void Sparse(const QString &path, qint64 bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Resizing lengthens the file without writing data. A failed ASSERT leaves just this helper, and
  // the calling test goes on.
  ASSERT_TRUE(f.resize(bytes));
}

// A package the loader cannot use is told once, with what the user can act on: the container
// it lacks, or the file over the size limit (refused by its size, unread); anything else as a
// file that cannot be opened.
TEST_F(SkinLoaderTest, RefusedPackageIsToldOnceWithTheReason) {
  CLanguageManager english;
  english.LoadFile(qxtest::sourceDir() + "/resources/Langs/english.txt");
  // The fake services get the wording of the real English file, so the messages expected below
  // also check that these texts exist and take the path and names in the right places.
  for (const char *key : {"Error.CantOpen", "Error.SkinNoContainer", "Error.SkinTooLarge"})
    services.texts[key] = english.Get(key);
  const QString full = skinfx::FourContainers(kTestCtl);
  // Makes four folders, NoWndBorder to NoPListPanel, each lacking the container it is named after.
  for (const char *id : {"WndBorder", "Caption", "CtlPanel", "PListPanel"})
    skinfx::WriteFolderSkin(skins + "/No" + id, WithoutContainer(full, id), {});
  ASSERT_TRUE(skinfx::ZipFolder(skins + "/NoCaption", skins + "/nocaption.qxs"));
  skinfx::WriteFolderSkin(skins + "/HugeXml", full, {});
  // The folder is written whole first and then its XML is replaced, so the size is the one thing
  // wrong with it: 2 << 30 is 2147483648 bytes against a limit of 67108864.
  Sparse(skins + "/HugeXml/interface.xml", 2ll << 30);
  const QString images = " <IMAGE id=\"P\" file=\"Big.bmp\"/>\n";
  skinfx::WriteFolderSkin(skins + "/HugePicture", skinfx::FourContainers(kTestCtl, images), {});
  Sparse(skins + "/HugePicture/Big.bmp", 2ll << 30);
  // An archive whose picture unpacks to 65 MB, and an archive of 300 MB.
  skinfx::WriteFolderSkin(skins + "/Src", skinfx::FourContainers(kTestCtl, images), {});
  // 65 << 20 is 68157440 bytes, just over the limit for one file. Zeros pack very small, so the
  // archive itself stays far below its own limit and the unpacked size is what gets it refused.
  qxtest::writeFile(skins + "/Src/Big.bmp", QByteArray(65 << 20, '\0'));
  ASSERT_TRUE(skinfx::ZipFolder(skins + "/Src", skins + "/bigpicture.qxs"));
  // 300 << 20 is 314572800 bytes, over the 256 MB (268435456) allowed for an archive.
  Sparse(skins + "/huge.qxs", 300ll << 20);
  qxtest::writeFile(skins + "/junk.qxs", "not an archive");

  struct Case {
    const char *name;
    QString told;
    const char *logged;  // the skin readers' log text that shows why, if they log one
  } cases[] = {
      {"NoWndBorder", "Unable to open the skin " + skins + "/NoWndBorder: it has no \"WndBorder\" container", nullptr},
      {"NoCaption", "Unable to open the skin " + skins + "/NoCaption: it has no \"Caption\" container", nullptr},
      {"NoCtlPanel", "Unable to open the skin " + skins + "/NoCtlPanel: it has no \"CtlPanel\" container", nullptr},
      {"NoPListPanel", "Unable to open the skin " + skins + "/NoPListPanel: it has no \"PListPanel\" container", nullptr},
      {"nocaption.qxs", "Unable to open the skin " + skins + "/nocaption.qxs: it has no \"Caption\" container", nullptr},
      {"HugeXml", "Unable to open the skin " + skins + "/HugeXml: \"interface.xml\" is larger than 64 MB",
       "!skin folder: \"interface.xml\" is 2147483648 bytes, over the limit of 67108864 bytes"},
      {"HugePicture", "Unable to open the skin " + skins + "/HugePicture: \"Big.bmp\" is larger than 64 MB",
       "!skin folder: \"Big.bmp\" is 2147483648 bytes, over the limit of 67108864 bytes"},
      {"bigpicture.qxs", "Unable to open the skin " + skins + "/bigpicture.qxs: \"Big.bmp\" is larger than 64 MB",
       "declares 68157440 bytes, over the limit"},
      {"huge.qxs", "Unable to open the skin " + skins + "/huge.qxs: \"huge.qxs\" is larger than 256 MB",
       "!skin archive: 314572800 bytes, over the limit of 268435456 bytes"},
      {"junk.qxs", "Unable to open the file: " + skins + "/junk.qxs", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The loader is shared by all the rows, so the messages are cleared to count those of this
    // load alone.
    host.notLoaded.clear();
    QStringList log;
    // The sink writes to a list local to this turn of the loop, so the previous sink has to be
    // back before the list goes away.
    auto previous = SetSkinLogSink([&](const QString &line) { log << line; });
    loader.LoadSkin(c.name);
    SetSkinLogSink(previous);
    // Comparing the whole list also fails when the same refusal is told twice.
    EXPECT_EQ(host.notLoaded, QStringList{c.told});
    if (c.logged) {
      EXPECT_TRUE(log.join('\n').contains(c.logged)) << log.join('\n').toStdString();
    }
    EXPECT_EQ(CtlHeight(), 58) << "the built-in skin stands in";
  }
  // A language file without the reason's text still tells which skin could not be opened.
  services.texts["Error.SkinNoContainer"] = QString();
  host.notLoaded.clear();
  loader.LoadSkin("NoCtlPanel");
  // With the reason's text empty, the message falls back to the general one, which still names the
  // path.
  EXPECT_EQ(host.notLoaded, QStringList{"Unable to open the file: " + skins + "/NoCtlPanel"});
}

// Flips the CRC-32 recorded for member `name` in both its local and its central header.
QByteArray WithWrongCrc(QByteArray zip, const QByteArray &name) {
  // ZIP headers store numbers with the low byte first: the bytes 7 and 0 give 7, the length of
  // "pic.bmp".
  auto u16 = [&](qsizetype at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
  // Looks for the header signatures at every offset instead of following the archive's structure.
  // Stopping 46 bytes before the end, the size of a central header without its name, keeps the
  // field reads inside the data.
  for (qsizetype p = 0; p + 46 <= zip.size(); ++p) {
    const bool local = zip.mid(p, 4) == QByteArray("PK\x03\x04", 4);
    const bool central = zip.mid(p, 4) == QByteArray("PK\x01\x02", 4);
    if (!local && !central) continue;
    const qsizetype nameAt = p + (local ? 30 : 46);
    // The name length is at offset 26 of a local header and 28 of a central one, the CRC at 14 and
    // 16. XOR with a value other than zero is sure to change the byte, and changing both headers
    // alike keeps them in agreement, so the content is what no longer matches.
    if (zip.mid(nameAt, u16(p + (local ? 26 : 28))) == name) zip[p + (local ? 14 : 16)] ^= 0x5A;
  }
  return zip;
}

TEST_F(SkinLoaderTest, DamagedMemberFallsBackToTheBuiltinSkin) {
  const QString images = " <IMAGE id=\"P\" file=\"pic.bmp\"/>\n";
  const QString folder = skinfx::WriteFolderSkin(skins + "/Src", skinfx::FourContainers(kTestCtl, images),
                                                 {{"pic.bmp", skinfx::Solid(16, 16, Qt::red)}});
  ASSERT_TRUE(skinfx::ZipFolder(folder, skins + "/good.qxs"));
  const QByteArray good = qxtest::readFile(skins + "/good.qxs");
  qxtest::writeFile(skins + "/crc.qxs", WithWrongCrc(good, "pic.bmp"));
  // Makes sure a header was found and changed; otherwise the damaged case would be testing a good
  // archive.
  ASSERT_NE(qxtest::readFile(skins + "/crc.qxs"), good);
  // Removed after good.qxs was packed; the XML that goes into nopic.qxs still names the picture.
  QFile::remove(folder + "/pic.bmp");
  ASSERT_TRUE(skinfx::ZipFolder(folder, skins + "/nopic.qxs"));

  struct Case {
    const char *name;
    int ctlHeight;
    bool crcLogged;
  } cases[] = {
      {"good.qxs", 40, false},
      {"crc.qxs", 58, true},     // a damaged picture: the whole package is refused
      {"nopic.qxs", 40, false},  // a missing picture member: an empty picture, as before
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList log;
    auto previous = SetSkinLogSink([&](const QString &line) { log << line; });
    loader.LoadSkin(c.name);
    SetSkinLogSink(previous);
    EXPECT_EQ(CtlHeight(), c.ctlHeight);
    EXPECT_EQ(host.control->height(), c.ctlHeight);
    // Checked both ways: the damaged member has to be logged, and a picture that is merely absent
    // must not be reported as damage.
    EXPECT_EQ(log.join('\n').contains("CRC"), c.crcLogged) << log.join('\n').toStdString();
  }
}

TEST_F(SkinLoaderTest, AbsolutePathOutsideSkinsIsAccepted) {
  const QString elsewhere = skinfx::WriteFolderSkin(qxtest::freshDir("away") + "/Mine",
                                                    skinfx::FourContainers(kTestCtl), {});
  loader.LoadSkin(elsewhere);
  // For a path, the last part alone is kept as the skin's name.
  EXPECT_EQ(SkinWindowState().CurrentSkinName, "Mine");
  EXPECT_EQ(CtlHeight(), 40);
}

TEST_F(SkinLoaderTest, PositionTextAndControlGeometries) {
  TestFolder("Geo");
  loader.LoadSkin("Geo");
  const TSkinWindowState &st = SkinWindowState();
  EXPECT_EQ(st.PosTextRect, QRect(30, 8, 60, 12)) << "text at 10,5 inside a panel at 20,3";
  // Negative positions are kept as the skin writes them and not turned into pixels of the present
  // window.
  EXPECT_EQ(QPoint(st.VolumeSliderGeometry.X, st.VolumeSliderGeometry.Y), QPoint(-90, 4));
  EXPECT_EQ(QPoint(st.SeekBarGeometry.X, st.SeekBarGeometry.Y), QPoint(130, 2));

  TXMLTree tree;
  tree.LoadFromBytes(R"(<CTLDEF id="CtlPanel">
    <CONTROL type="text" pos="1,1" size="5,5" text="{POS}"/>
    <CONTROL type="Panel" pos="50,50"><CONTROL type="Text" pos="1,2" size="3,4" text="none"/></CONTROL>
    <CONTROL type="Text" pos="7,8" size="9,10" text="at {Pos}"/>
  </CTLDEF>)");
  ASSERT_NE(tree.Root(), nullptr);
  // The first text is skipped for its small-letter type, and the one in the panel for having no
  // position placeholder. The third matches in spite of the words around its placeholder, and its
  // result is (7, 8), not (57, 58), because the panel's offset of 50 no longer counts.
  EXPECT_EQ(TSkinLoader::PosTextRectOf(*tree.Root()), QRect(7, 8, 9, 10))
      << "type compared exactly; a panel without a match resets the offset";
}

TEST_F(SkinLoaderTest, ColourAreasAndTheirDefaults) {
  services.settings["OSD.UseSkinColor"] = "1";
  loader.LoadSkin("-");
  // A reference to the shared state, so it shows the values of the second load below as well.
  TSkinWindowState &st = SkinWindowState();
  EXPECT_EQ(st.CaptionTextActive, QColor(0xe6, 0xe9, 0xee));
  EXPECT_EQ(st.CaptionTextInactive, QColor(0x7d, 0x85, 0x91));
  EXPECT_EQ(st.TimeLabelColor, QColor(0x80, 0x88, 0x94));
  EXPECT_EQ(st.PlayListColor, QColor(0x15, 0x17, 0x1b));
  EXPECT_EQ(st.OSDColors[0], QColor(Qt::white));
  EXPECT_TRUE(st.OSDColorsFromSkin);
  EXPECT_FALSE(host.menuBg.isNull());

  services.settings["OSD.UseSkinColor"] = "0";
  // TColor keeps red in the lowest byte and blue in the third: 255 is red, and 16711680, which is
  // 0xFF0000, is blue.
  services.settings["OSD.Info.Font.Color"] = "255";      // TColor red
  services.settings["OSD.BG.Color"] = "16711680";        // TColor blue
  TestFolder("Plain");
  loader.LoadSkin("Plain");
  // This package defines no colour areas, so each colour must return to its default and not keep
  // the value of the skin loaded before.
  EXPECT_EQ(st.CaptionTextActive, QColor(Qt::white));
  EXPECT_EQ(st.CaptionTextInactive, QColor(192, 192, 192));
  EXPECT_EQ(st.SplitterColor, QColor(192, 192, 192));
  EXPECT_EQ(st.TimeLabelColor, QColor(Qt::white));
  EXPECT_EQ(st.OSDColors[0], QColor(255, 0, 0));
  EXPECT_EQ(st.OSDColors[1], QColor(0, 0, 255));
  EXPECT_FALSE(st.OSDColorsFromSkin) << "the display keeps the settings' colours";
  // The menu background of the skin before must go too when the new one has none.
  EXPECT_TRUE(host.menuBg.isNull());
}

TEST_F(SkinLoaderTest, SkinLogoAndUnloadRestoreTheWindow) {
  // Set before the load, which is when the logo is handed to the video area.
  SkinWindowState().ShowSkinLogo = true;
  loader.LoadSkin("-");
  EXPECT_EQ(host.video->skinLogo.size(), QSize(320, 180));
  EXPECT_EQ(host.caption->height(), 22);
  loader.UnloadSkin();
  EXPECT_TRUE(host.video->skinLogo.isNull());
  // The program's own caption is one pixel lower than the skin's 22; the heights checked here and
  // below are those of the window without a skin.
  EXPECT_EQ(host.caption->height(), 21);
  EXPECT_EQ(host.control->height(), 99);
  EXPECT_EQ(host.plBottom->height(), 48);
  EXPECT_TRUE(host.standard->isVisibleTo(&host));
  // The containers are gone after unloading, so a caller has to expect null here.
  EXPECT_EQ(loader.CtlPanelContainer(), nullptr);
}

TEST(SkinLoaderBorder, SkinBorderPictureOrTintedOwnPicture) {
  ResetSkinWindowState();
  FakeSkinServices services;
  services.programDir = qxtest::freshDir("prog");
  services.settings["FrontEnd.BrandBorder"] = "1";
  SkinTestHost host(true);
  host.resize(500, 400);
  TSkinLoader loader(&host);
  loader.LoadSkin("-");
  ASSERT_NE(host.border, nullptr);
  EXPECT_EQ(host.border->SourcePicture.size(), QSize(29, 52));
  // The frame takes 4 pixels at the left and right, 3 at the top and 5 at the bottom: 500 - 8 =
  // 492 and 400 - 8 = 392.
  EXPECT_EQ(host.border->InnerPanel->geometry(), QRect(4, 3, 492, 392));
  EXPECT_TRUE(host.caption->DrawnByBorder);
  EXPECT_EQ(host.caption->ActiveBitmap.size(), QSize(19, 20));

  // A package that has all four containers but brings no border picture: it loads, and the border
  // has to come from the program.
  skinfx::WriteFolderSkin(services.programDir + "/Skins/NoBorder", skinfx::FourContainers(""), {});
  loader.LoadSkin("NoBorder");
  EXPECT_EQ(host.border->SourcePicture.size(), QSize(24, 53)) << "the program's own picture";
  const QColor tint = SkinWindowState().BorderTintActive;
  const QRgb px = host.border->ActivePicture.pixel(0, 0);
  // Tinting may not leave a channel brighter than the tint itself. The test checks this bound
  // instead of an exact colour, so it does not depend on the picture's own shade.
  EXPECT_LE(qRed(px), tint.red());
  EXPECT_LE(qGreen(px), tint.green());
  EXPECT_LE(qBlue(px), tint.blue());
}

}  // namespace
