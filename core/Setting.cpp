/*
 * Joins the schema's rows to the settings store: each call turns a row's UTF-8 key into a QString
 * and hands it to CXMLPrefs. Setting<T> arrives here through detail::Access, so the checks for a
 * null store sit in these functions. Defaults need no store, as they are parsed from the row's own
 * text.
 */
#include "core/Setting.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

namespace qx::settings {

QString KeyOf(const Row &row) { return QString::fromUtf8(row.key); }

QString ElementOf(const Row &row) {
  const QString key = KeyOf(row);
  // A key without a dot comes back whole: lastIndexOf() gives -1, and left() returns the full
  // string for a negative count.
  return key.left(key.lastIndexOf(QLatin1Char('.')));
}

const Row *FindRow(QStringView key) {
  // A linear scan that converts every key it passes; the first match wins.
  for (const Row &row : AllRows())
    if (key.compare(QString::fromUtf8(row.key), Qt::CaseInsensitive) == 0) return &row;
  return nullptr;
}

std::span<const Row> AllRows() { return std::span<const Row>(kRows, kRowCount); }

bool Exists(const CXMLPrefs *prefs, const Row &row) { return prefs && prefs->KeyExists(KeyOf(row)); }

QString ReadText(const CXMLPrefs *prefs, const Row &row) {
  return prefs ? prefs->GetString(KeyOf(row)) : QString();
}
bool ReadBool(const CXMLPrefs *prefs, const Row &row) { return prefs && prefs->GetBool(KeyOf(row)); }
int ReadInt(const CXMLPrefs *prefs, const Row &row) { return prefs ? prefs->GetInteger(KeyOf(row)) : 0; }
qint64 ReadInt64(const CXMLPrefs *prefs, const Row &row) { return prefs ? prefs->GetInt64(KeyOf(row)) : 0; }
double ReadReal(const CXMLPrefs *prefs, const Row &row) { return prefs ? prefs->GetFloat(KeyOf(row)) : 0.0; }

void WriteText(CXMLPrefs *prefs, const Row &row, const QString &text, bool saveNow) {
  if (prefs) prefs->StoreString(KeyOf(row), text, saveNow);
}
void WriteBool(CXMLPrefs *prefs, const Row &row, bool value, bool saveNow) {
  if (prefs) prefs->StoreBool(KeyOf(row), value, saveNow);
}
// Also serves Setting<int>, whose value widens to qint64 without loss.
void WriteInt64(CXMLPrefs *prefs, const Row &row, qint64 value, bool saveNow) {
  if (prefs) prefs->StoreInt64(KeyOf(row), value, saveNow);
}
void WriteReal(CXMLPrefs *prefs, const Row &row, double value, bool saveNow) {
  // Stored as text with six significant digits and a dot in any locale: 0.12345678 becomes
  // "0.123457".
  if (prefs) prefs->StoreString(KeyOf(row), QString::number(value), saveNow);
}

bool DefaultBool(const Row &row) { return CXMLPrefs::ParseBool(DefaultText(row)); }
qint64 DefaultInt64(const Row &row) {
  // The row's type, not the caller's, picks the parser; Setting<int>::def() then narrows the
  // result to int.
  return row.type == Type::Int ? CXMLPrefs::ParseInteger(DefaultText(row), nullptr)
                               : CXMLPrefs::ParseInt64(DefaultText(row), nullptr);
}
double DefaultReal(const Row &row) { return CXMLPrefs::ParseFloat(DefaultText(row)); }
QString DefaultText(const Row &row) { return QString::fromUtf8(row.def); }

pugi::xml_node FindList(pugi::xml_node root, const Element &list) {
  return CXMLPrefs::FindElement(root, list.pathText());
}

bool IsListItem(const pugi::xml_node &node, const Element &list) {
  // Comments and text between the rows are nodes too; the type test leaves them out.
  return node.type() == pugi::node_element &&
         QString::fromUtf8(node.name()).compare(QLatin1String(list.item), Qt::CaseInsensitive) == 0;
}

}  // namespace qx::settings
