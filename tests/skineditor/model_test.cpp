// The skin model: capacities and the full-table message, slot reuse, shared pictures, reset,
// and the command table.
#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

using namespace qx::skineditor;
using namespace skinfixture;

TEST(SkinModel, FullTableMessageNamesTheTableAndItsCapacity) {
  // The texts are made up here, so the test does not depend on the wording of a language file.
  TLng lng;
  lng.loadText(QStringLiteral("Error.NoSpace=Full\nError.NoSpace.MaxFile=Files\nError.NoSpace.MaxArea=Areas\n"
                              "Error.NoSpace.MaxFont=Fonts\nError.NoSpace.MaxCont=Conts\n"
                              "Error.NoSpace.MaxBtn=Btns\nError.NoSpace.MaxPanel=Panels\n"
                              "Error.NoSpace.MaxText=Texts\nError.NoSpace.MaxSeeker=Seekers\n"
                              "Error.NoSpace.MaxSlider=Sliders\n"));
  const struct {
    Kind kind;
    const char *expected;
  } cases[] = {{KindImage, "Full\nFiles 10"},  {KindArea, "Full\nAreas 100"},
               {KindFont, "Full\nFonts 5"},    {KindCtlDef, "Full\nConts 5"},
               {KindGfxBtn, "Full\nBtns 50"},  {KindPanel, "Full\nPanels 5"},
               {KindText, "Full\nTexts 5"},    {KindSeeker, "Full\nSeekers 1"},
               {KindSlider, "Full\nSliders 1"}};
  SkinModel m;
  fillFullSkin(m);
  // fillFullSkin() uses up the tables, so firstFree() must give -1 for each kind. The message is
  // the general text, a line break, then the table's own text and its capacity, as in "Files 10".
  for (const auto &c : cases) {
    EXPECT_EQ(noSpaceMessage(lng, c.kind), QString::fromUtf8(c.expected));
    EXPECT_EQ(m.firstFree(c.kind), -1) << int(c.kind);
  }
}

TEST(SkinModel, FreedSlotIsTakenAgainAndWrittenInItsPlace) {
  SkinModel m;
  m.ControlTables.CtlDefs[0] = {KindCtlDef, 1, QStringLiteral("CtlPanel"), QStringLiteral("I"),
                                QStringLiteral("A"), 10, 10, 0, 0};
  // Each button gets its slot number as its command, so the order of the links in the description
  // shows the order of the slots.
  for (int i = 0; i < 5; ++i) {
    auto &b = m.ControlTables.GfxBtns[i];
    b.Kind = KindGfxBtn;
    b.Used = 1;
    b.Parent = {KindCtlDef, 0};
    b.Link = int16_t(i);
    b.PosX = int16_t(i);
  }
  // Cleared first, so that the check below sees the mark set by freeSlot().
  m.SkinModified = false;
  m.freeSlot({KindGfxBtn, 2});
  EXPECT_TRUE(m.SkinModified);
  EXPECT_EQ(m.ControlTables.GfxBtns[2].Kind, 0);
  EXPECT_EQ(m.ControlTables.GfxBtns[2].Link, 0);
  // The gap in the middle is found before the free slots behind the fifth button.
  ASSERT_EQ(m.firstFree(KindGfxBtn), 2);
  auto &b = m.ControlTables.GfxBtns[2];
  b.Kind = KindGfxBtn;
  b.Used = 1;
  b.Parent = {KindCtlDef, 0};
  b.Link = 46;  // App.Exit
  const QByteArray xml = SkinPackageWriter(m).interfaceXml();
  const int a = xml.indexOf("link=\"Player.FrameStep\""), exit = xml.indexOf("link=\"App.Exit\""),
            c = xml.indexOf("link=\"PlayList.OpenFiles\"");
  // indexOf() gives -1 for a link that is not there. As a must be above 0 and the positions must
  // rise, the test also fails when one of the three is missing.
  EXPECT_TRUE(a > 0 && a < exit && exit < c) << xml.constData();
}

TEST(SkinModel, SharedPictureOutlivesTheSlotThatIsFreed) {
  SkinModel m;
  m.Images[0] = {KindImage, 1, QStringLiteral("A"), QStringLiteral("x.bmp"), picture(1)};
  // Both slots hold the same picture object, as they do when two entries name one file.
  m.Images[1] = {KindImage, 1, QStringLiteral("B"), QStringLiteral("x.bmp"), m.Images[0].bitmap};
  const QImage copy = *m.Images[1].bitmap;
  // Freeing drops only this slot's share of the picture; the other slot keeps it alive.
  m.freeSlot({KindImage, 0});
  ASSERT_TRUE(m.Images[1].bitmap);
  EXPECT_EQ(*m.Images[1].bitmap, copy);
  EXPECT_FALSE(m.Images[0].bitmap);
}

TEST(SkinModel, ResetEmptiesEverything) {
  SkinModel m;
  fillFullSkin(m);
  // The current picture and parent are set by hand, so that the checks below prove they were
  // reset.
  m.CurImage = 3;
  m.CurParent = {KindCtlDef, 1};
  m.reset();
  for (Kind k : {KindImage, KindArea, KindFont, KindCtlDef, KindGfxBtn, KindPanel, KindText,
                 KindSeeker, KindSlider})
    EXPECT_EQ(m.firstFree(k), 0) << int(k);
  EXPECT_EQ(m.CurImage, -1);
  EXPECT_TRUE(m.CurParent.isNull());
  EXPECT_FALSE(m.SkinModified);
  EXPECT_TRUE(m.PreviewStream.isEmpty());
  // The full skin has a main window 640 wide; 400 is the default coming back.
  EXPECT_EQ(m.WndDefMain.Width, 400);
  EXPECT_TRUE(m.SkinInfoData == st_SKINinfo{});
}

TEST(SkinModel, LookupsFollowTheirCaseRules) {
  SkinModel m;
  fillFullSkin(m);
  // Picture and area ids are compared without regard to letter case. A find also moves the current
  // picture and area to what was found.
  EXPECT_TRUE(m.FindImageArea(QStringLiteral("img1"), QStringLiteral("AREA.12")));
  EXPECT_EQ(m.CurArea, 12);
  EXPECT_EQ(m.CurImage, 1);
  // Area.25 is not an area of IMG1, so the pair is not found: both halves must fit together.
  EXPECT_FALSE(m.FindImageArea(QStringLiteral("IMG1"), QStringLiteral("Area.25")));
  EXPECT_EQ(m.FindParent(QStringLiteral("Caption")), (SlotRef{KindCtlDef, 1}));
  EXPECT_EQ(m.FindParent(QStringLiteral("Panel3")), (SlotRef{KindPanel, 3}));
  // Parents and commands, unlike areas, are compared letter by letter. No match gives a null
  // reference for a parent and -1 for a command.
  EXPECT_TRUE(m.FindParent(QStringLiteral("caption")).isNull());
  EXPECT_EQ(FindCommandIndex(QStringLiteral("Application.Scheduler")), 65);
  EXPECT_EQ(FindCommandIndex(QStringLiteral("app.exit")), -1);
}

TEST(SkinModel, CommandTableIsNumberedAndGrouped) {
  const auto &t = commandTable();
  int fixed = 0;
  for (int i = 0; i < kCommandCount; ++i) {
    // Slots store a command as its number and the table is indexed by it, so the two must not
    // drift apart.
    EXPECT_EQ(t[i].Number, i);
    EXPECT_LE(t[i].Group, 9);
    fixed += t[i].Fixed;
  }
  EXPECT_EQ(fixed, 12);
  EXPECT_STREQ(t[9].Name, "Player.Seeker");
  EXPECT_STREQ(t[11].Name, "Audio.Volume");
  EXPECT_EQ(t[58].Group, 2);
  EXPECT_EQ(t[47].Group, 9);
}

// The containers the player needs: the template has them all; a skin without one of them, or
// with its id in other letter case (the player accepts that), is told by what it lacks.
TEST(SkinModel, MissingMainContainersAreNamedInTheirOrder) {
  SkinModel full;
  const TLng lng = englishLng();
  ASSERT_TRUE(SkinPackageReader(full, lng).loadArchive(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs")).ok);
  EXPECT_EQ(full.missingMainContainers(), QStringList());
  // Works on a copy of the complete skin, so no case sees the changes of another. A container is
  // removed by clearing its Used flag.
  const auto without = [&](std::initializer_list<const char *> ids, const char *renameCaption = nullptr) {
    SkinModel m = full;
    for (auto &c : m.ControlTables.CtlDefs) {
      for (const char *id : ids)
        if (c.ID == QLatin1String(id)) c.Used = 0;
      if (renameCaption && c.ID == QLatin1String("Caption")) c.ID = QLatin1String(renameCaption);
    }
    return m.missingMainContainers();
  };
  EXPECT_EQ(without({"CtlPanel"}), QStringList{QStringLiteral("CtlPanel")});
  // The ids are passed in the opposite order; the answer follows the fixed order of the
  // containers.
  EXPECT_EQ(without({"PListPanel", "WndBorder"}), (QStringList{QStringLiteral("WndBorder"), QStringLiteral("PListPanel")}));
  EXPECT_EQ(without({"WndAbout"}), QStringList()) << "the about window's container is not the player's";
  EXPECT_EQ(without({}, "CAPTION"), QStringList());
  SkinModel empty;
  // The empty skin lacks WndBorder, Caption, CtlPanel and PListPanel.
  EXPECT_EQ(empty.missingMainContainers().size(), 4);
}
