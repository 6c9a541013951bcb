// The player program's check for vanished files on a real X server: when the kept playlist is
// read at start, every entry whose file has gone since the last run is struck out, though the
// player never tried to open it. Screenshots: vanished_*.png beside the test.
#include "XProgram.h"

using namespace xprogram;

namespace {

class VanishedFiles : public ProgramTest {};

// The row bands of the playlist panel (right quarter, upper half) drawn in the missing colour
// (the built-in skin's 0xD06A6A).
int missingRows(const QImage &shot) {
  const QRgb missing = qRgb(0xD0, 0x6A, 0x6A);
  const QRect list(shot.width() * 3 / 4, 20, shot.width() / 4 - 4, shot.height() / 2 - 20);
  int bands = 0;
  bool inBand = false;
  for (int y = list.top(); y <= list.bottom(); ++y) {
    int n = 0;
    for (int x = list.left(); x <= list.right(); ++x)
      if (shot.valid(x, y) && diff(shot.pixel(x, y), missing) < 60) ++n;
    const bool hit = n >= 3;
    if (hit && !inBand) ++bands;
    inBand = hit;
  }
  return bands;
}

// The rows of the playlist panel that hold text (light on the panel's dark background), right
// of the picture.
int textRows(const QImage &shot) {
  const QRect list(shot.width() - 150, 20, 140, shot.height() / 2 - 20);
  int bands = 0;
  bool inBand = false;
  for (int y = list.top(); y <= list.bottom(); ++y) {
    int n = 0;
    for (int x = list.left(); x <= list.right(); ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) > 150) ++n;
    const bool hit = n >= 3;
    if (hit && !inBand) ++bands;
    inBand = hit;
  }
  return bands;
}

TEST_F(VanishedFiles, EntriesWhoseFilesWentAreStruckOutWhenTheKeptListIsRead) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false); });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("vanish"));
  QStringList files;
  for (const char *name : {"va.mp4", "vb.mp4", "vc.mp4", "vd.mp4"}) {
    files << dir + QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  QProcess *first = start(files);
  quint64 w = findWindow(QStringLiteral("va.mp4"));
  ASSERT_NE(w, 0u);
  // Once the panel lists the four entries, none is struck out.
  const QImage listed = xsession::grabUntil(w, QString(), QStringLiteral("vanished_start"),
                                           [](const QImage &shot) { return textRows(shot) >= 4; });
  EXPECT_GE(textRows(listed), 4) << "the playlist panel does not list the entries";
  EXPECT_EQ(missingRows(listed), 0);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(first->waitForFinished(15000));

  // The second and the last go between two runs; nobody tries to open them in the next.
  ASSERT_TRUE(QFile::remove(files[1]) && QFile::remove(files[3]));
  QProcess *second = start({});
  w = findWindow(QStringLiteral("Velvane|va.mp4"));
  ASSERT_NE(w, 0u);
  const int rows = missingRows(xsession::grabUntil(w, QString(), QStringLiteral("vanished_marked"),
                                                  [](const QImage &shot) { return missingRows(shot) >= 2; }));
  EXPECT_EQ(rows, 2) << "the gone entries are not both struck out";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(second->waitForFinished(15000));
}

// A kept list of many entries in one folder: those gone since the last run, early and late in
// the list, are all marked, and the check says so in the session log.
TEST_F(VanishedFiles, EntriesOfALargeFolderGoneSinceTheLastRunAreMarked) {
  const QString dir = qxtest::freshDir(QStringLiteral("vanish-many"));
  constexpr int kEntries = 150;
  QString kept;
  QStringList files;
  for (int i = 0; i < kEntries; ++i) {
    files << qxtest::writeFile(dir + QStringLiteral("/Film %1.mkv").arg(i), "x");
    kept += files.last() + QStringLiteral("\r\n>N Film %1.mkv\r\n>D 0\r\n\r\n").arg(i);
  }
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char *>(kept.utf16()), kept.size() * 2);
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), bytes);
  for (int i : {2, 100, 140}) ASSERT_TRUE(QFile::remove(files[i]));
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Missing files checked:")), 0);
  const QStringList lines = sessionLogLines(log);
  EXPECT_TRUE(lines.contains(QStringLiteral("Missing files checked: 3 of 150 entries newly marked")))
      << lines.filter(QStringLiteral("Missing files")).join(u'\n').toStdString();
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
