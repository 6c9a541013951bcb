#pragma once
// Writes the model as a skin package: interface.xml, one BMP per picture file, the preview
// picture and SkinInfo.txt, into a folder or as a fresh ZIP archive.
// Nothing is replaced until every member has been made: an archive is written to a temporary
// file and renamed over the target; a folder's members are all written to temporary files
// first and then renamed into place. A failed save leaves the previous package as it was.
#include <QByteArray>
#include <QString>
#include <map>

#include "skineditor/SkinModel.h"

namespace qx::skineditor {

class TLng;
class TraceLog;

class SkinPackageWriter {
 public:
  // `log`, when given, gets a line for each picture file written without a picture.
  explicit SkinPackageWriter(const SkinModel &model, TraceLog *log = nullptr)
      : m_model(model), m_log(log) {}

  // Builds every member (name -> bytes, in write order). False with a message key and its
  // argument in `error` when the model cannot be written as a package the player reads
  // (duplicate picture ids, file names that differ only in letter case or are not plain
  // top-level names).
  bool buildMembers(std::vector<std::pair<QString, QByteArray>> *members, QString *error,
                    const TLng *lng = nullptr) const;
  QByteArray interfaceXml() const;
  QByteArray skinInfo() const;

  // Writes to `path` (an existing folder when `toFolder`, else the archive file). False with
  // a readable reason on any failure. Does not touch SkinModified (the caller decides).
  bool SaveSkin(const QString &path, bool toFolder, QString *error, const TLng *lng = nullptr) const;

  static QString FormatPair(int16_t a, int16_t b);
  static QString FormatImageArea(const QString &image, const QString &area);

 private:
  QString linkName(int16_t link, const QString &unknown) const;
  const SkinModel &m_model;
  TraceLog *m_log;
};

}  // namespace qx::skineditor
