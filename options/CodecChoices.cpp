/*
 * Reads and writes the codec lists kept as XML elements in the settings document. A list's index
 * in kCodecLists leads through elementPath to its element, whose children become TCodecPr records
 * and back. Format lists also carry the selected row in a SelectedIndex attribute; the custom and
 * blocked filter lists do not. Before writing, holds compares the element with the wanted result,
 * so an unchanged list leaves the document untouched.
 */
#include "options/CodecChoices.h"

#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <pugixml.hpp>

namespace S = qx::settings;

namespace qx::options {

// The position in this table is the list index used throughout, so the order must agree with the
// index constants. The last two entries have no choice name; elementPath has to catch them by
// index before it uses that field.
const std::array<CodecListDef, kCodecListCount> kCodecLists = {{
    {"Splitters.MPEG", "cbMPEG", "MPEG:", "MPEG", CodecTab::Splitters},
    {"Splitters.MP4MOV", "cbMP4MOV", "MP4, MOV:", "MP4, MOV", CodecTab::Splitters},
    {"Splitters.OGGOGM", "cbOGGOGM", "OGG, OGM:", "OGG, OGM", CodecTab::Splitters},
    {"Splitters.RealMedia", "cbRealMedia", "Real Media:", "Real Media", CodecTab::Splitters},
    {"Splitters.MKV", "cbMKV", "MKV:", "MKV", CodecTab::Splitters},
    {"Splitters.FLV", "cbFLV", "FLV:", "FLV", CodecTab::Splitters},
    {"Splitters.AVI", "cbAvi", "AVI:", "AVI", CodecTab::Splitters},
    {"Splitters.WM", "cbWindowsMedia", "Windows Media:", "Windows Media", CodecTab::Splitters},
    {"Video.XVID", "cbXvid", "Xvid:", "Xvid", CodecTab::Video},
    {"Video.DIVX", "cbDivX", "DivX:", "DivX", CodecTab::Video},
    {"Video.MPEG12", "cbMPEG12", "MPEG-1/2:", "MPEG-1, MPEG-2", CodecTab::Video},
    {"Video.AVC", "cbAVC", "AVC:", "AVC", CodecTab::Video},
    {"Video.VC1", "cbVC1", "VC1:", "VC1", CodecTab::Video},
    {"Video.VP", "cbVP", "VP:", "VP", CodecTab::Video},
    {"Video.Theora", "cbTheora", "Theora:", "Theora", CodecTab::Video},
    {"Video.RealVideo", "cbRealVideo", "RealVideo:", "Real Video", CodecTab::Video},
    {"Audio.MP", "cbMPEGA", "MP3:", "MP3", CodecTab::Audio},
    {"Audio.AC3", "cbAC3", "AC3:", "AC3", CodecTab::Audio},
    {"Audio.DTS", "cbDTS", "DTS:", "DTS", CodecTab::Audio},
    {"Audio.AAC", "cbAAC", "AAC:", "AAC", CodecTab::Audio},
    {"Audio.Vorbis", "cbVorbis", "Vorbis:", "Vorbis", CodecTab::Audio},
    {"Audio.FLAC", "cbFLAC", "FLAC:", "FLAC", CodecTab::Audio},
    {"Audio.RealAudio", "cbRealAudio", "Real Audio:", "Real Audio", CodecTab::Audio},
    {"Audio.PCM", "cbPCM", "PCM:", "PCM", CodecTab::Audio},
    {"DVD.Navigator", "cbDVDNav", "DVD Navigator:", "DVD Navigator", CodecTab::Splitters},
    {nullptr, "lbCustomFilters", "", "Custom Filters", CodecTab::Filters},
    {nullptr, "lbBlockedFilters", "", "Blocked Filters", CodecTab::Filters},
}};

// The text must equal the format column exactly, including letter case: "MP4, MOV" is found, "MP4,
// MOV:" gives -1.
int CodecListIndex(const QString &formatText) {
  for (int i = 0; i < kCodecListCount; ++i)
    if (formatText == QLatin1String(kCodecLists[i].format)) return i;
  return -1;
}

namespace {

// The order matters: valueOf numbers its cases by it, WriteCodecList appends in it, and holds
// expects to find it.
const char *const kAttributes[] = {"Name", "Path", "Clsid", "IsInternal", "IsCustom"};

// The dotted element path of list `index` below the root ("Codecs.Splitters.MPEG").
QString elementPath(int index) {
  if (index == kCustomFiltersList) return S::Codecs_Custom_List.pathText();
  if (index == kBlockedFiltersList) return S::Codecs_Blocked_List.pathText();
  const S::Setting<int> selected = S::Codecs_Choice.find(QLatin1String(kCodecLists[index].choice));
  // An unknown choice gives an empty path, which makes both loading and writing return false.
  return selected.bound() ? S::ElementOf(*selected.row()) : QString();
}

// A missing attribute and an empty one both read as empty text, so a record with gaps can still be
// loaded.
QString attributeText(const pugi::xml_node &e, const char *name) {
  const pugi::xml_attribute a = CXMLPrefs::FindAttribute(e, QString::fromLatin1(name));
  return a ? QString::fromUtf8(a.value()) : QString();
}

// Only the first character decides: "1", "true" and "Yes" are true; "0", empty text and " 1" with
// a leading blank are false.
bool flagText(const QString &text) {
  if (text.isEmpty()) return false;
  const QChar c = text.at(0).toUpper();
  return c == QLatin1Char('1') || c == QLatin1Char('T') || c == QLatin1Char('Y');
}

QString valueOf(const TCodecPr &r, int attribute) {
  switch (attribute) {
    case 0: return r.Name;
    case 1: return r.Path;
    case 2: return r.Clsid;
    case 3: return r.IsInternal ? QStringLiteral("1") : QStringLiteral("0");
    default: return r.IsCustom ? QStringLiteral("1") : QStringLiteral("0");
  }
}

// Whether `e` already holds exactly the children (and selection) that writing would make.
bool holds(const pugi::xml_node &e, const CodecList &list, const QString *selected) {
  // A null pointer means that this list has no selection to compare. Otherwise the text itself is
  // compared, so "02" does not equal "2".
  if (selected) {
    const pugi::xml_attribute a = CXMLPrefs::FindAttribute(e, QStringLiteral("SelectedIndex"));
    if (!a || QString::fromUtf8(a.value()) != *selected) return false;
  }
  int i = 0;
  for (pugi::xml_node child = e.first_child(); child; child = child.next_sibling()) {
    // A comment or stray text between the filters also counts as a difference and leads to a
    // rewrite.
    if (child.type() != pugi::node_element) return false;
    if (i >= list.size() || qstrcmp(child.name(), "Filter") != 0) return false;
    int k = 0;
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute(), ++k) {
      // The attributes must have these names in this order. An IsInternal of "True" loads as true
      // but differs from the "1" that would be written, so such an element is written afresh.
      if (k >= 5 || qstrcmp(a.name(), kAttributes[k]) != 0) return false;
      if (QString::fromUtf8(a.value()) != valueOf(list[i], k)) return false;
    }
    // Fewer than five attributes; a sixth has already failed in the loop.
    if (k != 5) return false;
    ++i;
  }
  // Catches an element with fewer filters than the list.
  return i == list.size();
}

}  // namespace

TCodecPr ReadCodecPr(const pugi::xml_node &element) {
  TCodecPr r;
  r.IsInternal = flagText(attributeText(element, "IsInternal"));
  r.IsCustom = flagText(attributeText(element, "IsCustom"));
  r.Clsid = attributeText(element, "Clsid");
  r.Name = attributeText(element, "Name");
  r.Path = attributeText(element, "Path");
  return r;
}

bool LoadCodecList(const CXMLPrefs *prefs, int index, CodecList *list, int *selected) {
  // Both results are set before any check, so after a failed load the caller still has an empty
  // list and a defined selection.
  list->clear();
  *selected = index < kFormatListCount ? 0 : -1;
  if (!prefs || index < 0 || index >= kCodecListCount) return false;
  const QString path = elementPath(index);
  return prefs->WithDocument([&](pugi::xml_node root) {
    if (!root || path.isEmpty()) return false;
    const pugi::xml_node e = CXMLPrefs::FindElement(root, path);
    // A missing element returns false, while one that is present but has no filters returns true
    // with an empty list.
    if (!e) return false;
    if (index < kFormatListCount) {
      bool ok = false;
      // A missing or non-numeric value becomes 0. The number is not compared with the list's
      // length: "5" beside three filters comes back as 5, so the caller must check the range.
      const int n = attributeText(e, "SelectedIndex").trimmed().toInt(&ok);
      *selected = ok ? n : 0;
    }
    // Child elements are taken whatever their name, which is looser than holds, where they must be
    // called "Filter".
    for (pugi::xml_node child = e.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) list->append(ReadCodecPr(child));
    return true;
  });
}

bool WriteCodecList(CXMLPrefs *prefs, int index, const CodecList &list, int selected) {
  if (!prefs || index < 0 || index >= kCodecListCount) return false;
  const QString path = elementPath(index);
  // Splits the path into parent and element name: "Codecs.Splitters.MPEG" gives "Codecs.Splitters"
  // and "MPEG". An empty path has no dot, gives -1 and ends the call.
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return false;
  const QString selectedText = QString::number(selected);
  const QString *wantSelected = index < kFormatListCount ? &selectedText : nullptr;
  return prefs->WithDocument([&](pugi::xml_node root) {
    if (!root) return false;
    pugi::xml_node e = CXMLPrefs::FindElement(root, path);
    // False here means that nothing needed writing; the same value reports a missing root or
    // group, so it does not tell the two apart.
    if (e && holds(e, list, wantSelected)) return false;
    if (!e) {
      // Only the last element of the path is created. If its parent is missing, nothing is
      // written.
      pugi::xml_node group = CXMLPrefs::FindElement(root, path.left(dot));
      if (!group) return false;
      e = group.append_child(path.mid(dot + 1).toUtf8().constData());
    }
    while (pugi::xml_node child = e.first_child()) e.remove_child(child);
    // The old children are gone by now, comments included, but the element's own attributes
    // remain.
    for (const TCodecPr &r : list) {
      pugi::xml_node f = e.append_child("Filter");
      for (int k = 0; k < 5; ++k) f.append_attribute(kAttributes[k]).set_value(valueOf(r, k).toUtf8().constData());
    }
    if (wantSelected) {
      // An existing SelectedIndex is overwritten, because appending without looking would leave
      // two of them.
      pugi::xml_attribute a = CXMLPrefs::FindAttribute(e, QStringLiteral("SelectedIndex"));
      if (!a) a = e.append_attribute("SelectedIndex");
      a.set_value(selectedText.toUtf8().constData());
    }
    return true;
  });
}

}  // namespace qx::options
