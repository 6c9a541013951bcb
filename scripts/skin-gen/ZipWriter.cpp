/*
 * Collects named byte blocks in memory and turns them into one ZIP archive. Adding a block
 * compresses it and keeps it with its checksum; finishing walks the kept members once, writing
 * headers and data while building the central directory alongside, then appends that directory and
 * the end record. Finishing leaves the members unchanged.
 */
#include "ZipWriter.h"

#include <zlib.h>

namespace {

void put16(QByteArray &b, quint32 v) {
  b.append(char(v & 0xff));
  b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray &b, quint32 v) {
  // Low half first, as ZIP is little-endian: 0x04034b50 becomes the bytes 50 4b 03 04.
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

QByteArray rawDeflate(const QByteArray &in) {
  z_stream z{};
  // Negative window bits give raw deflate data without the zlib header and trailer, as ZIP members
  // require.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings above, so it is asked after the init; it lets one Z_FINISH
  // call complete.
  QByteArray out(int(deflateBound(&z, uLong(in.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(int(z.total_out));
  deflateEnd(&z);
  return out;
}

constexpr quint16 kDosTime = 0;                           // 00:00:00
constexpr quint16 kDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;  // 2026-01-01

}  // namespace

void ZipWriter::add(const QString &name, const QByteArray &data) {
  Member m;
  m.name = name.toLatin1();
  m.data = data;
  m.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
  QByteArray packed = rawDeflate(data);
  // A tie is stored, and so is empty data, whose deflate stream is longer than nothing.
  if (packed.size() < data.size()) {
    m.packed = packed;
    m.method = 8;
  } else {
    m.packed = data;
    m.method = 0;
  }
  members_.push_back(m);
}

QByteArray ZipWriter::finish() const {
  QByteArray out, central;
  for (const Member &m : members_) {
    // Taken before the local header is written, because the directory entry must point at that
    // header.
    const quint32 offset = quint32(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, m.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, m.crc);
    put32(out, quint32(m.packed.size()));
    put32(out, quint32(m.data.size()));
    put16(out, quint32(m.name.size()));
    put16(out, 0);
    out += m.name;
    out += m.packed;

    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, m.method);
    put16(central, kDosTime);
    put16(central, kDosDate);
    put32(central, m.crc);
    put32(central, quint32(m.packed.size()));
    put32(central, quint32(m.data.size()));
    put16(central, quint32(m.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0x20);  // archive attribute
    put32(central, offset);
    central += m.name;
  }
  const quint32 centralOffset = quint32(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, quint32(members_.size()));
  put16(out, quint32(members_.size()));
  put32(out, quint32(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}
