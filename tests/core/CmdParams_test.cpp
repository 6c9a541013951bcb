// Command-line parsing: tokens, switches as prefixes, values, and the one media argument.
#include "core/CmdParams.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(CmdParams, ParsesQuotedAndBlankSeparatedTokens) {
  TCmdParams p;
  // The first token is the program and is kept out of Tokens. Quotes are removed and protect the
  // blanks inside them, a backslash is an ordinary character, and a quote that is never closed
  // takes the rest of the line.
  p.Parse(QStringLiteral("  \"/opt/q x/QX\"  /NEW   \"C:\\a b\\film.mkv\" tail \"unclosed rest"));
  EXPECT_EQ(p.Program(), QStringLiteral("/opt/q x/QX"));
  EXPECT_EQ(p.Tokens(), (QStringList{QStringLiteral("/NEW"), QStringLiteral("C:\\a b\\film.mkv"),
                                     QStringLiteral("tail"), QStringLiteral("unclosed rest")}));
}

TEST(CmdParams, SwitchesArePrefixesWithoutRegardToCase) {
  TCmdParams p;
  p.ParseArgs({QStringLiteral("QX"), QStringLiteral("/newer"), QStringLiteral("/Skin=Blue"),
               QStringLiteral("/SKIN=Green"), QStringLiteral("ignoreplaylist"),
               QStringLiteral("/news/film.mkv")});
  // The name asked for may be the beginning of a longer token, so /newer answers to /NEW. The last
  // case is false although /news/film.mkv begins with it, because that token is a path and not a
  // switch.
  struct Case {
    const char *name;
    bool has;
  } cases[] = {{"/NEW", true},  {"/SKIN", true},  {"IgnorePlaylist", true},
               {"/INFO", false}, {"/INSTALL", false}, {"/news", false}};
  for (const Case &c : cases) EXPECT_EQ(p.HasSwitch(QLatin1String(c.name)), c.has) << c.name;
  EXPECT_EQ(p.GetValue(QStringLiteral("/SKIN")), QStringLiteral("Green"));  // the last wins
  // The switch is there, through /newer, but has no = part, so its value is empty. Presence has to
  // be asked of HasSwitch and not read from the value.
  EXPECT_EQ(p.GetValue(QStringLiteral("/NEW")), QString());
}

TEST(CmdParams, AbsolutePathIsNeverTakenForASwitch) {
  TCmdParams p;
  p.ParseArgs({QStringLiteral("QX"), QStringLiteral("/newsreel/a.mkv"), QStringLiteral("/install/b.mkv")});
  EXPECT_FALSE(p.HasSwitch(QStringLiteral("/NEW")));
  EXPECT_FALSE(p.HasSwitch(QStringLiteral("/INSTALL")));
  EXPECT_FALSE(TCmdParams::IsSwitchToken(QStringLiteral("/install/b.mkv")));
  // Slashes after the = belong to the value, so they do not turn the switch into a path.
  EXPECT_TRUE(TCmdParams::IsSwitchToken(QStringLiteral("/SKIN=/home/u/skin.qxs")));
}

TEST(CmdParams, FileArgumentsAreTheNonSwitchTokensInOrder) {
  const QString dir = qxtest::freshDir(QStringLiteral("args"));
  const QString a = qxtest::writeFile(dir + QStringLiteral("/first.mkv"), "x");
  const QString b = qxtest::writeFile(dir + QStringLiteral("/with blank.mkv"), "x");
  const QString gone = dir + QStringLiteral("/missing.mkv");
  const QString web = QStringLiteral("http://host/stream");
  // Relative names that begin like a switch, existing in the current folder.
  const QString ign = qxtest::writeFile(dir + QStringLiteral("/IgnorePlaylist.mkv"), "x");
  const QString prof = qxtest::writeFile(dir + QStringLiteral("/-profile clip.mkv"), "x");
  QDir().mkpath(dir + QStringLiteral("/IgnorePlaylistFolder"));
  // Relative arguments are looked up in the current folder, which belongs to the whole process. It
  // is put back at the end so that later tests do not run inside this one's folder.
  const QString savedCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));
  struct Case {
    QStringList args;
    QStringList files;
    QStringList missing;
  } cases[] = {
      {{b, a}, {b, a}, {}},                                                    // several, in order
      {{b, QStringLiteral("/ADD"), QStringLiteral("IgnorePlaylist")}, {b}, {}},  // switches skipped
      {{dir}, {dir}, {}},                                                      // a folder
      {{web}, {web}, {}},
      {{QStringLiteral("file://") + b}, {b}, {}},                              // file address -> local path
      {{gone}, {}, {gone}},                                                    // neither file nor folder
      {{a, gone, QStringLiteral("file://") + gone}, {a}, {gone, gone}},
      {{QStringLiteral("/NEW")}, {}, {}},
      {{}, {}, {}},
      {{QStringLiteral("IgnorePlaylist.mkv"), a}, {ign, a}, {}},           // existing file, not the switch
      {{QStringLiteral("-profile clip.mkv")}, {prof}, {}},
      {{QStringLiteral("IgnorePlaylistFolder")}, {dir + QStringLiteral("/IgnorePlaylistFolder")}, {}},
      {{QStringLiteral("IgnorePlaylist"), QStringLiteral("IgnorePlaylist.avi")}, {}, {}},  // no such files
  };
  for (const Case &c : cases) {
    TCmdParams p;
    // ParseArgs expects the program name first; without QX in front, the first real argument would
    // be swallowed as the program.
    p.ParseArgs(QStringList{QStringLiteral("QX")} + c.args);
    QStringList missing;
    EXPECT_EQ(p.FileArguments(&missing), c.files) << c.args.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(missing, c.missing) << c.args.join(QLatin1Char('|')).toStdString();
  }
  QDir::setCurrent(savedCwd);
}

}  // namespace
