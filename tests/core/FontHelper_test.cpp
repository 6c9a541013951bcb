// Fonts described in the settings: what is read, what is left alone, what is refused.
#include "core/FontHelper.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <gtest/gtest.h>

namespace {


TEST(FontHelper, LoadFontReadsTheDescription) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(
      "<APP><Playlist><Font Name=\"DejaVu Sans\" Size=\"14\" Color=\"255\" Charset=\"204\" Bold=\"1\"/></Playlist></APP>"));
  TFontSpec f;
  f.Font.setItalic(true);
  TFontHelper::LoadFont(f, qx::settings::Playlist_Font_Keys, prefs);
  EXPECT_EQ(f.Font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(f.Font.pointSize(), 14);
  EXPECT_EQ(f.Color, 255);
  EXPECT_EQ(f.Charset, 204);
  EXPECT_TRUE(f.Font.bold());
  EXPECT_FALSE(f.Font.italic());  // styles other than bold are cleared
}

TEST(FontHelper, EmptyOrBadValuesKeepWhatWasThere) {
  // Each row: the attributes of the font element, then the expected size, colour, charset
  // when the font held 9 / 77 / 1 before.
  struct Row {
    const char *attrs;
    int size, color, charset;
  } rows[] = {
      {"Name=\"\" Size=\"\" Color=\"\" Bold=\"0\"", 9, 77, 1},     // empty: left alone
      {"Name=\"X\" Size=\"big\"", 9, 77, 1},                         // bad: left alone
      {"Name=\"X\" Size=\"12\" Color=\"red\" Charset=\"2x\"", 12, 77, 1},  // only the good one
      {"Name=\"X\" Color=\"$00FF00\"", 9, 0x00FF00, 1},              // hexadecimal as stored
      {"Name=\"X\" Color=\"0x0000FF\" Charset=\"$CC\"", 9, 0xFF, 0xCC},
      {"Name=\"X\" Color=\"0\" Charset=\"$0\"", 9, 0, 0},          // zero is a value
      {"Name=\"X\" Color=\"$\" Charset=\"0x\"", 9, 77, 1},          // prefix without digits
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.attrs);
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadFromData(QByteArray("<APP><Playlist><Font ") + r.attrs + "/></Playlist></APP>"));
    TFontSpec f;
    f.Font.setPointSize(9);
    f.Color = 77;
    f.Charset = 1;
    EXPECT_NO_THROW(TFontHelper::LoadFont(f, qx::settings::Playlist_Font_Keys, prefs));
    EXPECT_EQ(f.Font.pointSize(), r.size);
    EXPECT_EQ(f.Color, r.color);
    EXPECT_EQ(f.Charset, r.charset);
    EXPECT_FALSE(f.Font.bold());
  }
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
