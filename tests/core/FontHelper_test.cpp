// Fonts described in the settings: what is read, what is left alone, what is refused.
#include "core/FontHelper.h"
#include "core/XMLPrefs.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {


TEST(FontHelper, LoadFontReadsTheDescription) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(
      "<APP><OSD><Font Name=\"DejaVu Sans\" Size=\"14\" Color=\"255\" Charset=\"204\" Bold=\"1\"/></OSD></APP>"));
  TFontSpec f;
  f.Font.setItalic(true);
  TFontHelper::LoadFont(f, QStringLiteral("OSD.Font"), prefs);
  EXPECT_EQ(f.Font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(f.Font.pointSize(), 14);
  EXPECT_EQ(f.Color, 255);
  EXPECT_EQ(f.Charset, 204);
  EXPECT_TRUE(f.Font.bold());
  EXPECT_FALSE(f.Font.italic());  // styles other than bold are cleared
}

TEST(FontHelper, EmptyValuesKeepWhatWasThereAndBadOnesRaise) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData("<APP><OSD><Font Name=\"\" Size=\"\" Color=\"\" Bold=\"0\"/></OSD></APP>"));
  TFontSpec f;
  f.Font.setPointSize(9);
  f.Color = 77;
  TFontHelper::LoadFont(f, QStringLiteral("OSD.Font"), prefs);
  EXPECT_EQ(f.Font.pointSize(), 9);
  EXPECT_EQ(f.Color, 77);
  EXPECT_FALSE(f.Font.bold());

  CXMLPrefs bad;
  ASSERT_TRUE(bad.LoadFromData("<APP><OSD><Font Name=\"X\" Size=\"big\"/></OSD></APP>"));
  EXPECT_THROW(TFontHelper::LoadFont(f, QStringLiteral("OSD.Font"), bad), std::invalid_argument);
}

TEST(FontHelper, AssignFontCopiesOnlyBoldOfTheStyles) {
  TFontSpec a, b;
  a.Font = QFont(QStringLiteral("DejaVu Serif"), 12);
  a.Font.setBold(true);
  a.Font.setUnderline(true);
  a.Color = 0x00FF00;
  a.Charset = 204;
  TFontHelper::AssignFont(a, b);
  EXPECT_EQ(b.Font.family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(b.Font.pointSize(), 12);
  EXPECT_TRUE(b.Font.bold());
  EXPECT_FALSE(b.Font.underline());
  EXPECT_EQ(b.Color, 0x00FF00);
  EXPECT_EQ(b.Charset, 204);
}

}  // namespace
