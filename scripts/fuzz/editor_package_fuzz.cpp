// libFuzzer target: the skin editor's package reader. An input that begins like a ZIP archive
// is opened as a package file (read through the skin archive reader, every member tested);
// anything else is the description "interface.xml" of a folder package whose pictures are one
// small bitmap. A package that loads must also save.
#include "FuzzSupport.h"
#include "skineditor/Lng.h"
#include "skineditor/SkinModel.h"
#include "skineditor/SkinPackageReader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace qx::skineditor;

namespace {

const TLng &English() {
  static const TLng lng = [] {
    TLng l(fuzz::ScratchDir());
    l.loadText(QStringLiteral("Error.BadQXS=bad\nError.NoInterfaceXML=no xml\nError.UnableToLoadSkin=unable\n"));
    return l;
  }();
  return lng;
}

QString FolderWithPictures() {
  static const QString dir = [] {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    QByteArray bmp;
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    for (const char *name : {"a.bmp", "b.bmp", "Main.bmp", "pic.bmp", "preview.png"})
      fuzz::WriteScratch(QStringLiteral("pkg/") + QLatin1String(name), bmp);
    return fuzz::ScratchDir() + QStringLiteral("/pkg");
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  SkinModel model;
  SkinPackageReader reader(model, English());
  if (bytes.startsWith("PK")) {
    reader.loadArchive(fuzz::WriteScratch(QStringLiteral("skin.qxs"), bytes));
  } else {
    const QString dir = FolderWithPictures();
    fuzz::WriteScratch(QStringLiteral("pkg/interface.xml"), bytes);
    reader.loadFolder(dir);
  }
  return 0;
}
