#pragma once
// The ZIP writer of skin packages, shared by the skin editor and the generator of the built-in
// skin: what every ZIP reader, the player's own (ZipReader.h) first, reads without guessing.
// Every member deflated (raw, fastest level) with its CRC-32 and both sizes in the local
// header (no data descriptor), no extra fields, no ZIP64, archive attribute 0x20 and a fixed
// time stamp (1980-01-01 00:00), so the same members always give the same bytes. Names are
// stored as UTF-8 (flag bit 11 set when not plain ASCII), in the order they were added.
//
// Usage:   TZipWriter zip;
//          zip.Add(QStringLiteral("interface.xml"), xml);
//          const QByteArray archive = zip.Finish();   // empty on failure
#include <QByteArray>
#include <QString>

#include <vector>

class TZipWriter {
public:
  void Add(const QString &name, const QByteArray &data);
  // The whole archive. Empty on a compression failure (never expected), or when the members
  // do not fit the plain format (65535 members, 4 GiB of sizes or offsets).
  QByteArray Finish() const;

private:
  struct TMember {
    QByteArray Name, Data;
  };
  std::vector<TMember> FMembers;
};
