#pragma once
// The skin engine's own ZIP archive reader (`TPKZIP`): lists the members of an archive held in
// a stream and extracts them into memory with the own DEFLATE decoder (Inflate.h).
//
// Scan: the central directory is read when the archive has a sound one (end record, optional
// ZIP64 end record); otherwise the local file headers are walked from the start of the stream
// (byte by byte between headers). The walk also copes with members whose sizes follow their
// data in a data descriptor (archives written to a pipe): a deflated member's end is found by
// decoding it, a stored one's by looking for its descriptor. ZIP64 sizes are understood.
//
// Safety: a stream larger than the archive limit is refused before anything of it is read
// (nothing is listed, one log line). Member names holding a ".." part or starting with "/"
// (or "\" or a drive letter) are dropped at scan time. A member's uncompressed size, the total of all extracted members
// and the number of members are capped (TZipLimits); a member over a cap, a member whose
// decoded data does not match its declared size or its CRC-32, a damaged deflate stream and a
// member cut short by the end of the archive all fail: the member's Data stays empty and one
// line goes to the session log. Nothing here throws, crashes or allocates more than the caps.
//
// Members with a method other than stored (0) or deflated (8), and encrypted members, extract
// as their declared size (capped) of "?" bytes, without error.
//
// The stream is not owned; it must stay open while members are extracted. GUI thread or any
// single thread: one TPKZIP is not shared between threads.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

struct TZipLimits {
  qint64 MaxArchiveSize = 256ll << 20;  // bytes of the whole stream
  qint64 MaxMemberSize = 64ll << 20;  // uncompressed bytes of one member
  qint64 MaxTotalSize = 256ll << 20;  // uncompressed bytes extracted by one TPKZIP in all
  int MaxEntries = 65535;             // members listed by one scan
};

// One archive member. The header fields are those of its central-directory record when the
// archive has one, else of its local header (completed from its data descriptor).
struct TZIPEntry {
  std::uint16_t VersionNeeded = 0;
  std::uint16_t Flags = 0;  // general-purpose flags; bit 0 encrypted, bit 3 data descriptor
  std::uint16_t Method = 0;
  std::uint16_t ModTime = 0;
  std::uint16_t ModDate = 0;
  std::uint32_t Crc = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  QByteArray Name;          // stored name, exactly as in the archive ("/" separated folders)
  qint64 HeaderOffset = -1;  // stream position of its local header; -1 when unknown
  qint64 DataOffset = -1;    // stream position of the first data byte; -1 until known
  QByteArray Data;          // extracted contents; empty until extracted (or when it failed)
  bool Extracted = false;   // extraction was attempted
  bool Failed = false;      // extraction failed (Data empty, logged)
};

class TPKZIP {
public:
  TPKZIP() = default;
  TPKZIP(const TPKZIP &) = delete;
  TPKZIP &operator=(const TPKZIP &) = delete;

  // Builds Entries from `stream` (read from position 0; the position is left anywhere).
  // False when `stream` is null, not readable or over the archive limit, or when no member
  // structure at all was found in a non-empty stream; members found before damage stay listed
  // either way.
  bool Scan(QIODevice *stream);
  // Fills Data of entry `index` (once; later calls return the kept result). False when the
  // member failed (then Data is empty). An out-of-range index gives false.
  bool Extract(int index);
  // Forgets the stream and the entries.
  void Clear();

  QIODevice *Stream() const { return FStream; }
  const std::vector<TZIPEntry> &Entries() const { return FEntries; }
  // Index of the LAST entry whose name equals `name` without regard to ASCII letter case
  // (no folder stripping); -1 when none.
  int IndexOf(const QByteArray &name) const;

  void SetLimits(const TZipLimits &limits) { FLimits = limits; }
  const TZipLimits &Limits() const { return FLimits; }

private:
  bool ScanCentral();
  bool ScanLocal();
  bool AcceptName(const QByteArray &name) const;
  bool ResolveDataOffset(TZIPEntry &e);
  qint64 FindDeflateEnd(qint64 dataOffset, qint64 &budget);

  QIODevice *FStream = nullptr;
  std::vector<TZIPEntry> FEntries;
  TZipLimits FLimits;
  qint64 FExtractedTotal = 0;
};
