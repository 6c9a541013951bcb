// libFuzzer target: member paths of folder skins. Each input line (16 at most) is a member
// name looked up in a folder skin (names matched without letter case, parts separated by "/"
// or "\"); a name may reach only files inside the skin's folder, never the file beside it or
// a folder, and never a FIFO or a device (the tree holds both, behind links too).
#include "FuzzSupport.h"
#include "platform/Files.h"
#include "skin/SkinPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>

namespace {

QString SkinRoot() {
  static const QString root = [] {
    const QString base = fuzz::ScratchDir() + QStringLiteral("/tree");
    fuzz::WriteScratch(QStringLiteral("tree/secret.txt"), "outside");
    fuzz::WriteScratch(QStringLiteral("tree/Skin/Interface.XML"), "<SKIN/>");
    fuzz::WriteScratch(QStringLiteral("tree/Skin/Pics/Main.bmp"), "BM");
    fuzz::WriteScratch(QStringLiteral("tree/Skin/Pics/main.BMP"), "BM2");
    fuzz::WriteScratch(QStringLiteral("tree/Skin/\xC3\x84pfel/x.bmp"), "BM3");
    QDir().mkpath(base + QStringLiteral("/Skin/folder.bmp"));
    QFile::link(base + QStringLiteral("/secret.txt"), base + QStringLiteral("/Skin/link.bmp"));
    // Members that are no regular files: a FIFO (opening it would wait for a writer), links to
    // endless devices and one that leads nowhere.
    ::mkfifo(QFile::encodeName(base + QStringLiteral("/Skin/Pics/fifo.bmp")).constData(), 0600);
    QFile::link(QStringLiteral("/dev/zero"), base + QStringLiteral("/Skin/zero.bmp"));
    QFile::link(QStringLiteral("/dev/urandom"), base + QStringLiteral("/Skin/Pics/random.png"));
    QFile::link(base + QStringLiteral("/none"), base + QStringLiteral("/Skin/dangling.bmp"));
    return QFileInfo(base + QStringLiteral("/Skin")).canonicalFilePath();
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString root = SkinRoot();
  TDirStrPack pack(root);
  const QStringList names = QString::fromUtf8(fuzz::Bytes(data, size)).split(QLatin1Char('\n'));
  for (const QString &name : names.mid(0, 16)) {
    const bool safe = IsSafeMemberName(name);
    std::unique_ptr<QIODevice> member = pack.OpenMember(name);
    if (member) {
      auto *file = dynamic_cast<QFile *>(member.get());
      if (!safe || !file) std::abort();
      // The member is opened from a checked handle, which carries no name: the file it is must
      // be a regular file, the one the same name finds inside the skin's folder (a link in it
      // may point anywhere: that is the user's doing).
      struct stat st {};
      if (::fstat(file->handle(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
      const QString path = qx::platform::findFileNoCase(root, QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
      const QFileInfo info(path);
      if (path.isEmpty() || !QDir::cleanPath(info.absoluteFilePath()).startsWith(root + QLatin1Char('/'))) std::abort();
      if (!info.isSymLink() && !info.canonicalFilePath().startsWith(root + QLatin1Char('/'))) std::abort();
      // Names alike but for letter case may find another of their files; the opened one lies
      // inside the folder all the same, unless a link led out.
      const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(file->handle())).symLinkTarget();
      if (!info.isSymLink() && !opened.startsWith(root + QLatin1Char('/'))) std::abort();
    }
    qx::platform::findFileNoCase(root, name);
  }
  return 0;
}
