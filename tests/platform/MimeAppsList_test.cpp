// The reader and editor of the user's mimeapps.list: what it refuses as malformed, that an
// edit keeps every other line byte for byte, and that taking our entry out gives the type
// back to the program listed before it, however often we were made the default (also when
// the type has two entries).
#include "platform/MimeAppsList.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using qx::platform::MimeAppsList;

namespace {

struct ParseCase {
  const char *name;
  QByteArray text;
  bool ok;
};

TEST(MimeAppsList, RefusesMalformedTextAndAcceptsWhatDesktopsWrite) {
  const ParseCase cases[] = {
      {"empty", "", true},
      {"comments, blanks, CRLF, spaces around =",
       "# mine\r\n\r\n[Default Applications]\r\nvideo/mp4 = a.desktop;b.desktop\r\n", true},
      {"several groups, no final newline", "[Added Associations]\nx/y=a.desktop;\n[Default Applications]\nx/y=b.desktop", true},
      {"entry before the first group", "video/mp4=a.desktop;\n[Default Applications]\n", false},
      {"broken header", "[Default Applications\nvideo/mp4=a.desktop;\n", false},
      {"header with a bracket inside", "[Default [x] Applications]\n", false},
      {"line without =", "[Default Applications]\nvideo/mp4 a.desktop\n", false},
      {"empty key", "[Default Applications]\n=a.desktop\n", false},
      {"not UTF-8", "[Default Applications]\nvideo/mp4=\xff\xfe.desktop\n", false},
      {"NUL byte", QByteArray("[Default Applications]\nvideo/mp4=a\0.desktop\n", 40), false},
  };
  for (const ParseCase &c : cases) {
    MimeAppsList list;
    QString error;
    EXPECT_EQ(list.parse(c.text, &error), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(list.text(), c.text) << c.name << ": read and written unchanged";
    } else {
      EXPECT_FALSE(error.isEmpty()) << c.name;
    }
  }
}

TEST(MimeAppsList, OurEntryGoesFirstAndTakingItOutGivesThePreviousBack) {
  const QByteArray before =
      "# kept\n[Added Associations]\nvideo/x-matroska=c.desktop;\n\n[Default Applications]\n"
      "video/x-matroska=other.desktop;\naudio/flac=player.desktop;\n\n[Removed Associations]\nx/y=z;\n";
  MimeAppsList list;
  ASSERT_TRUE(list.parse(before));
  list.setDefault(QStringLiteral("video/x-matroska"), QStringLiteral("qx.desktop"));
  list.setDefault(QStringLiteral("video/x-matroska"), QStringLiteral("qx.desktop"));  // a second OK
  list.setDefault(QStringLiteral("audio/ogg"), QStringLiteral("qx.desktop"));          // no entry yet
  EXPECT_EQ(list.defaults(QStringLiteral("video/x-matroska")),
            (QStringList{QStringLiteral("qx.desktop"), QStringLiteral("other.desktop")}));
  EXPECT_EQ(list.defaultApp(QStringLiteral("audio/ogg")), QStringLiteral("qx.desktop"));
  EXPECT_EQ(list.defaultApp(QStringLiteral("audio/flac")), QStringLiteral("player.desktop"));
  EXPECT_TRUE(list.text().contains("[Removed Associations]\nx/y=z;\n"));
  // The "[Added Associations]" line of the same type is not a default.
  EXPECT_TRUE(list.text().contains("[Added Associations]\nvideo/x-matroska=c.desktop;\n"));

  list.removeDefault(QStringLiteral("video/x-matroska"), QStringLiteral("qx.desktop"));
  list.removeDefault(QStringLiteral("audio/ogg"), QStringLiteral("qx.desktop"));
  EXPECT_EQ(list.text(), before) << "everything as it was";

  // Another program made the default meanwhile: taking ours out leaves its choice alone.
  list.setDefault(QStringLiteral("video/x-matroska"), QStringLiteral("qx.desktop"));
  list.setDefault(QStringLiteral("video/x-matroska"), QStringLiteral("later.desktop"));
  list.removeDefault(QStringLiteral("video/x-matroska"), QStringLiteral("qx.desktop"));
  EXPECT_EQ(list.defaults(QStringLiteral("video/x-matroska")),
            (QStringList{QStringLiteral("later.desktop"), QStringLiteral("other.desktop")}));

  // Two entries of one type: the desktop reads the first; taking ours out of it again must
  // not let the second one take effect.
  MimeAppsList twice;
  ASSERT_TRUE(twice.parse("[Default Applications]\nvideo/mp4=\nvideo/mp4=stale.desktop;\n"));
  twice.setDefault(QStringLiteral("video/mp4"), QStringLiteral("qx.desktop"));
  twice.removeDefault(QStringLiteral("video/mp4"), QStringLiteral("qx.desktop"));
  EXPECT_TRUE(twice.defaults(QStringLiteral("video/mp4")).isEmpty());
  EXPECT_EQ(twice.text(), QByteArray("[Default Applications]\nvideo/mp4=\nvideo/mp4=stale.desktop;\n"));

  // A file without the group gets it at its end.
  MimeAppsList bare;
  ASSERT_TRUE(bare.parse("[Added Associations]\nx/y=a;"));
  bare.setDefault(QStringLiteral("video/mp4"), QStringLiteral("qx.desktop"));
  EXPECT_EQ(bare.text(), QByteArray("[Added Associations]\nx/y=a;\n\n[Default Applications]\nvideo/mp4=qx.desktop;\n"));
}

}  // namespace
