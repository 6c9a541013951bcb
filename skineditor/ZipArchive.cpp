/*
 * Packs named byte arrays into a ZIP archive in memory and unpacks such an archive again. The
 * writer collects members in the order they are added and does the packing in finish(), which
 * fills the local records and the central directory side by side. The reader starts at the end
 * record, walks the central directory, and unpacks and checks each member during open(), so later
 * lookups only search finished entries. A failed open() leaves no entries behind.
 */
#include "skineditor/ZipArchive.h"

#include <zlib.h>

namespace qx::skineditor {

namespace {

constexpr quint32 kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
// The date packs years since 1980, month and day. Month and day count from 1, so a plain 0 would
// be no date; a fixed stamp keeps the output independent of the clock.
constexpr quint16 kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 00:00
constexpr quint16 kFlagUtf8 = 1 << 11;
// No skin member comes near this; a larger declared size is a damaged or hostile archive.
constexpr quint32 kMaxMemberSize = 256u << 20;

void put16(QByteArray &b, quint16 v) {
  b.append(char(v & 0xff));
  b.append(char(v >> 8));
}
// Low half first, so kLocalSig lands in the file as the bytes 50 4b 03 04.
void put32(QByteArray &b, quint32 v) {
  put16(b, quint16(v & 0xffff));
  put16(b, quint16(v >> 16));
}
quint16 get16(const QByteArray &b, qint64 at) {
  // The bytes go through uchar because a signed char of 0x80 or more would spread its sign bits
  // over the high byte. Callers check the range first.
  return quint16(uchar(b[at])) | quint16(uchar(b[at + 1])) << 8;
}
quint32 get32(const QByteArray &b, qint64 at) {
  return quint32(get16(b, at)) | quint32(get16(b, at + 2)) << 16;
}

quint32 crcOf(const QByteArray &d) {
  return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(d.constData()),
                       uInt(d.size())));
}

bool deflateRaw(const QByteArray &in, QByteArray *out) {
  z_stream s{};
  // Negative window bits give a raw deflate stream without zlib header and checksum, which is the
  // form ZIP members hold.
  if (deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // Room for the worst case, so that one deflate() call with Z_FINISH can complete the stream.
  out->resize(int(deflateBound(&s, uLong(in.size()))));
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  s.avail_in = uInt(in.size());
  s.next_out = reinterpret_cast<Bytef *>(out->data());
  s.avail_out = uInt(out->size());
  const int rc = deflate(&s, Z_FINISH);
  out->resize(int(s.total_out));
  deflateEnd(&s);
  return rc == Z_STREAM_END;
}

bool inflateRaw(const char *in, qint64 inSize, qint64 outSize, QByteArray *out) {
  z_stream s{};
  if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return false;
  out->resize(outSize + 1);  // one spare byte tells a member longer than declared
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
  s.avail_in = uInt(inSize);
  s.next_out = reinterpret_cast<Bytef *>(out->data());
  s.avail_out = uInt(outSize + 1);
  const int rc = inflate(&s, Z_FINISH);
  // With 10 bytes declared the buffer holds 11: a member of 11 bytes ends with total_out 11, a
  // longer one never reaches the stream end, and a shorter one misses the total. All three fail.
  const bool ok = rc == Z_STREAM_END && s.total_out == uLong(outSize);
  inflateEnd(&s);
  out->resize(outSize);
  return ok;
}

bool isAscii(const QByteArray &b) {
  for (char c : b)
    if (uchar(c) >= 0x80) return false;
  return true;
}

}  // namespace

void ZipWriter::add(const QString &name, const QByteArray &data) {
  m_members.push_back({name.toUtf8(), data});
}

// An empty result means that packing failed, since even an archive without members has its 22-byte
// end record.
QByteArray ZipWriter::finish() const {
  QByteArray out, central;
  for (const Member &m : m_members) {
    QByteArray packed;
    if (!deflateRaw(m.data, &packed)) return {};
    const quint32 crc = crcOf(m.data);
    const quint16 flags = isAscii(m.name) ? 0 : kFlagUtf8;
    // Taken before the local header is appended, because the central entry must point at that
    // header's first byte.
    const quint32 offset = quint32(out.size());
    put32(out, kLocalSig);
    put16(out, 20);  // version needed: deflate
    put16(out, flags);
    // Method 8 is deflate, used even for empty members and data that does not shrink.
    put16(out, 8);
    put16(out, kDosTime);
    put16(out, kDosDate);
    // The data is packed before its header is written, so checksum and sizes can stand here and no
    // data descriptor has to follow.
    put32(out, crc);
    put32(out, quint32(packed.size()));
    put32(out, quint32(m.data.size()));
    put16(out, quint16(m.name.size()));
    put16(out, 0);
    out += m.name;
    out += packed;

    put32(central, kCentralSig);
    put16(central, 20);  // made by: MS-DOS, 2.0
    put16(central, 20);
    put16(central, flags);
    put16(central, 8);
    put16(central, kDosTime);
    put16(central, kDosDate);
    put32(central, crc);
    put32(central, quint32(packed.size()));
    put32(central, quint32(m.data.size()));
    put16(central, quint16(m.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0x20);  // external attributes: archive
    put32(central, offset);
    central += m.name;
  }
  const quint32 centralOffset = quint32(out.size());
  out += central;
  put32(out, kEndSig);
  put16(out, 0);
  put16(out, 0);
  // The count goes in twice: members on this disk and members in total.
  put16(out, quint16(m_members.size()));
  put16(out, quint16(m_members.size()));
  put32(out, quint32(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

bool ZipReader::open(const QByteArray &z, QString *error) {
  m_entries.clear();
  auto fail = [&](const QString &why) {
    m_entries.clear();
    if (error) *error = why;
    return false;
  };
  const qint64 n = z.size();
  if (n < 22) return fail(QStringLiteral("not a ZIP archive"));
  qint64 end = -1;
  // The end record is followed by a comment of up to 65535 bytes, so the search runs backwards
  // from the last possible place. Without a comment, a 100-byte archive matches at once at 78. The
  // comment length must also fit, which rejects many chance signatures.
  for (qint64 p = n - 22; p >= 0 && p >= n - 22 - 0xffff; --p)
    if (get32(z, p) == kEndSig && p + 22 + get16(z, p + 20) <= n) {
      end = p;
      break;
    }
  if (end < 0) return fail(QStringLiteral("no end of central directory"));
  const quint16 count = get16(z, end + 10);
  const quint32 cdSize = get32(z, end + 12), cdOffset = get32(z, end + 16);
  // A field filled with ones says that the real value is in a ZIP64 record.
  if (count == 0xffff || cdOffset == 0xffffffffu || get16(z, end + 4) != 0)
    return fail(QStringLiteral("ZIP64 or multi-disk archives are not supported"));
  // Added in 64 bits, as the sum of two 32-bit values could wrap and pass the test.
  if (qint64(cdOffset) + cdSize > end) return fail(QStringLiteral("bad central directory"));
  qint64 p = cdOffset;
  for (int i = 0; i < count; ++i) {
    // 46 bytes is the fixed part of an entry; it must lie before the end record before its fields
    // are read.
    if (p + 46 > end || get32(z, p) != kCentralSig)
      return fail(QStringLiteral("bad central directory entry"));
    const quint16 flags = get16(z, p + 8), method = get16(z, p + 10);
    const quint32 crc = get32(z, p + 16), csize = get32(z, p + 20), usize = get32(z, p + 24);
    const quint16 nameLen = get16(z, p + 28), extraLen = get16(z, p + 30),
                  commentLen = get16(z, p + 32);
    const quint32 local = get32(z, p + 42);
    if (p + 46 + nameLen > end) return fail(QStringLiteral("bad central directory entry"));
    const QByteArray rawName = z.mid(p + 46, nameLen);
    // Names with bytes above 0x7f are read as UTF-8 even when the flag is not set.
    const QString name = (flags & kFlagUtf8) || !isAscii(rawName) ? QString::fromUtf8(rawName)
                                                                   : QString::fromLatin1(rawName);
    p += 46 + nameLen + extraLen + commentLen;
    if (flags & 1) return fail(QStringLiteral("encrypted member: %1").arg(name));
    if (csize == 0xffffffffu || usize == 0xffffffffu || local == 0xffffffffu)
      return fail(QStringLiteral("ZIP64 member: %1").arg(name));
    if (qint64(local) + 30 > n || get32(z, local) != kLocalSig)
      return fail(QStringLiteral("bad local header: %1").arg(name));
    // The local header carries its own name and extra lengths, and its extra field may differ from
    // the central one. At offset 0, "interface.xml" without an extra field has its data at 30 + 13
    // = 43.
    const qint64 data = qint64(local) + 30 + get16(z, local + 26) + get16(z, local + 28);
    if (data + csize > n) return fail(QStringLiteral("truncated member: %1").arg(name));
    // Must come before unpacking, since inflateRaw allocates the declared size up front.
    if (usize > kMaxMemberSize) return fail(QStringLiteral("member too large: %1").arg(name));
    QByteArray bytes;
    if (method == 0) {
      if (csize != usize) return fail(QStringLiteral("bad stored member: %1").arg(name));
      bytes = z.mid(data, csize);
    } else if (method == 8) {
      if (!inflateRaw(z.constData() + data, csize, usize, &bytes))
        return fail(QStringLiteral("damaged member: %1").arg(name));
    } else {
      return fail(QStringLiteral("unsupported compression method %1: %2").arg(method).arg(name));
    }
    if (crcOf(bytes) != crc) return fail(QStringLiteral("CRC error: %1").arg(name));
    m_entries.push_back({name, bytes});
  }
  return true;
}

QStringList ZipReader::names() const {
  QStringList r;
  for (const auto &e : m_entries) r << e.name;
  return r;
}

int ZipReader::find(const QString &name) const {
  // An exact match wins over an earlier one that differs in case: with "A.bmp" and "a.bmp" stored,
  // "a.bmp" finds the second and "A.BMP" the first. Of equal names the first counts.
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (m_entries[i].name == name) return i;
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool ZipReader::contains(const QString &name) const { return find(name) >= 0; }

// A missing member and an empty one both give an empty array; contains() tells them apart.
QByteArray ZipReader::data(const QString &name) const {
  const int i = find(name);
  return i < 0 ? QByteArray() : m_entries[i].data;
}

}  // namespace qx::skineditor
