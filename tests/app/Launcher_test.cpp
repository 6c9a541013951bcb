// The program's launcher, seen from outside: without a usable player library beside it, it
// says why on standard error, fails with exit code 1 and leaves the user's data alone.
#include "QxRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <functional>

using qxapp::Install;

namespace {

TEST(Launcher, WithoutAUsablePlayerLibraryItSaysWhyAndFails) {
  struct Case {
    const char *name;
    std::function<void(const QString &library)> spoil;
    QString says;
  };
  const Case cases[] = {
      {"missing", [](const QString &library) { QFile::remove(library); },
       QStringLiteral("cannot open shared object file")},
      {"not a library",
       [](const QString &library) {
         QFile::remove(library);
         qxtest::writeFile(library, QByteArray("not a library\n").repeated(100));
       },
       QStringLiteral("invalid ELF header")},
      {"no entry point",
       [](const QString &library) {
         QFile::remove(library);
         QFile::copy(qxtest::binDir() + QStringLiteral("/libKMRenderer.so"), library);
       },
       QStringLiteral("has no entry point QXPlayerMain")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Install app = Install::make(false, false);
    const QString library = app.programDir + QStringLiteral("/libQXPlayer.so");
    c.spoil(library);
    QProcess proc;
    app.start(proc, {QStringLiteral("/NEW")});
    ASSERT_TRUE(proc.waitForFinished(30000));
    const QString said = QString::fromUtf8(proc.readAll());
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_TRUE(said.contains(library)) << said.toStdString();
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(app.dataDir()));
  }
}

// The player library is loaded with dlopen, so the first touch of its thread-local storage on
// a thread takes the loader's lock: at start-up the GUI thread then waited, in the middle of
// building the skin, for the renderer library's whole load on its worker.
TEST(Launcher, PlayerLibraryHoldsNoThreadLocalStorage) {
  const QString library = qxtest::binDir() + QStringLiteral("/libQXPlayer.so");
  const QByteArray elf = qxtest::readFile(library);
  ASSERT_GE(elf.size(), qsizetype(sizeof(Elf64_Ehdr))) << library.toStdString();
  Elf64_Ehdr header;
  std::memcpy(&header, elf.constData(), sizeof header);
  ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  ASSERT_EQ(header.e_phentsize, sizeof(Elf64_Phdr));
  ASSERT_LE(header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr), size_t(elf.size()));
  ASSERT_GT(header.e_phnum, 0);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, elf.constData() + header.e_phoff + i * sizeof segment, sizeof segment);
    EXPECT_NE(segment.p_type, Elf64_Word(PT_TLS)) << "segment " << i << ", " << segment.p_memsz << " bytes";
  }
}

}  // namespace
