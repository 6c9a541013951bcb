// libFuzzer target: what the options dialog's skin list reads of a skin the user put beside the
// program: the information file's lines, and a whole skin package (a ZIP archive holding the
// information file and the preview). Any bytes give texts or a skipped package, never a crash.
#include "FuzzSupport.h"
#include "skin/SkinListInfo.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  (void)qx::options::ParseSkinInfo(bytes, true);
  QBuffer stream;
  stream.setData(bytes);
  if (stream.open(QIODevice::ReadOnly)) {
    const qx::options::SkinPackageInfo info = qx::options::ReadSkinPackage(&stream);
    (void)info.texts.title.size();
  }
  return 0;
}
