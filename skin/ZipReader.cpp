/*
 * Lists the members of a ZIP archive in a random-access stream and unpacks them into memory on
 * request. Scan resets the object and lets ScanCentral read the directory at the end of the
 * archive; when that fails, ScanLocal walks the local headers instead. Both fill FEntries with the
 * members whose names pass AcceptName. Extract then takes an entry by index, gets its data
 * position through ResolveDataOffset, decodes it and compares size and CRC-32. The stream must
 * stay open after Scan, because entries hold positions in it until they are extracted.
 */
#include "skin/ZipReader.h"

#include "skin/Inflate.h"
#include "skin/SkinLog.h"
#include "skin/SkinXml.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Signatures as U32 returns them: the archive holds the bytes 50 4B 03 04, which read low byte
// first give 0x04034B50.
constexpr std::uint32_t SigLocal = 0x04034B50;
constexpr std::uint32_t SigCentral = 0x02014B50;
constexpr std::uint32_t SigEnd = 0x06054B50;
constexpr std::uint32_t SigEnd64 = 0x06064B50;
constexpr std::uint32_t SigEnd64Locator = 0x07064B50;
constexpr std::uint32_t SigDescriptor = 0x08074B50;
constexpr std::uint32_t Max32 = 0xFFFFFFFFu;

// Joins the bytes low end first, whatever the byte order of the machine. Without the casts to
// uint8_t a signed char of 0x80 or more would be sign-extended and spoil the upper bits.
std::uint16_t U16(const char *p) {
  return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}
std::uint32_t U32(const char *p) { return std::uint32_t(U16(p)) | (std::uint32_t(U16(p + 2)) << 16); }
std::uint64_t U64(const char *p) { return std::uint64_t(U32(p)) | (std::uint64_t(U32(p + 4)) << 32); }

// Up to `n` bytes of `dev` at `pos` (fewer at the end; never more than the device holds).
QByteArray ReadAt(QIODevice *dev, qint64 pos, qint64 n) {
  const qint64 size = dev->size();
  if (pos < 0 || pos >= size || n <= 0) return {};
  // Clamping before the resize keeps a length from a damaged header from allocating more than the
  // stream holds.
  n = std::min(n, size - pos);
  if (!dev->seek(pos)) return {};
  QByteArray out;
  out.resize(qsizetype(n));
  qint64 got = 0;
  // One read may deliver less than asked, so it is repeated. After an error the result is shorter
  // than n, and callers that need the full length compare its size.
  while (got < n) {
    const qint64 r = dev->read(out.data() + got, n - got);
    if (r <= 0) break;
    got += r;
  }
  out.resize(qsizetype(got));
  return out;
}

// Applies a ZIP64 extra field (id 1) to the sizes and offset that are saturated at 0xFFFFFFFF.
void ApplyZip64(const QByteArray &extra, std::uint64_t &usize, std::uint64_t &csize,
                std::uint64_t *offset) {
  qsizetype p = 0;
  // Extra data is a chain of blocks: two bytes of id, two of length, then the body. A block that
  // runs past the end stops the search and leaves the values as they were.
  while (p + 4 <= extra.size()) {
    const std::uint16_t id = U16(extra.constData() + p);
    const std::uint16_t len = U16(extra.constData() + p + 2);
    const qsizetype body = p + 4;
    if (body + len > extra.size()) return;
    if (id == 0x0001) {
      qsizetype q = body;
      const qsizetype end = body + len;
      // The ZIP64 body holds just the saturated fields, in fixed order, so a field that is not
      // saturated must not advance q. With usize saturated and csize 1000, the first eight bytes
      // go to usize and csize stays 1000.
      auto take = [&](std::uint64_t &v) {
        if (v != Max32) return;
        if (q + 8 <= end) {
          v = U64(extra.constData() + q);
          q += 8;
        }
      };
      take(usize);
      take(csize);
      if (offset) take(*offset);
      return;
    }
    p = body + len;
  }
}

QString Printable(const QByteArray &name) { return QString::fromUtf8(name); }

}  // namespace

void TPKZIP::Clear() {
  FStream = nullptr;
  FEntries.clear();
  FExtractedTotal = 0;
}

bool TPKZIP::AcceptName(const QByteArray &name) const {
  bool ok = !name.isEmpty();
  if (ok) {
    if (name.startsWith('/') || name.startsWith('\\') ||
        (name.size() >= 2 && name[1] == ':' && std::isalpha(std::uint8_t(name[0]))))
      ok = false;
    // Splits at both kinds of slash and refuses a part that is exactly "..": "a/../b" fails on its
    // second part, while "a..b" passes. When start equals the size the part is empty and no
    // character is read.
    qsizetype start = 0;
    while (ok && start <= name.size()) {
      qsizetype end = start;
      while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
      if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') ok = false;
      start = end + 1;
    }
  }
  if (!ok) SkinLog(QStringLiteral("!skin archive: member name \"%1\" refused").arg(Printable(name)));
  return ok;
}

int TPKZIP::IndexOf(const QByteArray &name) const {
  // Searching from the back makes the later duplicate win: with the same name at 2 and 5 the
  // result is 5.
  for (int i = int(FEntries.size()) - 1; i >= 0; --i)
    if (SameSkinName(FEntries[std::size_t(i)].Name, name)) return i;
  return -1;
}

bool TPKZIP::Scan(QIODevice *stream) {
  // After a refused stream no old entries remain, and FStream is still null, so Extract returns
  // false.
  Clear();
  if (!stream || !stream->isReadable()) return false;
  if (stream->isSequential()) {
    SkinLog(QStringLiteral("!skin archive: the stream does not allow random access"));
    return false;
  }
  if (stream->size() > FLimits.MaxArchiveSize) {
    SkinLog(QStringLiteral("!skin archive: %1 bytes, over the limit of %2 bytes")
                .arg(stream->size())
                .arg(FLimits.MaxArchiveSize));
    return false;
  }
  FStream = stream;
  // An empty stream is an archive without members. ScanLocal would call it a failure, as it finds
  // no signature there.
  if (stream->size() == 0) return true;
  if (ScanCentral()) return true;
  // ScanCentral may have added entries before it met a bad record; kept, they would be listed
  // again by the local walk.
  FEntries.clear();
  return ScanLocal();
}

// Reads the central directory; false when the archive has no sound one.
bool TPKZIP::ScanCentral() {
  const qint64 size = FStream->size();
  if (size < 22) return false;
  // The end record lies in the last 22 + 65535 bytes; take the last candidate whose comment
  // length reaches exactly to the end, else the last candidate at all.
  const qint64 tailStart = std::max<qint64>(0, size - (22 + 65535));
  const QByteArray tail = ReadAt(FStream, tailStart, size - tailStart);
  qsizetype endPos = -1;
  // Without an archive comment the end record is the last 22 bytes, so the first step already
  // matches: p + 22 + 0 equals the tail size.
  for (qsizetype p = tail.size() - 22; p >= 0; --p) {
    if (U32(tail.constData() + p) != SigEnd) continue;
    if (endPos < 0) endPos = p;
    if (p + 22 + U16(tail.constData() + p + 20) == tail.size()) {
      endPos = p;
      break;
    }
  }
  if (endPos < 0) return false;
  const char *e = tail.constData() + endPos;
  std::uint64_t count = U16(e + 10);
  std::uint64_t cdSize = U32(e + 12);
  std::uint64_t cdOffset = U32(e + 16);
  qint64 endRecord = tailStart + endPos;  // where the central directory must end
  if (count == 0xFFFF || cdSize == Max32 || cdOffset == Max32) {
    // ZIP64: the locator just before the end record points at the ZIP64 end record.
    if (endRecord < 20) return false;
    const QByteArray loc = ReadAt(FStream, endRecord - 20, 20);
    if (loc.size() != 20 || U32(loc.constData()) != SigEnd64Locator) return false;
    // Normally the record sits where the locator says; behind a stub, just before the locator.
    qint64 rec64 = qint64(U64(loc.constData() + 8));
    QByteArray r = ReadAt(FStream, rec64, 56);
    if (r.size() != 56 || U32(r.constData()) != SigEnd64) {
      rec64 = endRecord - 20 - 56;
      r = ReadAt(FStream, rec64, 56);
    }
    if (r.size() != 56 || U32(r.constData()) != SigEnd64) return false;
    count = U64(r.constData() + 32);
    cdSize = U64(r.constData() + 40);
    cdOffset = U64(r.constData() + 48);
    // In a ZIP64 archive the directory ends at this record, so the size check and the shift below
    // must measure from here.
    endRecord = rec64;
  }
  if (cdSize > std::uint64_t(endRecord)) return false;
  // Bytes in front of the archive (a stub) move every offset by the same amount.
  const qint64 shift = endRecord - qint64(cdSize) - qint64(cdOffset);
  // With a 100-byte stub, an 80-byte directory recorded at offset 500 and an end record at 680,
  // the shift is 680 - 80 - 500 = 100. A negative result means that the recorded numbers do not
  // fit the stream.
  if (shift < 0) return false;
  // A record has 46 fixed bytes and three variable parts of at most 65535 bytes, so the directory
  // may take up to 196651 bytes per member. Too many members also fail here, and the local walk
  // then stops at MaxEntries.
  if (count > std::uint64_t(FLimits.MaxEntries) || cdSize > std::uint64_t(count) * (46 + 3 * 65535ull))
    return false;
  const QByteArray cd = ReadAt(FStream, endRecord - qint64(cdSize), qint64(cdSize));
  if (cd.size() != qsizetype(cdSize)) return false;

  qsizetype p = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // One record out of place rejects the whole directory, which sends Scan to the local headers.
    if (p + 46 > cd.size() || U32(cd.constData() + p) != SigCentral) return false;
    const char *h = cd.constData() + p;
    TZIPEntry en;
    en.VersionNeeded = U16(h + 6);
    en.Flags = U16(h + 8);
    en.Method = U16(h + 10);
    en.ModTime = U16(h + 12);
    en.ModDate = U16(h + 14);
    en.Crc = U32(h + 16);
    en.CompressedSize = U32(h + 20);
    en.UncompressedSize = U32(h + 24);
    const int nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
    std::uint64_t localOffset = U32(h + 42);
    if (p + 46 + nameLen + extraLen + commentLen > cd.size()) return false;
    en.Name = cd.mid(p + 46, nameLen);
    // Must run before localOffset is checked and shifted, since a saturated offset is only a
    // marker and not a position.
    ApplyZip64(cd.mid(p + 46 + nameLen, extraLen), en.UncompressedSize, en.CompressedSize, &localOffset);
    p += 46 + nameLen + extraLen + commentLen;
    if (localOffset > std::uint64_t(endRecord)) return false;
    en.HeaderOffset = qint64(localOffset) + shift;  // the data offset is resolved on extraction
    if (AcceptName(en.Name)) FEntries.push_back(std::move(en));
  }
  return true;
}

// Finds a member's data from its local header.
bool TPKZIP::ResolveDataOffset(TZIPEntry &e) {
  if (e.DataOffset >= 0) return true;
  if (e.HeaderOffset < 0) return false;
  const qint64 header = e.HeaderOffset;
  const QByteArray h = ReadAt(FStream, header, 30);
  if (h.size() != 30 || U32(h.constData()) != SigLocal) return false;
  // Name and extra lengths are taken from the local header because its extra field may differ from
  // the one in the directory. A header at 200 with a 13-byte name and no extra field gives 200 +
  // 30 + 13 = 243.
  e.DataOffset = header + 30 + U16(h.constData() + 26) + U16(h.constData() + 28);
  return e.DataOffset <= FStream->size();
}

// The position just past the deflate stream starting at `dataOffset`, found by decoding it
// (input read in growing windows, output bounded by the member limit); -1 when it does not end
// properly within the limits. Decoded bytes are taken from `budget`.
qint64 TPKZIP::FindDeflateEnd(qint64 dataOffset, qint64 &budget) {
  const qint64 available = FStream->size() - dataOffset;
  // Deflate can make incompressible data slightly larger, so the input may exceed the member limit
  // by 1/64 plus 64 KiB.
  const qint64 maxWindow = FLimits.MaxMemberSize + FLimits.MaxMemberSize / 64 + 65536;
  qint64 window = 65536;
  std::size_t cap = 256 * 1024;
  QByteArray out;
  for (;;) {
    if (budget <= 0) {
      SkinLog(QStringLiteral("!skin archive: too much data to decode while looking for members"));
      return -1;
    }
    const QByteArray comp = ReadAt(FStream, dataOffset, std::min(window, available));
    cap = std::min<std::size_t>(cap, std::size_t(FLimits.MaxMemberSize));
    out.resize(qsizetype(cap));
    // Each round decodes again from the first byte with a new inflater, and its output is charged
    // to the budget, so retries count too.
    TInflater inf;
    const TInflateResult r =
        inf.Inflate(reinterpret_cast<const std::uint8_t *>(comp.constData()), std::size_t(comp.size()),
                    reinterpret_cast<std::uint8_t *>(out.data()), cap);
    budget -= qint64(r.Produced);
    if (r.Status == TInflateStatus::Done) return dataOffset + qint64(r.Consumed);
    // Only the side that ran out grows, fourfold: under the default limit the output goes from 256
    // KiB through 1, 4 and 16 to 64 MiB. Damaged data, or running out at the bound, gives -1.
    if (r.Status == TInflateStatus::InputEnded && comp.size() < std::min(available, maxWindow)) {
      window *= 4;
    } else if (r.Status == TInflateStatus::OutputFull && cap < std::size_t(FLimits.MaxMemberSize)) {
      cap *= 4;
    } else {
      return -1;
    }
  }
}

// Walks the local headers from the start of the stream.
bool TPKZIP::ScanLocal() {
  const qint64 size = FStream->size();
  constexpr qint64 Chunk = 64 * 1024;
  qint64 pos = 0;
  bool foundAny = false;
  // Finding where deflated members end means decoding them; all of that is bounded too.
  qint64 decodeBudget = 2 * FLimits.MaxTotalSize;
  while (pos + 4 <= size && int(FEntries.size()) < FLimits.MaxEntries) {
    // Find the next "PK" signature of interest, byte by byte.
    const QByteArray buf = ReadAt(FStream, pos, Chunk + 3);
    if (buf.size() < 4) break;
    qsizetype at = -1;
    std::uint32_t sig = 0;
    for (qsizetype i = buf.indexOf("PK"); i >= 0 && i + 4 <= buf.size(); i = buf.indexOf("PK", i + 1)) {
      const std::uint32_t s = U32(buf.constData() + i);
      if (s == SigLocal || s == SigCentral || s == SigEnd || s == SigEnd64) {
        at = i;
        sig = s;
        break;
      }
    }
    if (at < 0) {
      // The last three bytes are read again, as a signature may begin there and end in the next
      // chunk: a full buffer of 65539 bytes moves pos by 65536.
      pos += std::max<qsizetype>(1, buf.size() - 3);
      continue;
    }
    pos += at;
    if (sig != SigLocal) break;  // the central directory begins: no more members
    foundAny = true;

    const QByteArray h = ReadAt(FStream, pos, 30);
    if (h.size() < 30) break;
    TZIPEntry en;
    en.VersionNeeded = U16(h.constData() + 4);
    en.Flags = U16(h.constData() + 6);
    en.Method = U16(h.constData() + 8);
    en.ModTime = U16(h.constData() + 10);
    en.ModDate = U16(h.constData() + 12);
    en.Crc = U32(h.constData() + 14);
    en.CompressedSize = U32(h.constData() + 18);
    en.UncompressedSize = U32(h.constData() + 22);
    const int nameLen = U16(h.constData() + 26), extraLen = U16(h.constData() + 28);
    en.Name = ReadAt(FStream, pos + 30, nameLen);
    const QByteArray extra = ReadAt(FStream, pos + 30 + nameLen, extraLen);
    if (en.Name.size() != nameLen || extra.size() != extraLen) break;
    // Kept apart from the sizes because a ZIP64 block also decides whether the descriptor after
    // the data has 8-byte or 4-byte sizes.
    const bool zip64 = [&] {
      for (qsizetype q = 0; q + 4 <= extra.size(); q += 4 + U16(extra.constData() + q + 2))
        if (U16(extra.constData() + q) == 1) return true;
      return false;
    }();
    ApplyZip64(extra, en.UncompressedSize, en.CompressedSize, nullptr);
    en.HeaderOffset = pos;
    en.DataOffset = pos + 30 + nameLen + extraLen;
    qint64 next = -1;  // where the walk goes on

    if (en.Flags & 0x0008) {
      // Sizes follow the data in a descriptor: find where the data ends.
      qint64 dataEnd = -1;
      if (en.Method == 8 && !(en.Flags & 1)) {
        dataEnd = FindDeflateEnd(en.DataOffset, decodeBudget);
        // With the budget spent the walk ends: members already listed stay, and this one is not
        // added.
        if (decodeBudget <= 0) break;
      } else {
        // Stored (or unknown): look for a descriptor whose compressed size matches the distance,
        // no further than the largest member allowed.
        const qint64 searchEnd = std::min(size, en.DataOffset + FLimits.MaxMemberSize + 24);
        for (qint64 q = en.DataOffset; q + 16 <= searchEnd;) {
          const QByteArray b = ReadAt(FStream, q, Chunk + 24);
          qsizetype i = b.indexOf("PK\x07\x08");
          if (i < 0 || i + 16 > b.size()) {
            if (b.size() <= 24) break;
            q += b.size() - 24;
            continue;
          }
          const qint64 cand = q + i;
          const std::uint64_t c32 = U32(b.constData() + i + 8);
          const std::uint64_t c64 = i + 24 <= b.size() ? U64(b.constData() + i + 8) : ~0ull;
          // The signature can also occur inside stored data, so a hit counts only when its size
          // field equals the distance: data at 1000 and a hit at 1500 need a compressed size of
          // 500.
          if (std::uint64_t(cand - en.DataOffset) == (zip64 ? c64 : c32)) {
            dataEnd = cand;
            break;
          }
          q = cand + 1;
        }
      }
      if (dataEnd >= 0) {
        en.CompressedSize = std::uint64_t(dataEnd - en.DataOffset);
        const QByteArray d = ReadAt(FStream, dataEnd, 24);
        // The descriptor's signature is optional. The CRC and two sizes follow, the uncompressed
        // one last: 4 + 4 + 4 = 12 bytes, or 4 + 8 + 8 = 20 with ZIP64.
        qsizetype o = (d.size() >= 4 && U32(d.constData()) == SigDescriptor) ? 4 : 0;
        const qsizetype need = o + (zip64 ? 20 : 12);
        if (d.size() >= need) {
          en.Crc = U32(d.constData() + o);
          en.UncompressedSize = zip64 ? U64(d.constData() + o + 12) : U32(d.constData() + o + 8);
          next = dataEnd + need;
        } else {
          next = dataEnd;
        }
      } else {
        SkinLog(QStringLiteral("!skin archive: end of member \"%1\" not found").arg(Printable(en.Name)));
        en.DataOffset = -1;  // unreadable
        // With both offsets at -1 ResolveDataOffset returns false, so the member stays listed but
        // its data cannot be reached.
        en.HeaderOffset = -1;
        next = pos + 4;
      }
    } else {
      // Limiting the declared size to the stream size first keeps the addition from overflowing.
      next = en.DataOffset + qint64(std::min<std::uint64_t>(en.CompressedSize, std::uint64_t(size)));
      if (next > size) next = size;
    }
    if (AcceptName(en.Name)) FEntries.push_back(std::move(en));
    // Passing at least the signature keeps the walk from finding the same header again.
    pos = std::max(next, pos + 4);
  }
  return foundAny;
}

bool TPKZIP::Extract(int index) {
  if (index < 0 || index >= int(FEntries.size()) || !FStream) return false;
  TZIPEntry &e = FEntries[std::size_t(index)];
  if (e.Extracted) return !e.Failed;
  // Set before the work starts, so that a failure is kept, logged once and not tried again.
  e.Extracted = true;
  auto fail = [&](const QString &why) {
    e.Data.clear();
    e.Data.squeeze();
    e.Failed = true;
    SkinLog(QStringLiteral("!skin archive: member \"%1\" %2").arg(Printable(e.Name), why));
    return false;
  };
  // Both limits are tested before memory is reserved. The member limit comes first because it
  // keeps the sum in the second test small.
  if (e.UncompressedSize > std::uint64_t(FLimits.MaxMemberSize))
    return fail(QStringLiteral("declares %1 bytes, over the limit").arg(e.UncompressedSize));
  if (FExtractedTotal + qint64(e.UncompressedSize) > FLimits.MaxTotalSize)
    return fail(QStringLiteral("passes the limit of extracted bytes"));
  const qsizetype usize = qsizetype(e.UncompressedSize);
  // Counted on acceptance, and not taken back when a later step fails.
  FExtractedTotal += usize;

  if ((e.Method != 0 && e.Method != 8) || (e.Flags & 1)) {
    e.Data = QByteArray(usize, '?');  // unsupported method or encrypted: declared size of "?"
    return true;
  }
  if (!ResolveDataOffset(e)) return fail(QStringLiteral("has no readable local header"));
  const qint64 avail = FStream->size() - e.DataOffset;
  if (e.CompressedSize > std::uint64_t(avail)) return fail(QStringLiteral("is cut short"));
  const QByteArray comp = ReadAt(FStream, e.DataOffset, qint64(e.CompressedSize));
  if (comp.size() != qsizetype(e.CompressedSize)) return fail(QStringLiteral("could not be read"));

  if (e.Method == 0) {
    if (comp.size() != usize) return fail(QStringLiteral("has mismatched stored sizes"));
    e.Data = comp;
  } else {
    // The buffer has exactly the declared size, so a stream with more data ends as OutputFull and
    // one with less shows in Produced.
    e.Data.resize(usize);
    TInflater inf;
    const TInflateResult r =
        inf.Inflate(reinterpret_cast<const std::uint8_t *>(comp.constData()), std::size_t(comp.size()),
                    reinterpret_cast<std::uint8_t *>(e.Data.data()), std::size_t(usize));
    if (r.Status == TInflateStatus::OutputFull)
      return fail(QStringLiteral("holds more data than its declared size"));
    if (r.Status != TInflateStatus::Done || r.Produced != std::size_t(usize))
      return fail(QStringLiteral("has damaged compressed data"));
  }
  if (Crc32(e.Data.constData(), std::size_t(e.Data.size())) != e.Crc)
    return fail(QStringLiteral("fails its CRC-32 check"));
  return true;
}
