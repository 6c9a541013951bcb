// The playlist's side of the foreign formats: reading M3U, PLS, LST, ASX and CUE files into
// entries (inside the bounded nested reading of playlist files) and writing M3U and PLS.
#include "playlist/PlayList.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "playlist/ForeignLists.h"

#include <QFile>
#include <QFileInfo>

namespace S = qx::settings;
namespace pl = qx::playlist;

namespace {

// The readers by extension (upper case, with its full stop).
struct ListFormat {
  const char *ext;
  bool (TPlayList::*read)(const QString &);
};

QString upperExt(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

}  // namespace

TPlayList::ListRead TPlayList::readList(const QString &fileName, bool (TPlayList::*reader)(const QString &)) {
  const QFileInfo info(fileName);
  QString id = info.canonicalFilePath();
  if (id.isEmpty()) id = info.absoluteFilePath();
  if (listStack_.contains(id)) {
    host_.Log(QStringLiteral(" Playlist cycle skipped: ") + fileName);
    return ListRead::Skipped;
  }
  if (listsRead_.contains(id)) {
    host_.Log(QStringLiteral(" Playlist already read, skipped: ") + fileName);
    return ListRead::Skipped;
  }
  if (listStack_.size() >= kMaxNestedLists) {
    host_.Log(QStringLiteral(" Playlists nested too deep, skipped: ") + fileName);
    return ListRead::Skipped;
  }
  listStack_ << id;
  listsRead_.insert(id);
  const bool ok = (this->*reader)(fileName);
  listStack_.removeLast();
  if (listStack_.isEmpty()) listsRead_.clear();
  reportTypeCheckSkips(fileName);
  return ok ? ListRead::Read : ListRead::Failed;
}

void TPlayList::reportTypeCheckSkips(const QString &from) {
  if (typeCheckSkips_ <= 0 || !listStack_.isEmpty()) return;
  host_.Log(QStringLiteral(" %1 entries of unsupported type skipped").arg(typeCheckSkips_) +
            (from.isEmpty() ? QString() : QStringLiteral(": ") + from));
  host_.ShowOSD(host_.Translate(QStringLiteral("Playlist.TypeCheckSkipped")).arg(typeCheckSkips_));
  typeCheckSkips_ = 0;
}

TPlayList::ListRead TPlayList::readListByExtension(const QString &path) {
  static const ListFormat formats[] = {
      {".QXP", &TPlayList::readQxpFile}, {".M3U", &TPlayList::readM3UFile}, {".PLS", &TPlayList::readPLSFile},
      {".LST", &TPlayList::readLSTFile}, {".ASX", &TPlayList::readASXFile}, {".CUE", &TPlayList::readCUEFile},
  };
  const QString ext = upperExt(path);
  for (const ListFormat &f : formats)
    if (ext == QLatin1String(f.ext)) return readList(path, f.read);
  host_.Log(QStringLiteral(" No playlist reader for this file, nothing read: ") + path);
  return ListRead::Failed;
}

bool TPlayList::AddFromM3U(const QString &fileName) { return readList(fileName, &TPlayList::readM3UFile) != ListRead::Failed; }
bool TPlayList::AddFromPLS(const QString &fileName) { return readList(fileName, &TPlayList::readPLSFile) != ListRead::Failed; }
bool TPlayList::AddFromLST(const QString &fileName) { return readList(fileName, &TPlayList::readLSTFile) != ListRead::Failed; }
bool TPlayList::AddFromASX(const QString &fileName) { return readList(fileName, &TPlayList::readASXFile) != ListRead::Failed; }
bool TPlayList::AddFromCUE(const QString &fileName) { return readList(fileName, &TPlayList::readCUEFile) != ListRead::Failed; }

// The bytes of a list file; false (logged) when it is no file, cannot be read or is too large.
bool TPlayList::readListBytes(const QString &fileName, QByteArray &bytes) {
  const QFileInfo info(fileName);
  if (!info.isFile()) {
    host_.Log(QStringLiteral(" File not exists"));
    return false;
  }
  if (info.size() > pl::kMaxListFileBytes) {
    host_.Log(QStringLiteral(" Playlist file too large (%1 bytes), not read").arg(info.size()));
    return false;
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    host_.Log(QStringLiteral(" I/O error: ") + file.errorString());
    return false;
  }
  // No further than the size looked at (within the limit), should the file grow meanwhile.
  bytes = file.read(info.size());
  return true;
}

void TPlayList::logProblems(const QString &fileName, const QStringList &problems) {
  // A list of junk may have a problem per line: the first few are enough to see why.
  const int shown = std::min<int>(int(problems.size()), 20);
  for (int i = 0; i < shown; ++i) host_.Log(QStringLiteral(" ") + problems.at(i));
  if (problems.size() > shown)
    host_.Log(QStringLiteral(" ... %1 more problem(s) in %2").arg(problems.size() - shown).arg(fileName));
}

bool TPlayList::addListItems(const QString &fileName, const QString &format,
                             pl::ListRead (*parse)(const QByteArray &, const QString &)) {
  host_.Log(QStringLiteral("+TPlayList.AddFrom%1(%2)").arg(format, fileName));
  QByteArray bytes;
  if (!readListBytes(fileName, bytes)) {
    host_.Log(QStringLiteral("-TPlayList.AddFrom") + format);
    return false;
  }
  const pl::ListRead read = parse(bytes, QFileInfo(fileName).absolutePath());
  logProblems(fileName, read.problems);
  BeginUpdate();
  int added = 0;
  for (const pl::ListItem &item : read.items) {
    if (!AddEntry(item.path, QString(), true, false)) continue;
    ++added;
    if (!item.title.isEmpty()) Entries.Last()->Title = item.title;
    if (item.duration > 0) Entries.Last()->Duration = item.duration;
  }
  EndUpdate();
  host_.Log(QStringLiteral(" %1 of %2 item(s) added").arg(added).arg(read.items.size()));
  host_.Log(QStringLiteral("-TPlayList.AddFrom") + format);
  return true;
}

bool TPlayList::readM3UFile(const QString &f) { return addListItems(f, QStringLiteral("M3U"), &pl::ReadM3U); }
bool TPlayList::readPLSFile(const QString &f) { return addListItems(f, QStringLiteral("PLS"), &pl::ReadPLS); }
bool TPlayList::readLSTFile(const QString &f) { return addListItems(f, QStringLiteral("LST"), &pl::ReadLST); }
bool TPlayList::readASXFile(const QString &f) { return addListItems(f, QStringLiteral("ASX"), &pl::ReadASX); }

bool TPlayList::readCUEFile(const QString &fileName) {
  host_.Log(QStringLiteral("+TPlayList.AddFromCUE(%1)").arg(fileName));
  QByteArray bytes;
  if (!readListBytes(fileName, bytes)) {
    host_.Log(QStringLiteral("-TPlayList.AddFromCUE(%1)").arg(fileName));
    return false;
  }
  const pl::CueSheet sheet = pl::ReadCUE(bytes, QFileInfo(fileName).absolutePath());
  logProblems(fileName, sheet.problems);
  const QString separator = S::Playlist_Separator.get(host_.Prefs());
  const int before = Count();
  BeginUpdate();
  for (const pl::CueFile &file : sheet.files) {
    if (!QFileInfo(file.path).isFile()) {
      host_.Log(QStringLiteral(" Unable to found music file: \"%1\"").arg(file.name));
      continue;
    }
    // A file already listed gets no second entry and no bookmarks.
    if (!AddEntry(file.path, QString(), true, false)) continue;
    TPlayEntry *entry = Entries.Last();
    for (const pl::CueTrack &track : file.tracks) {
      QString title = track.title;
      const QString &performer = track.performer.isEmpty() ? sheet.performer : track.performer;
      if (!performer.isEmpty()) title = performer + separator + title;
      entry->AddBookmark(pl::CueBookmarkName(track.time, title), track.time);
    }
  }
  EndUpdate();
  // The first new entry plays from its first track, unless the add is one whose caller plays
  // what it added (the command line and the hand-off from a second start).
  if (Count() > before && !job_) PlayIndex(before, 0, true);
  host_.Log(QStringLiteral("-TPlayList.AddFromCUE"));
  return true;
}

std::vector<pl::ListWriteEntry> TPlayList::writeEntries() const {
  std::vector<pl::ListWriteEntry> out;
  out.reserve(size_t(Count()));
  for (int i = 0; i < Count(); ++i) {
    const TPlayEntry *e = Entries.At(i);
    out.push_back(pl::ListWriteEntry{e->FullPath, e->Name, e->Title, e->Duration});
  }
  return out;
}

bool TPlayList::saveForeign(const QString &fileName, const QString &format, QString *errorOut) {
  host_.Log(QStringLiteral("+TPlayList.SaveTo%1(%2)").arg(format, fileName));
  QStringList skipped;
  const QString dir = QFileInfo(fileName).absolutePath();
  const QByteArray bytes = format == QLatin1String("PLS") ? pl::WritePLS(writeEntries(), dir, &skipped)
                                                          : pl::WriteM3U(writeEntries(), dir, &skipped);
  for (const QString &path : skipped) host_.Log(QStringLiteral(" Not written (an address with a line break): ") + path);
  QString error;
  const bool ok = qx::platform::writeFileAtomically(fileName, bytes, &error);
  if (!ok) host_.Log(QStringLiteral(" Unable to write the playlist: ") + error);
  if (!ok && errorOut) *errorOut = error;
  host_.Log(QStringLiteral("-TPlayList.SaveTo") + format);
  return ok;
}

bool TPlayList::SaveToM3U(const QString &fileName, QString *error) { return saveForeign(fileName, QStringLiteral("M3U"), error); }
bool TPlayList::SaveToPLS(const QString &fileName, QString *error) { return saveForeign(fileName, QStringLiteral("PLS"), error); }
