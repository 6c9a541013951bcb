#pragma once
// Writes the model as a skin package: interface.xml, one BMP per picture file, the preview
// picture and SkinInfo.txt, into a folder or as a fresh ZIP archive.
// Nothing is replaced until every member has been made: an archive is written to a temporary
// file and renamed over the target; a folder's members are all written to temporary files,
// then a journal of the renames, then they are renamed into place. A failed save leaves the
// previous package as it was; a save cut off by a crash or a kill is undone (no journal yet)
// or finished (journal written) by the next open or save of the package.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <map>

#include "skineditor/SkinModel.h"

namespace qx::skineditor {

class TLng;
class TraceLog;

// The system font the player draws every text of a skin in that has no skin font: the values
// of the first text (in the player's build order) that carries each of the attributes "font",
// "fontsz", "top_delta" and "bold"; empty when no text carries it.
struct PlayerTextFont {
  QString name, size, topDelta, bold;
  // The font as the player makes it: "Tahoma" without a name, 8 points without a size,
  // bold unless the flag is set to another value than "1", no offset without one.
  QString family() const;
  int pointSize() const;
  int16_t boldFlag() const;
  int16_t top() const;
};

class SkinPackageWriter {
 public:
  // `log`, when given, gets a line for each picture file written without a picture.
  explicit SkinPackageWriter(const SkinModel &model, TraceLog *log = nullptr)
      : m_model(model), m_log(log) {}

  // Builds every member (name -> bytes, in write order). False with a message key and its
  // argument in `error` when the model cannot be written as a package the player reads
  // (duplicate picture ids, file names that differ only in letter case or are not plain
  // top-level names, a member or the whole package over the player's size limits).
  bool buildMembers(std::vector<std::pair<QString, QByteArray>> *members, QString *error,
                    const TLng *lng = nullptr) const;
  QByteArray interfaceXml() const;
  // The system font of the player's texts when it reads the package this writer writes.
  PlayerTextFont playerTextFont() const;
  QByteArray skinInfo() const;

  // Writes to `path` (an existing folder when `toFolder`, else the archive file). False with
  // a readable reason on any failure. Does not touch SkinModified (the caller decides).
  bool SaveSkin(const QString &path, bool toFolder, QString *error, const TLng *lng = nullptr) const;

  // Cleans up after a save that was cut off: for a folder, finishes the renames of its journal
  // or removes temporary members written before it; for an archive, removes the package's own
  // temporary files ("<package>.tmp-XXXXXX") older than a minute. Returns the names removed
  // or finished.
  static QStringList RemoveLeftovers(const QString &path, bool folder);

  // What the player's skin reader takes (TZipLimits): each member at most MaxMemberBytes, all
  // members together at most MaxTotalBytes. A package over either is refused by the player
  // and by the editor's own reader, so the writer refuses to write it.
  static qint64 MaxMemberBytes();
  static qint64 MaxTotalBytes();
  // Bytes of the 24-bit BMP file the writer makes of a picture of `size`.
  static qint64 BitmapBytes(const QSize &size);
  // The refusal of a picture whose bitmap would pass MaxMemberBytes; empty when it fits.
  static QString pictureTooLarge(const QSize &size, const TLng *lng);

  static QString FormatPair(int16_t a, int16_t b);
  static QString FormatImageArea(const QString &image, const QString &area);

 private:
  // Renames what the folder's journal lists and removes the journal; false when a rename failed.
  static bool finishJournal(const QString &folder);
  QString linkName(int16_t link, const QString &unknown) const;
  // Whether a text's "fontsz", "top_delta" and "bold" are written (only beside a background,
  // and not in a panel).
  static bool writesFontFields(const st_InfText &t, bool inPanel);
  const SkinModel &m_model;
  TraceLog *m_log;
};

}  // namespace qx::skineditor
