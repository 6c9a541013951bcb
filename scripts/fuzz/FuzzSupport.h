#pragma once
// Shared by the fuzz targets: the input as bytes, a private scratch folder for readers that
// take a file, and the log entry points of the player, which go nowhere here (the targets do
// not link the session log).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray Bytes(const std::uint8_t *data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of this process (in memory where possible), removed when it ends.
QString ScratchDir();
// Writes `bytes` to `name` in the scratch folder (folders made as needed); its path.
QString WriteScratch(const QString &name, const QByteArray &bytes);

}  // namespace fuzz
