// The AviSynth script: template expansion and the file written.
#include "playback/AviSynthScript.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(AviSynth, TemplateExpansion) {
  const QString plugs = QStringLiteral("/opt/qx/Plugins/AviSynth");
  const struct {
    const char *tmpl, *media, *expected;
  } cases[] = {
      {"DirectShowSource({SOURCE})", "/m/a b.mkv", "DirectShowSource(\"/m/a b.mkv\")"},
      {"{source}{Source}", "x", "\"x\"\"x\""},
      {"LoadPlugin(\"{PLUGS}/f.dll\")", "x", "LoadPlugin(\"/opt/qx/Plugins/AviSynth/f.dll\")"},
      {"{SOURC} {PLUG} {{SOURCE}}", "x", "{SOURC} {PLUG} {\"x\"}"},
      // Inserted text is not searched again.
      {"{SOURCE} {PLUGS}", "/m/{PLUGS}.mkv", "\"/m/{PLUGS}.mkv\" /opt/qx/Plugins/AviSynth"},
      {"", "x", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExpandAviSynthTemplate(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.media), plugs),
              QString::fromUtf8(c.expected))
        << c.tmpl;
}

QByteArray Utf16(const QString &s) {
  return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

TEST(AviSynth, ScriptFileIsUtf16WithNothingAdded) {
  const QString dir = qxtest::freshDir(QStringLiteral("avs"));
  const QString tmpl = dir + QStringLiteral("/t.avs");
  const QString target = dir + QStringLiteral("/Temp.avs");
  qxtest::writeFile(tmpl, Utf16(QStringLiteral("A({SOURCE})\r\n")));
  qxtest::writeFile(target, QByteArray(100, 'z'));  // an older, longer script
  const QString media = QStringLiteral("/видео/фильм.mkv");
  ASSERT_TRUE(WriteAviSynthScript(tmpl, media, QStringLiteral("/p"), target));
  EXPECT_EQ(qxtest::readFile(target), Utf16(QStringLiteral("A(\"/видео/фильм.mkv\")\r\n")));

  QString error;
  EXPECT_FALSE(WriteAviSynthScript(dir + QStringLiteral("/none.avs"), media, QStringLiteral("/p"),
                                   target, &error));
  EXPECT_FALSE(error.isEmpty());
}

// The template's encoding: a byte-order mark decides (and stays as one in the script), bytes
// that look like UTF-16 LE stay UTF-16 LE, anything else is UTF-8 or an 8-bit code page.
TEST(AviSynth, TemplateEncodings) {
  const QString dir = qxtest::freshDir(QStringLiteral("avsenc"));
  const QString body = QStringLiteral("# Фильтр: ёж\r\nA({SOURCE})\r\n");
  const QString expanded = QStringLiteral("# Фильтр: ёж\r\nA(\"/m/x.mkv\")\r\n");
  const QString bom(QChar(0xFEFF));
  QByteArray utf16be("\xFE\xFF", 2);
  for (QChar c : body) utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  const struct {
    const char *name;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"utf8", body.toUtf8(), expanded},
      {"utf8 bom", "\xEF\xBB\xBF" + body.toUtf8(), bom + expanded},
      {"utf16le", Utf16(body), expanded},
      {"utf16le bom", Utf16(bom + body), bom + expanded},
      {"utf16be bom", utf16be, bom + expanded},
      {"cp1251", QByteArray("# \xD4\xE8\xEB\xFC\xF2\xF0: \xB8\xE6\r\nA({SOURCE})\r\n"), expanded},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString tmpl = qxtest::writeFile(dir + QStringLiteral("/t.avs"), c.bytes);
    const QString target = dir + QStringLiteral("/Temp.avs");
    ASSERT_TRUE(WriteAviSynthScript(tmpl, QStringLiteral("/m/x.mkv"), QStringLiteral("/p"), target));
    EXPECT_EQ(qxtest::readFile(target), Utf16(c.expected));
  }
}

// A template that is a FIFO never ended the read; a huge one was read whole. Neither is read,
// the older script stays, and the reason names the template; a link to a template is followed.
TEST(AviSynth, OnlyRegularTemplatesWithinTheLimitAreRead) {
  const QString dir = qxtest::freshDir(QStringLiteral("avslimit"));
  const QString target = qxtest::writeFile(dir + QStringLiteral("/Temp.avs"), "older");
  const QString fifo = dir + QStringLiteral("/fifo.avs");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir + QStringLiteral("/huge.avs");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A({SOURCE})\r\n");
    ASSERT_TRUE(f.resize(kMaxAviSynthTemplateBytes + 1));  // sparse: no disk taken
  }
  for (const QString &refused : {huge, QStringLiteral("/dev/zero"), fifo}) {
    QString error;
    EXPECT_FALSE(WriteAviSynthScript(refused, QStringLiteral("/m/x.mkv"), QStringLiteral("/p"), target, &error))
        << refused.toStdString();
    EXPECT_TRUE(error.contains(refused)) << error.toStdString();
    EXPECT_EQ(qxtest::readFile(target), QByteArray("older"));
  }
  const QString real = qxtest::writeFile(dir + QStringLiteral("/real.avs"), "A({SOURCE})");
  const QString link = dir + QStringLiteral("/link.avs");
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(WriteAviSynthScript(link, QStringLiteral("/m/x.mkv"), QStringLiteral("/p"), target));
  EXPECT_EQ(qxtest::readFile(target), Utf16(QStringLiteral("A(\"/m/x.mkv\")")));
}

}  // namespace
