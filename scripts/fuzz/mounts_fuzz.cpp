// libFuzzer target: the mount table reader of the own open window's drive box. Mount points
// carry names that a disc or a stick brings (its label), so the table is read as untrusted:
// at most one entry per line, never one without a device, and classifying any entry never fails.
#include "FuzzSupport.h"
#include "openwindows/Drives.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  const QList<qx::openwindows::MountLine> lines = qx::openwindows::ParseMounts(bytes);
  if (lines.size() > bytes.count('\n') + 1) std::abort();
  qx::openwindows::DeviceInfoPlaces places;
  places.sysBlock = QStringLiteral("/nonexistent/class/block");
  places.byLabel = QStringLiteral("/nonexistent/by-label");
  for (const qx::openwindows::MountLine &m : lines) {
    if (m.device.isEmpty()) std::abort();
    (void)qx::openwindows::ClassifyDrive(m, places);
  }
  return 0;
}
