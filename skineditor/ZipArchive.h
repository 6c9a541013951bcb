#pragma once
// The skin archive: a plain ZIP file of top-level members.
// ZipWriter makes what the player's scanner can walk: every member deflated (raw, fastest
// level) with its CRC and both sizes in the local header (no data descriptor), no extra
// fields, no ZIP64, archive attribute 0x20 and a fixed date (1980-01-01 00:00).
// ZipReader reads any plain ZIP through its central directory (so data descriptors and
// foreign tools' archives work) and checks every member's size and CRC.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace qx::skineditor {

class ZipWriter {
 public:
  // Appends a member; names are stored as UTF-8 (flag bit 11 set when not plain ASCII).
  void add(const QString &name, const QByteArray &data);
  // The whole archive. Empty on a compression failure (never expected).
  QByteArray finish() const;

 private:
  struct Member {
    QByteArray name, data;
  };
  std::vector<Member> m_members;
};

class ZipReader {
 public:
  // Reads the central directory and extracts and checks every member ("test all"). False with
  // a reason for anything that is not a sound, unencrypted, stored/deflated, non-ZIP64 archive.
  bool open(const QByteArray &archive, QString *error = nullptr);
  QStringList names() const;
  // The member named `name`, matched without regard to letter case (an exact match wins).
  bool contains(const QString &name) const;
  QByteArray data(const QString &name) const;

 private:
  int find(const QString &name) const;
  struct Entry {
    QString name;
    QByteArray data;
  };
  std::vector<Entry> m_entries;
};

}  // namespace qx::skineditor
