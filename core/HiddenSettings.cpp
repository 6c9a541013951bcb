/*
 * Keeps a grid of rows that pairs each key's text from a file with the live setting in the store.
 * fill() builds the rows from the current file or the built-in table, readLive() adds the store's
 * side, and filter() marks what is shown. Edits go to the store through writeLive(), or stay in
 * the rows until gridIntoFile() lays them over a document that is then saved. The setters for the
 * filter text, the switches and the mode only store their value, so filter() or fill() must follow
 * for the rows to reflect it.
 */
#include "core/HiddenSettings.h"

#include "core/Setting.h"
#include "core/SettingsSchema.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace S = qx::settings;

// Outside any namespace: registers the compiled-in hidden-settings table with the resource system.
static void initHiddenResource() { Q_INIT_RESOURCE(hidden); }

namespace {

const QString kType = QStringLiteral("Type");
const QString kValue = QStringLiteral("Value");
const QString kComment = QStringLiteral("Comment");
const QString kUserFilter = QStringLiteral("UserFilter");
const QString kBool = QStringLiteral("WRITEBOOL");
const QString kInteger = QStringLiteral("WRITEINTEGER");
const QString kInt64 = QStringLiteral("WRITEINT");

bool isBookmarksKey(const QString &key) {
  return key.compare(S::Playlist_ShowBookmarks.key(), Qt::CaseInsensitive) == 0;
}

}  // namespace

HiddenIni HiddenSettings::BuiltinTable() {
  initHiddenResource();
  QFile f(QStringLiteral(":/hidden/HiddenSettings.ini"));
  return f.open(QIODevice::ReadOnly) ? HiddenIni::FromBytes(f.readAll()) : HiddenIni();
}

// Looks at the name alone, without the folder. Neither load() nor saveAs() calls it, so the check
// is up to the caller.
bool HiddenSettings::IsForbiddenFile(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  return name.compare(QStringLiteral("Favorite.ini"), Qt::CaseInsensitive) == 0 ||
         name.compare(QStringLiteral("History.ini"), Qt::CaseInsensitive) == 0;
}

// "WRITEINT" is read as 64-bit and every other type as 32-bit: "3000000000" converts for
// "WRITEINT" but fails for "WRITEINTEGER", whose limit is 2147483647. A null `value` makes this a
// pure check, and on failure `*value` is left untouched.
bool HiddenSettings::ConvertValue(const QString &type, const QString &text, qint64 *value) {
  bool ok = false;
  const QString t = text.trimmed();
  const qint64 v = type.compare(kInt64, Qt::CaseInsensitive) == 0 ? t.toLongLong(&ok) : t.toInt(&ok);
  if (ok && value) *value = v;
  return ok;
}

HiddenSettings::HiddenSettings(CXMLPrefs *prefs) : prefs_(prefs) {}

void HiddenSettings::readLive(Row &row) const {
  const S::Row *r = S::FindRow(row.key);
  // The null test must come first, since Exists() is given the dereferenced row. An unknown key
  // and a known key absent from the store both count as missing.
  row.missing = !r || !S::Exists(prefs_, *r);
  row.player = row.missing ? QString() : S::ReadText(prefs_, *r);
}

// Relies on `missing` as the last readLive() left it. The type is compared with exact case, which
// works because HiddenIni::Type() upper-cases it. A text may convert and still be refused here
// when the type is none of the three known ones.
bool HiddenSettings::writeLive(const Row &row, const QString &text) const {
  const S::Row *r = S::FindRow(row.key);
  qint64 v = 0;
  if (!r || row.missing || !ConvertValue(row.type, text, &v)) return false;
  if (row.type == kBool)
    S::WriteBool(prefs_, *r, v == 1);
  else if (row.type == kInteger || row.type == kInt64)
    S::WriteInt64(prefs_, *r, v);
  else
    return false;
  // Passes on what the store reads back, after the write. An unset callback is skipped.
  if (isBookmarksKey(row.key) && onBookmarksChanged) onBookmarksChanged(S::ReadBool(prefs_, *r));
  return true;
}

void HiddenSettings::fill() {
  rows_.clear();
  // The marker text decides the source here, not tableMode_, so the two must be set to agree
  // before the call, as load() does.
  const bool marker = currentFile_ == TableMarker();
  if (marker || QFileInfo(currentFile_).isFile()) {
    HiddenIni ini;
    if (marker)
      ini = BuiltinTable();
    else
      ini.Load(currentFile_);
    for (const QString &key : ini.Sections()) {
      Row row;
      row.key = key;
      row.file = ini.Value(key, kValue);
      row.comment = ini.Value(key, kComment);
      row.type = ini.Type(key);
      row.category = ini.Category(key);
      readLive(row);
      // The table's own Value is dropped in favour of the live one, so in table mode only rows
      // with a missing key differ.
      if (marker) row.file = row.player;
      rows_.append(row);
    }
    // Callers address rows by their index in this order, so indexes taken before a fill() must not
    // be used after it.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row &a, const Row &b) { return a.key.toUtf8() < b.key.toUtf8(); });
  }
  unsaved_ = false;
  filter();
}

void HiddenSettings::filter() {
  // With all four switches on, the category test is left out altogether. A row of category 7 is
  // therefore shown then, and hidden as soon as one switch is off.
  const bool byCategory = !(switches_[0] && switches_[1] && switches_[2] && switches_[3]);
  const QString needle = filterText_.toUpper();
  visibleCount_ = 0;
  for (Row &row : rows_) {
    bool show = needle.isEmpty() || row.key.toUpper().contains(needle);
    if (show && byCategory)
      show = row.category >= 1 && row.category <= 4 && switches_[row.category - 1];
    if (show && onlyDifferent_ && !tableMode_) show = row.differs();
    row.visible = show;
    if (show) ++visibleCount_;
  }
}

HiddenSettings::Result HiddenSettings::setValue(int r, const QString &text) {
  if (r < 0 || r >= rows_.size()) return Result::Refused;
  Row &row = rows_[r];
  // File mode takes any text; whether it converts is checked only when fileToPlayer() copies it to
  // the store.
  if (!tableMode_) {
    row.file = text;
    unsaved_ = true;
    return Result::Done;
  }
  if (row.missing) return Result::Missing;
  if (!ConvertValue(row.type, text, nullptr)) return Result::NotNumber;
  if (!writeLive(row, text)) return Result::Refused;
  // The store may hold something other than the typed text: 5 in a "WRITEBOOL" row stores false.
  // Reading back keeps the row in step with the store.
  readLive(row);
  row.file = row.player;
  liveChanged_ = true;
  return Result::Done;
}

// Works in two passes, so that a bad value or index in any row stops the copy before the first
// write. Missing rows are skipped in both passes, so their text cannot block the others.
HiddenSettings::Result HiddenSettings::fileToPlayer(const QVector<int> &rowsToCopy) {
  QVector<int> which = rowsToCopy;
  if (which.isEmpty())
    for (int i = 0; i < rows_.size(); ++i) which << i;
  for (int i : which) {
    if (i < 0 || i >= rows_.size()) return Result::Refused;
    const Row &row = rows_[i];
    if (!row.missing && !ConvertValue(row.type, row.file, nullptr)) return Result::NotNumber;
  }
  bool any = false;
  for (int i : which) {
    Row &row = rows_[i];
    if (row.missing) continue;
    if (writeLive(row, row.file)) {
      readLive(row);
      any = true;
    }
  }
  if (any) liveChanged_ = true;
  filter();
  // `which` is empty here only when the grid has no rows, and that counts as done. Missing means
  // that rows were given but none was written.
  return any || which.isEmpty() ? Result::Done : Result::Missing;
}

void HiddenSettings::playerToFile(const QVector<int> &rowsToCopy) {
  if (rowsToCopy.isEmpty())
    for (Row &row : rows_)
      if (!row.missing) row.file = row.player;
  // Does nothing for an empty list, which the loop above has handled. Indexes out of range are
  // skipped here, whereas fileToPlayer() refuses them.
  for (int i : rowsToCopy)
    if (i >= 0 && i < rows_.size() && !rows_[i].missing) rows_[i].file = rows_[i].player;
  unsaved_ = true;
  filter();
}

// Works on its own copy of `ini` and sets only the lines named here, so other lines and sections
// pass through unchanged.
HiddenIni HiddenSettings::gridIntoFile(HiddenIni ini, bool full) const {
  for (const Row &row : rows_) {
    if (full) ini.SetValue(row.key, kType, row.type);
    ini.SetValue(row.key, kValue, row.file);
    if (full) ini.SetValue(row.key, kComment, row.comment);
    ini.SetValue(row.key, kUserFilter, QString::number(row.category));
  }
  return ini;
}

bool HiddenSettings::save(QString *error) {
  if (tableMode_) return false;
  HiddenIni ini;
  // The file is read again so that its Type and Comment lines, and sections without a row, survive
  // the write.
  ini.Load(currentFile_);
  if (!gridIntoFile(ini, false).Save(currentFile_, error)) return false;
  unsaved_ = false;
  return true;
}

// An existing file at `path` is merged into; a missing one starts as an empty document. In table
// mode the rows hold live values, so this exports the live settings.
bool HiddenSettings::saveAs(const QString &path, QString *error) {
  HiddenIni ini;
  ini.Load(path);
  if (!gridIntoFile(ini, true).Save(path, error)) return false;
  currentFile_ = path;
  unsaved_ = false;
  return true;
}

void HiddenSettings::load(const QString &path) {
  // Adds switch 3 to those already on; the other switches keep their state.
  switches_[2] = true;
  currentFile_ = path;
  // Must be set before fill(), because filter() reads it to decide whether "only different"
  // applies.
  tableMode_ = path == TableMarker();
  fill();
}

bool HiddenSettings::deleteRows(const QVector<int> &rowsToErase) {
  if (tableMode_ || !QFileInfo(currentFile_).isFile() || rowsToErase.isEmpty()) return false;
  HiddenIni ini;
  ini.Load(currentFile_);
  for (int i : rowsToErase)
    if (i >= 0 && i < rows_.size()) ini.EraseSection(rows_[i].key);
  if (!ini.Save(currentFile_)) return false;
  // Reading the file again drops the erased rows and renumbers the rest.
  fill();
  return true;
}

// Looks at all rows, also those the filter hides. Keys the live settings lack count as different
// and so stay in the file.
bool HiddenSettings::deleteEqualRows() {
  QVector<int> equal;
  for (int i = 0; i < rows_.size(); ++i)
    if (!rows_[i].differs()) equal << i;
  if (equal.isEmpty()) return false;
  return deleteRows(equal);
}

void HiddenSettings::setRowsCategory(const QVector<int> &rowsToMark, int category) {
  for (int i : rowsToMark)
    if (i >= 0 && i < rows_.size()) rows_[i].category = category;
  unsaved_ = true;
  filter();
}

bool HiddenSettings::update(const QString &source, const UpdateWhat &what, QString *error) {
  if (tableMode_ || !QFileInfo(currentFile_).isFile()) return false;
  // Absolute paths are compared so that a relative spelling of the current file is recognised too.
  if (!source.isEmpty() && QFileInfo(source).absoluteFilePath() == QFileInfo(currentFile_).absoluteFilePath()) {
    if (error) *error = QStringLiteral("same file");
    return false;
  }
  HiddenIni src;
  if (source.isEmpty())
    src = BuiltinTable();
  else if (!src.Load(source)) {
    if (error) *error = QStringLiteral("cannot read ") + source;
    return false;
  }
  HiddenIni ini;
  ini.Load(currentFile_);
  // The grid goes in first, so where an option is on, the source's text replaces what was typed in
  // the grid.
  ini = gridIntoFile(ini, false);
  unsaved_ = false;
  if (what.types || what.values || what.comments || what.categories) {
    for (const Row &row : rows_) {
      if (!src.HasSection(row.key)) continue;
      if (what.types) ini.SetValue(row.key, kType, src.Type(row.key));
      // Without the HasValue() test, a source section lacking the line would overwrite the file's
      // value with an empty text.
      if (what.values && src.HasValue(row.key, kValue)) ini.SetValue(row.key, kValue, src.Value(row.key, kValue));
      if (what.comments) ini.SetValue(row.key, kComment, src.Value(row.key, kComment));
      if (what.categories) ini.SetValue(row.key, kUserFilter, QString::number(src.Category(row.key)));
    }
  }
  if (what.newSections) {
    for (const QString &key : src.Sections()) {
      // Sections already in the file, in whatever letter case, are left to the options above.
      if (ini.HasSection(key)) continue;
      ini.SetValue(key, kType, src.Type(key));
      ini.SetValue(key, kValue, src.Value(key, kValue));
      ini.SetValue(key, kComment, src.Value(key, kComment));
      ini.SetValue(key, kUserFilter, QString::number(src.Category(key)));
    }
  }
  if (!ini.Save(currentFile_, error)) return false;
  fill();
  return true;
}
