/*
 * Collects named members in memory and builds a complete ZIP archive from them in one call. Finish
 * deflates each member, appends its local header and data to one buffer and its directory record
 * to a second, then joins the two and adds the end record. It changes no member state, so it can
 * be called again after further calls of Add.
 */
#include "skin/ZipWriter.h"

#include "skin/Inflate.h"

#include <zlib.h>

namespace {

constexpr std::uint32_t SigLocal = 0x04034B50, SigCentral = 0x02014B50, SigEnd = 0x06054B50;
// The day takes the low five bits, the month starts at bit 5 and the years since 1980 at bit 9: 0
// + 32 + 1 = 33.
constexpr std::uint16_t DosTime = 0, DosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 00:00
constexpr std::uint16_t FlagUtf8 = 1 << 11;
constexpr qint64 Max32 = 0xFFFFFFFFll;

void Put16(QByteArray &b, std::uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
void Put32(QByteArray &b, std::uint32_t v) {
  Put16(b, std::uint16_t(v & 0xFFFF));
  Put16(b, std::uint16_t(v >> 16));
}

bool DeflateRaw(const QByteArray &in, QByteArray *out) {
  z_stream s{};
  // Negative window bits make zlib write raw deflate without its own header and trailer, which is
  // the form ZIP members use.
  if (deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
  out->resize(qsizetype(deflateBound(&s, uLong(in.size()))));
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  s.avail_in = uInt(in.size());
  s.next_out = reinterpret_cast<Bytef *>(out->data());
  s.avail_out = uInt(out->size());
  const int rc = deflate(&s, Z_FINISH);
  out->resize(qsizetype(s.total_out));
  deflateEnd(&s);
  return rc == Z_STREAM_END;
}

bool IsAscii(const QByteArray &b) {
  for (char c : b)
    if (std::uint8_t(c) >= 0x80) return false;
  return true;
}

}  // namespace

void TZipWriter::Add(const QString &name, const QByteArray &data) { FMembers.push_back({name.toUtf8(), data}); }

QByteArray TZipWriter::Finish() const {
  if (FMembers.size() > 0xFFFF) return {};
  QByteArray out, central;
  for (const TMember &m : FMembers) {
    QByteArray packed;
    // The size is tested before DeflateRaw, which passes it to zlib as a 32-bit number.
    if (m.Data.size() > Max32 || m.Name.size() > 0xFFFF || !DeflateRaw(m.Data, &packed)) return {};
    const std::uint32_t crc = Crc32(m.Data.constData(), std::size_t(m.Data.size()));
    const std::uint16_t flags = IsAscii(m.Name) ? 0 : FlagUtf8;
    if (out.size() > Max32) return {};
    // Position of this member's local header, taken before anything of it is appended; the
    // directory record repeats it.
    const std::uint32_t offset = std::uint32_t(out.size());
    Put32(out, SigLocal);
    Put16(out, 20);  // version needed: deflate
    Put16(out, flags);
    Put16(out, 8);
    Put16(out, DosTime);
    Put16(out, DosDate);
    Put32(out, crc);
    Put32(out, std::uint32_t(packed.size()));
    Put32(out, std::uint32_t(m.Data.size()));
    Put16(out, std::uint16_t(m.Name.size()));
    Put16(out, 0);
    out += m.Name;
    out += packed;

    Put32(central, SigCentral);
    Put16(central, 20);  // made by: MS-DOS, 2.0
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, 8);
    Put16(central, DosTime);
    Put16(central, DosDate);
    Put32(central, crc);
    Put32(central, std::uint32_t(packed.size()));
    Put32(central, std::uint32_t(m.Data.size()));
    Put16(central, std::uint16_t(m.Name.size()));
    Put16(central, 0);     // extra
    Put16(central, 0);     // comment
    Put16(central, 0);     // disk
    Put16(central, 0);     // internal attributes
    Put32(central, 0x20);  // external attributes: archive
    Put32(central, offset);
    central += m.Name;
  }
  // This check covers the packed sizes too, since the packed data is part of out. With no members
  // the result is still a valid 22-byte archive, so an empty result always means failure.
  if (out.size() + central.size() > Max32) return {};
  const std::uint32_t centralOffset = std::uint32_t(out.size());
  out += central;
  Put32(out, SigEnd);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, std::uint16_t(FMembers.size()));
  Put16(out, std::uint16_t(FMembers.size()));
  Put32(out, std::uint32_t(central.size()));
  Put32(out, centralOffset);
  // No archive comment, so the end record closes the file and TPKZIP::ScanCentral matches it at
  // once.
  Put16(out, 0);
  return out;
}
