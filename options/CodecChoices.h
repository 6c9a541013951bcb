#pragma once
// CodecChoices: the DirectShow page's 27 candidate lists and their form in the settings
// document. Lists 0..24 are the per-format choices (an item element below "Codecs" with a
// "SelectedIndex" and one child per candidate), 25 and 26 the custom and blocked filter lists.
// Their order is fixed: the custom codec windows address the lists by index and by format text.
//
// Reading accepts any child element name and lenient flags; writing produces "Filter"
// children with Name, Path, Clsid, IsInternal, IsCustom in that order, and touches an element
// only when what it holds differs from what would be written, so that a page applied without
// a change leaves the document byte-identical. Elements the page does not know are left alone.
// Pure functions over the settings store; GUI thread (they take the store's lock).
#include <QString>
#include <QVector>

#include <array>

class CXMLPrefs;
namespace pugi {
class xml_node;
}

namespace qx::options {

// One candidate splitter, decoder or filter. Name "N/A" stands for the built-in component.
struct TCodecPr {
  bool IsInternal = false;
  bool IsCustom = false;
  QString Clsid;
  QString Name;
  QString Path;
  bool operator==(const TCodecPr &o) const = default;
};
using CodecList = QVector<TCodecPr>;

inline constexpr int kCodecListCount = 27;
inline constexpr int kFormatListCount = 25;
inline constexpr int kCustomFiltersList = 25;
inline constexpr int kBlockedFiltersList = 26;

enum class CodecTab { Splitters, Video, Audio, Filters };

struct CodecListDef {
  const char *choice;   // the family member of the choice ("Splitters.MPEG"); nullptr for 25, 26
  const char *box;      // objectName of the choice box or list box
  const char *caption;  // the label beside the box (fixed text)
  const char *format;   // the format text of the custom codec window
  CodecTab tab;
};
extern const std::array<CodecListDef, kCodecListCount> kCodecLists;
// The list named by a format text of the custom codec window; -1 when none.
int CodecListIndex(const QString &formatText);

inline const QString &BuiltInName() {
  static const QString name = QStringLiteral("N/A");
  return name;
}

// The record a candidate element describes (missing attributes read as empty, flags as false).
TCodecPr ReadCodecPr(const pugi::xml_node &element);

// List `index` as the settings hold it. `selected` gets "SelectedIndex" (0 when missing or not
// a number; lists 25 and 26 give -1). False, with an empty list, when the element is missing.
bool LoadCodecList(const CXMLPrefs *prefs, int index, CodecList *list, int *selected);
// Writes list `index` (with `selected` for lists 0..24) when the document holds something else;
// creates a missing item inside its group (nothing when the group is missing too). True when
// the document changed.
bool WriteCodecList(CXMLPrefs *prefs, int index, const CodecList &list, int selected);

}  // namespace qx::options
