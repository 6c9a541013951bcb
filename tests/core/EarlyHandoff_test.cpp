// The second start's decision before the application object exists: it hands off only where
// the ordinary start-up would, names the same channel, and leaves every other case (and every
// file) to the ordinary start.
#include "core/DefaultPrefs.h"
#include "core/EarlyHandoff.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace S = qx::settings;

namespace {

// Every file and folder below `root`, for checking that nothing was made or changed.
QStringList listing(const QString &root) {
  QStringList out;
  // Hidden entries are included, so a hidden temporary or lock file left behind would be noticed
  // as well.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    // Size and modification time go with the path, so a file rewritten with content of the same
    // length still gives a different line.
    out << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) +
               QLatin1Char(' ') + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
  }
  // QDirIterator promises no order, and two listings of an unchanged folder must compare equal.
  out.sort();
  return out;
}

// Writes a settings file as the player saves it (stamped with this build), after `edit`.
void writeSettings(const QString &file, const std::function<void(CXMLPrefs &)> &edit) {
  CXMLPrefs prefs;
  // A failed ASSERT leaves only this helper. The test itself goes on with the file missing or
  // incomplete.
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument(), QStringLiteral("APP")));
  // An empty function is allowed and leaves the defaults as they are; the case with another build
  // uses that.
  if (edit) edit(prefs);
  // The data folder is only a name until now, so it is made before Save needs it.
  QDir().mkpath(QFileInfo(file).absolutePath());
  QString error;
  ASSERT_TRUE(prefs.Save(file, &error)) << error.toStdString();
}

TEST(EarlyHandoff, HandsOffOnlyWhereTheOrdinaryStartWould) {
  const QString none;  // no channel: the ordinary start decides
  struct Case {
    const char *name;
    QStringList args;
    std::function<void(const QString &program, const QString &data)> prepare;
    QString channel;
  } cases[] = {
      {"no settings yet", {"QX", "/media/film.mkv"}, {}, "Velvane"},
      {"settings of this build", {"QX", "film.mkv"},
       [](const QString &, const QString &data) {
         // The value is appended to the base name: "7" gives the channel "Velvane7", while a start
         // without settings gives plain "Velvane".
         writeSettings(data + "/QX.xml", [](CXMLPrefs &p) { S::Zarar_N_QX.set(p, QStringLiteral("7")); });
       },
       "Velvane7"},
      {"several copies allowed", {"QX", "film.mkv"},
       [](const QString &, const QString &data) {
         writeSettings(data + "/QX.xml", [](CXMLPrefs &p) { S::FrontEnd_MultiInstance.set(p, true); });
       },
       none},
      {"/NEW", {"QX", "/NEW", "film.mkv"}, {}, none},
      {"/INFO", {"QX", "/info", "film.mkv"}, {}, none},
      {"/INSTALL", {"QX", "/INSTALL"}, {}, none},
      {"/UNINSTALL", {"QX", "/UNINSTALL"}, {}, none},
      {"an option Qt takes", {"QX", "-style", "fusion", "film.mkv"}, {}, none},
      {"settings of another build", {"QX", "film.mkv"},
       [](const QString &, const QString &data) {
         writeSettings(data + "/QX.xml", {});
         QByteArray xml = qxtest::readFile(data + "/QX.xml");
         // Puts a 9 before the number, so build="37" becomes build="937". The file stays well
         // formed and differs from a usable one in its build only.
         xml.replace("build=\"", "build=\"9");
         qxtest::writeFile(data + "/QX.xml", xml);
       },
       none},
      {"unreadable settings", {"QX", "film.mkv"},
       [](const QString &, const QString &data) { qxtest::writeFile(data + "/QX.xml", "<APP><Zarar N_QX=\"1\"><"); },
       none},
      {"settings reset marker in the data folder", {"QX", "film.mkv"},
       [](const QString &, const QString &data) { qxtest::writeFile(data + "/QX_xml_to_del.txt", ""); }, none},
      {"settings reset marker beside the program", {"QX", "film.mkv"},
       [](const QString &program, const QString &) { qxtest::writeFile(program + "/QX_xml_to_del.txt", ""); },
       none},
      {"portable beside a writable program folder", {"QX", "film.mkv"},
       [](const QString &program, const QString &data) {
         qxtest::writeFile(program + "/QX.portable", "");
         writeSettings(program + "/QX.xml", [](CXMLPrefs &p) { S::Zarar_N_QX.set(p, QStringLiteral("P")); });
         // A decoy: if these settings were read, several copies would be allowed and no channel
         // would come back. "VelvaneP" therefore proves that the file beside the program was used.
         writeSettings(data + "/QX.xml", [](CXMLPrefs &p) { S::FrontEnd_MultiInstance.set(p, true); });
       },
       "VelvaneP"},
  };
  for (const Case &c : cases) {
    const QString program = qxtest::freshDir(QStringLiteral("prog"));
    const QString root = qxtest::freshDir(QStringLiteral("user"));
    const QString data = root + QStringLiteral("/Velvane");
    if (c.prepare) c.prepare(program, data);
    // Taken after the preparation, so only changes made by the decision count. It covers the
    // parent of the data folder, so even making an empty Velvane folder would show.
    const QStringList before = listing(program) + listing(root);
    TEarlyHandoffInputs in;
    in.args = c.args;
    in.programDir = program;
    in.userDataRoot = data;
    const std::optional<QString> got = EarlyHandoffClass(in);
    // No answer is turned into the null string, which is what the cases left to the ordinary start
    // expect.
    EXPECT_EQ(got.value_or(none), c.channel) << c.name;
    EXPECT_EQ(listing(program) + listing(root), before) << c.name << ": the decision wrote files";
  }
}

}  // namespace
