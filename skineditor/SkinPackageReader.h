#pragma once
// Reads a skin package (a folder, or a ZIP archive) into the model. The model is reset first;
// on any failure it is reset again, so a failed load never leaves a half-read skin behind.
// Messages for the user are collected in order; the caller shows them. What a successful
// load leaves out, and a save therefore loses, is said in its messages: elements that found
// their table full (counted by table), pictures whose id a later picture takes again (the
// player uses the last one; the earlier ones are named), and elements the editor does not
// know (counted). Reads no widget: it may run on any thread, one load at a time.
#include <QString>
#include <QStringList>
#include <array>

#include "skineditor/SkinModel.h"

namespace pugi {
class xml_node;
}

namespace qx::skineditor {

class TLng;
class TraceLog;
struct PackageSource;

struct LoadResult {
  bool ok = false;
  QStringList messages;  // texts to show, in order
};

class SkinPackageReader {
 public:
  SkinPackageReader(SkinModel &model, const TLng &lng, TraceLog *log = nullptr);

  LoadResult loadFolder(const QString &folder);
  LoadResult loadArchive(const QString &file);

  // "a,b" into two 16-bit values (wrapping); false for no comma or a part that is no integer.
  static bool ParsePair(const QString &text, int16_t *a, int16_t *b);
  // "IMG.AREA" split at the first dot; without a dot the IMAGE id is empty.
  static void SplitImageArea(const QString &text, QString *image, QString *area);
  // The message of the parse error of a document that is not valid in its encoding.
  static QString encodingErrorMessage(const TLng &lng);

 private:
  LoadResult load(PackageSource &src);
  // False: the description is not a skin (messages already added); throws on bad content.
  bool LoadInterfaceXml(PackageSource &src, LoadResult &r);
  // The SKIN element and its children; leaves m_readable false when the first element is no
  // AUTHOR. Throws BadPackage on bad content.
  void readSkin(const pugi::xml_node &root, PackageSource &src);
  void trace(const QString &line);
  // The language text of `key` with its "\\n" made line breaks.
  QString text(const char *key) const;
  // "Error.BadQXS" ("Error.TooLargeQXS" when over the size limits) with what was wrong and
  // where on the next line.
  QString badPackage(const QString &why, bool tooLarge = false) const;

  SkinModel &m_model;
  const TLng &m_lng;
  TraceLog *m_log;
  int m_skipped = 0;  // unknown elements left out by the last load
  std::array<int, KindSlider + 1> m_full{};  // elements left out for want of room, by kind
  QStringList m_ignoredImages;  // pictures left out because a later picture has their id
  bool m_readable = false;
  bool m_iterating = false;  // the trace's level of the element loop is open
};

}  // namespace qx::skineditor
