// Adding media to the playlist: lists of paths, folder trees, one file with its series, one
// entry after its checks; the classification of files by the settings' file-type table.
#include "playlist/PlayList.h"

#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"
#include "playlist/NameMatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QStringMatcher>
#include <QTimer>

#include <algorithm>
#include <iterator>

#include <optional>
#include <utility>
namespace S = qx::settings;

namespace {

const QStringList kSubtitleExt = {"srt", "ssa", "ass", "smi", "sub", "idx", "usf", "ssf", "psb"};
const QStringList kAudioExt = {"mp3", "flac", "wav", "ac3", "dts", "aac", "wv", "ape", "ogg"};
const QStringList kPlaylistExt = {".QXP", ".M3U", ".PLS", ".LST", ".ASX", ".CUE"};

// The part after the last "/" (QFileInfo::fileName without its allocations).
QStringView fileNameOf(QStringView path) { return path.sliced(path.lastIndexOf(u'/') + 1); }

// The extension with its full stop, as written in the path; empty when the name has no ".".
QStringView dotExtOf(QStringView path) {
  const QStringView name = fileNameOf(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QStringView() : name.sliced(dot);
}

QString lowerExt(const QString &path) {
  const QStringView ext = dotExtOf(path);
  return ext.isEmpty() ? QString() : ext.sliced(1).toString().toLower();
}

// lowerExt for the lookups made for every added file: a short ASCII extension (almost all) is
// lowered into the object's own buffer, without an allocation. Not copyable: the text refers to
// the buffer.
class LowerExt {
 public:
  explicit LowerExt(const QString &path) {
    const QStringView ext = dotExtOf(path);
    if (ext.isEmpty()) return;
    const QStringView bare = ext.sliced(1);
    const bool ascii = std::all_of(bare.begin(), bare.end(), [](QChar c) { return c.unicode() < 128; });
    if (!ascii || bare.size() > qsizetype(std::size(buffer_))) {
      text_ = bare.toString().toLower();
      return;
    }
    for (qsizetype i = 0; i < bare.size(); ++i) {
      const char16_t c = bare[i].unicode();
      buffer_[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    text_ = QString::fromRawData(reinterpret_cast<const QChar *>(buffer_), bare.size());
  }
  LowerExt(const LowerExt &) = delete;
  LowerExt &operator=(const LowerExt &) = delete;
  const QString &text() const { return text_; }

 private:
  char16_t buffer_[16];
  QString text_;
};

QString dotExt(const QString &path) { return dotExtOf(path).toString(); }

bool isAddress(const QString &path) {
  static const QStringMatcher scheme(u"://");
  return scheme.indexIn(path) >= 0;
}

// Blu-ray's movie object file is never an entry (its index.bdmv is).
bool isMovieObject(const QString &path) {
  static const QStringMatcher name(u"MovieObject.bdmv", Qt::CaseInsensitive);
  return name.indexIn(path) >= 0;
}

bool isAllMask(const QString &token) { return token == QLatin1String("*.*") || token == QLatin1String("*"); }

// True when one entry of the mask ("*.mkv;*.avi", also separated by ',' or blanks) names the
// file's extension as a whole, letter case aside; "*" and "*.*" match every file.
bool extInMask(const QString &path, const QString &mask) {
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  const QString ext = dotExt(path);
  for (const QString &token : mask.split(separators, Qt::SkipEmptyParts)) {
    if (isAllMask(token)) return true;
    const QString named = token.startsWith(u'*') ? token.mid(1) : token;
    if (!ext.isEmpty() && named.compare(ext, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The open dialog's own pairs of masks and names that follow the file-type table's video and
// audio masks and the list masks, with the kind of file the masks of each name. An extension the
// table does not list takes its kind from here: every type the dialog offers is one the
// playlist accepts.
struct OfferedTypes {
  const char *masks;
  const char *name;
  TFileKind kind;
};
const char kListMasks[] = "*.asx;*.cue;*.ifo;*.qxp;*.lst;*.m3u;*.pls;";
const OfferedTypes kOfferedTypes[] = {
    {"*.mkv;*.mp4;*.ogm;*.wmv;", "Matroska, MP4, OGM, WMV (.mkv, .mp4, .ogm, *.wmv)", fkVideo},
    {"*.avi;", "Audio-Video Interleaved (.avi)", fkVideo},
    {"*.mp4;*.mpe;*.mpeg;*.mpg;*.m2ts;*.m2t;*.mts;*.m2p;*.m1v;*.m2v;*.m4v;*.mp2v;*.ts;*.tp;*.tpr;*.3gp;*3gp2;*.3g2;",
     "MPEG Video (.mp4, .mpeg, .mpg, .m2s, .ts, .mts, .m4v, ...)", fkVideo},
    {"*.wm;*.wmv;*.wmp;*.asf;", "Windows Media (.wm, .wmv, .asf)", fkVideo},
    {"*.flv;", "Flash Video (.flv)", fkVideo},
    {"*.vob;*.ifo;", "DVD Video (.vob, .ifo)", fkVideo},
    {"*.mov;*.qt;", "QuickTime Movie (.mov, .qt)", fkVideo},
    {"*.ogm;*.ogv;", "Ogg Media (.ogm. .ogv)", fkVideo},
    {"*.rv;*.rm;*.rmvb;*.ram;", "RealMedia (.rv, .rm, .rmvb, .ram)", fkVideo},
    {"*.webm;", "WebM Video File", fkVideo},
    {"*.mp3;*.mp2;*.mp1;", "MPEG Audio", fkAudio},
    {"*.ogg;*.oga;*.ogx;", "OGG Vorbis", fkAudio},
};

// The extensions (lower case, no full stop) a mask list names: "*.oga;*3gp2;" gives "oga", "3gp2".
QStringList maskExtensions(const char *masks) {
  QStringList out;
  for (QString token : QString::fromLatin1(masks).split(u';', Qt::SkipEmptyParts)) {
    if (token.startsWith(u'*')) token.remove(0, 1);
    if (token.startsWith(u'.')) token.remove(0, 1);
    if (!token.isEmpty()) out << token.toLower();
  }
  return out;
}

bool noMask(const QString &mask) {
  const QString m = mask.trimmed();
  return m.isEmpty() || isAllMask(m);
}

// The first existing video of the same name beside a subtitle file; none once a look does not
// answer (the folder's share stopped: its other names would not either).
QString findVideoForSubtitle(const QString &path) {
  const QFileInfo info(path);
  const QString base = info.dir().filePath(info.completeBaseName());
  for (const char *ext : {".avi", ".mkv", ".mp4", ".mpg", ".ogm", ".wmv"}) {
    const QString candidate = base + QLatin1String(ext);
    const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(candidate);
    if (look.answer == qx::platform::FileAnswer::NotAnswering) break;
    if (look.isFile) return candidate;
  }
  return QString();
}

}  // namespace

int TPlayList::FileKind(const QString &path, bool force) const {
  if (!force && !ExtPrecise) return fkUnclassified;
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs || !prefs->IsUsable()) return fkUnclassified;
  if (fileTypes_.isEmpty()) {
    // The first row of an extension decides; rows of other types are passed over.
    prefs->WithDocument([&](pugi::xml_node root) {
      for (pugi::xml_node row : S::FindList(root, S::FileTypes_List).children()) {
        if (!S::IsListItem(row, S::FileTypes_List)) continue;
        const QString id = QString::fromUtf8(CXMLPrefs::FindAttribute(row, "id").value()).toLower();
        const QString type = QString::fromUtf8(CXMLPrefs::FindAttribute(row, "type").value()).toUpper();
        int kind = -1;
        if (type == u'P') kind = id == QLatin1String("ifo") ? fkDiscIndex : fkPlaylist;
        else if (type == u'V') kind = fkVideo;
        else if (type == u'A') kind = fkAudio;
        if (kind >= 0 && !fileTypes_.contains(id)) fileTypes_.insert(id, kind);
      }
    });
    // What the table leaves out of what the open dialog offers.
    for (const QString &id : maskExtensions(kListMasks))
      if (!fileTypes_.contains(id)) fileTypes_.insert(id, id == QLatin1String("ifo") ? fkDiscIndex : fkPlaylist);
    for (const OfferedTypes &o : kOfferedTypes)
      for (const QString &id : maskExtensions(o.masks))
        if (!fileTypes_.contains(id)) fileTypes_.insert(id, o.kind);
    if (fileTypes_.isEmpty()) fileTypes_.insert(QString(), fkUnrecognised);  // table read once
  }
  const LowerExt ext(path);
  const int kind = fileTypes_.value(ext.text(), fkUnrecognised);
  if (kind == fkUnrecognised && kSubtitleExt.contains(ext.text())) return fkSubtitle;
  return kind;
}

bool TPlayList::IsSubtitleFile(const QString &path) { return kSubtitleExt.contains(LowerExt(path).text()); }

bool TPlayList::IsAudioFile(const QString &path, bool force, bool dtsHdAsAudio, bool fixedList) const {
  if (!force && !ExtPrecise) return true;
  const QString ext = lowerExt(path);
  if (fixedList && kAudioExt.contains(ext)) return true;
  if (dtsHdAsAudio && (ext == QLatin1String("dtshd") || ext == QLatin1String("dtsma"))) return true;
  const int kind = FileKind(path, true);
  return kind == fkAudio;
}

bool TPlayList::IsVideoFile(const QString &path) const {
  if (!S::Playlist_ExtPrecise.get(host_.Prefs())) return true;
  return FileKind(path, true) == fkVideo;
}

QStringList TPlayList::fileTypeRows(const QString &type) const {
  QStringList masks;
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs) return masks;
  prefs->WithDocument([&](pugi::xml_node root) {
    for (pugi::xml_node row : S::FindList(root, S::FileTypes_List).children()) {
      if (QString::fromUtf8(CXMLPrefs::FindAttribute(row, "type").value()).compare(type, Qt::CaseInsensitive) == 0)
        masks << QStringLiteral("*.%1;").arg(QString::fromUtf8(CXMLPrefs::FindAttribute(row, "id").value()));
    }
  });
  return masks;
}

const QStringList &TPlayList::FilterTexts() {
  if (!filters_.isEmpty()) return filters_;
  host_.Log(QStringLiteral("+TPlaylist.FillSupportedExt"));
  const QString video = fileTypeRows(QStringLiteral("V")).join(QString());
  const QString audio = fileTypeRows(QStringLiteral("A")).join(QString());
  QStringList fixed = {QString::fromLatin1(kListMasks),
                       host_.Translate(QStringLiteral("Forms.OpenDialog.SupportedExtensions1")) +
                           QStringLiteral(" (.asx, .cue, .ifo, .qxp, .lst, .m3u, .pls)")};
  for (const OfferedTypes &o : kOfferedTypes) fixed << QString::fromLatin1(o.masks) << QString::fromLatin1(o.name);
  QString all = video + audio;
  for (int i = 0; i < fixed.size(); i += 2) all += fixed[i];
  filters_ = QStringList{QStringLiteral("*.*"), host_.Translate(QStringLiteral("Core.FileType.All")),
                         all.toLower(), host_.Translate(QStringLiteral("Forms.OpenDialog.SupportedExtensions0")),
                         video, host_.Translate(QStringLiteral("Forms.OpenDialog.SupportedExtensions2")),
                         audio, host_.Translate(QStringLiteral("Forms.OpenDialog.SupportedExtensions3"))} +
             fixed;
  host_.Log(QStringLiteral("-TPlaylist.FillSupportedExt"));
  return filters_;
}

void TPlayList::serviceEvents() {
  if (!noPump_ && lastPump_.elapsed() > 500) {
    host_.ProcessEvents();
    lastPump_.restart();
  }
}

// A playlist file the user added: one that cannot be read (or a format this player does not
// read) is said on the display instead of silently adding nothing. One skipped as a cycle or
// as nested too deep is only logged.
void TPlayList::readPlaylistFile(const QString &path) {
  if (readListByExtension(path) == ListRead::Failed)
    host_.ShowOSD(host_.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") +
                  TSystemHelper::MessageName(path));
}

QString TPlayList::addListItem(const QString &item, int itemCount, int dpl, const QString &mask, int &placed) {
  host_.Log(QStringLiteral(" Item: ") + item);
  // One look at the item, off the window's thread: a share that stopped answering holds that
  // look, not the window. An item that does not answer is said so and, when its name is of a
  // media file, taken as one (its open tells how it stands); anything else of it is left out.
  const qx::platform::TPathLook look = qx::platform::LookAtPath(item);
  if (!look.answered) {
    const QString said = host_.Translate(QStringLiteral("OSD.FileNotAnswering"))
                             .replace(QStringLiteral("%s"), TSystemHelper::MessageName(item));
    host_.Log(QStringLiteral(" Item does not answer: ") + item);
    host_.Log(QStringLiteral(" OSD: ") + said);
    host_.ShowOSD(said);
    const int kind = FileKind(item, true);
    if (kind != fkVideo && kind != fkAudio) return QString();
  }
  if (look.exists && !look.isFile && !look.isDir) {
    // A FIFO, socket or device given as media: opening one can block or have effects of its own.
    host_.Log(QStringLiteral(" Item refused, not a regular file"));
    host_.Alert(TSystemHelper::UnplayableFileText(item, [this](const QString &key) { return host_.Translate(key); }));
    return QString();
  }
  if (ExtPrecise && look.isFile) {
    const int kind = FileKind(item, false);
    if (kind != fkPlaylist && kind != fkVideo && kind != fkAudio && kind != fkDiscIndex &&
        kind != fkSubtitle) {
      // Subtitle files go on to AddEntry, which hands them to the film they belong to.
      host_.Log(QStringLiteral(" Item ignored (not VideoFile, not AudioFile, nor PlaylistFile "
                               "nor FileExists nor DVD/BluRay)"));
      ++typeCheckSkips_;
      return QString();
    }
  }
  if (look.isDir) {
    host_.Log(QStringLiteral(" It is an directory!"));
    // One listing of the folder serves the four look-ups (it may hold many thousands of files).
    const QStringList disc = qx::platform::findFilesNoCase(
        item, {QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.IFO"),
               QStringLiteral("BDMV/index.bdmv"), QStringLiteral("index.bdmv")});
    const QString &dvd = disc[0], &dvd2 = disc[1], &bd = disc[2], &bd2 = disc[3];
    if (!dvd.isEmpty() || !dvd2.isEmpty()) {
      host_.Log(QStringLiteral(" VIDEO_TS.IFO is exists!"));
      AddEntry(dvd.isEmpty() ? dvd2 : dvd, QString(), true, false);
    } else if (!bd.isEmpty() || !bd2.isEmpty()) {
      host_.Log(QStringLiteral(" index.bdmv is exists!"));
      AddEntry(bd.isEmpty() ? bd2 : bd, QString(), true, true);
    } else {
      return item;
    }
    return QString();
  }
  if (kPlaylistExt.contains(dotExt(item).toUpper())) {
    readPlaylistFile(item);
    return QString();
  }
  const bool seen = look.isFile || !look.answered;
  if (itemCount == 1 && dpl == dplSingle) {
    AddFile(item, QString(), false, seen);
    return QString();
  }
  if (!noMask(mask) && !extInMask(item, mask)) return QString();
  if (addEntry(item, true, false, seen) && dpl >= 0) {
    const int last = Count() - 1;
    if (dpl == dplAfterCursor) Move(last, host_.GridCursor() + placed + 1);
    else if (dpl == dplTop) Move(last, placed);
    ++placed;
  }
  return QString();
}

bool TPlayList::IsListFileName(const QString &path) { return kPlaylistExt.contains(dotExt(path).toUpper()); }

void TPlayList::finishAddList() {
  if (host_.GridCursor() < 0 && Count() > 0) host_.SetGridCursor(0);
  host_.Log(QStringLiteral(" Refresh playlist buttons"));
  host_.UpdatePrevNextButtons();
}

void TPlayList::AddList(const QStringList &items, int dpl, const QString &mask) {
  host_.Log(QStringLiteral("+TPlayList.AddList(.., DPL: %1)").arg(dpl));
  const SyncAdd holding(*this);
  BeginUpdate();
  int placed = 0;
  for (const QString &item : items) {
    const QString folder = addListItem(item, int(items.size()), dpl, mask, placed);
    if (!folder.isEmpty()) AddFolder(folder, mask);
  }
  EndUpdate();
  finishAddList();
  reportTypeCheckSkips(QString());
  host_.Log(QStringLiteral("-TPlayList.AddList"));
}

TFolderWalk::Accept TPlayList::folderFilter(const QString &root, const QString &mask) const {
  FileKind(QString(), true);  // fills the table
  const bool classify = ExtPrecise && host_.Prefs() && host_.Prefs()->IsUsable();
  const QHash<QString, int> table = fileTypes_;
  const QString top = QDir(root).absolutePath();
  const bool masked = !noMask(mask);
  return [classify, table, top, masked, mask](const QString &path) {
    if (masked && QFileInfo(path).absolutePath() == top) return extInMask(path, mask);
    if (!classify) return true;  // unclassified files are taken
    const LowerExt ext(path);
    int kind = table.value(ext.text(), fkUnrecognised);
    if (kind == fkUnrecognised && kSubtitleExt.contains(ext.text())) kind = fkSubtitle;
    return kind != fkDiscIndex && kind != fkUnrecognised;
  };
}

void TPlayList::addWalkedFiles(const QStringList &files) {
  if (files.isEmpty()) return;
  BeginUpdate();
  Entries.Reserve(int(files.size()));
  for (const QString &full : files) addEntry(full, true, false, true);
  EndUpdate();
}

void TPlayList::reportWalkEnd(const QString &root, const TFolderWalk::Result &result) {
  if (result.notStarted) {
    host_.Log(QStringLiteral("!Folder not walked: no thread could be started: ") + root);
    return;
  }
  const TFolderWalkProgress &p = result.progress;
  host_.Log(QStringLiteral(" Folder walked: %1 (%2 files in %3 folders%4)")
                .arg(root)
                .arg(p.files)
                .arg(p.folders)
                .arg((result.cut ? QStringLiteral(", stopped at the limit")
                                 : result.cancelled ? QStringLiteral(", cancelled") : QString()) +
                     (result.listedAhead ? QStringLiteral(", listed ahead") : QString())));
  if (result.cut)
    host_.ShowOSD(host_.Translate(QStringLiteral("Playlist.FolderLimit"))
                      .arg(FolderLimits.maxFiles)
                      .arg(FolderLimits.maxFolders)
                      .arg(root));
}

void TPlayList::AddFolder(const QString &folder, const QString &mask) {
  const SyncAdd holding(*this);
  const TFolderWalk::Result result = TFolderWalk::Run(
      folder, folderFilter(folder, mask), FolderLimits, nullptr,
      [&](QStringList files, const TFolderWalkProgress &progress) {
        const QString lookingIn = host_.Translate(QStringLiteral("Caption.LookingIn"));
        host_.UpdateCaption(lookingIn.arg(QFileInfo(progress.folder).fileName()));
        host_.SetOpenDialogCaption(lookingIn.arg(progress.folder));
        addWalkedFiles(files);
        serviceEvents();
      });
  reportWalkEnd(folder, result);
}

// ---- Adding in the background ----

void TPlayList::AddListInBackground(const QStringList &items, int dpl, std::function<void(int)> firstAdded,
                                    const QString &mask) {
  auto job = std::make_unique<BackgroundAdd>();
  job->items = items;
  job->dpl = dpl;
  job->mask = mask;
  job->firstAdded = std::move(firstAdded);
  queueBackgroundAdd(std::move(job));
}

void TPlayList::queueBackgroundAdd(std::unique_ptr<BackgroundAdd> job) {
  if (job_ || !waitingAdds_.empty() || syncAdds_ > 0) {
    waitingAdds_.push_back(std::move(job));
    host_.Log(QStringLiteral(" Add waits for the one running (%1 waiting)").arg(waitingAdds_.size()));
    return;
  }
  runBackgroundAdd(std::move(job));
  startWaitingAdds();
}

void TPlayList::runBackgroundAdd(std::unique_ptr<BackgroundAdd> job) {
  job_ = std::move(job);
  FirstAddedState = 0;
  if (job_->asEntries) {
    continueBackgroundAdd();
    return;
  }
  // The caller hears of the first entry after this call's own log lines are closed.
  holdReports_ = true;
  host_.Log(QStringLiteral("+TPlayList.AddList(.., DPL: %1)").arg(job_->dpl));
  continueBackgroundAdd();
  host_.Log(QStringLiteral("-TPlayList.AddList"));
  holdReports_ = false;
  if (const std::function<void()> held = std::exchange(heldReport_, {})) held();
}

void TPlayList::startWaitingAdds() {
  // A start from inside a running one (its end, its first entry's report) is left to the loop
  // or the call below it.
  if (startingWaiting_ || holdReports_ || syncAdds_ > 0) return;
  startingWaiting_ = true;
  while (!job_ && !waitingAdds_.empty() && syncAdds_ == 0) {
    std::unique_ptr<BackgroundAdd> next = std::move(waitingAdds_.front());
    waitingAdds_.pop_front();
    runBackgroundAdd(std::move(next));
  }
  startingWaiting_ = false;
}

void TPlayList::AfterBackgroundAdd(std::function<void()> then) {
  if (!then) return;
  if (!waitingAdds_.empty()) waitingAdds_.back()->finished.push_back(std::move(then));
  else if (job_) job_->finished.push_back(std::move(then));
  else then();
}

void TPlayList::AddListThen(const QStringList &items, int dpl, const QString &mask, std::function<void()> then) {
  if (BackgroundAddRunning() ||
      std::any_of(items.begin(), items.end(), [](const QString &item) { return IsListFileName(item); })) {
    auto job = std::make_unique<BackgroundAdd>();
    job->items = items;
    job->dpl = dpl;
    job->mask = mask;
    if (then) job->finished.push_back(std::move(then));
    queueBackgroundAdd(std::move(job));
    return;
  }
  AddList(items, dpl, mask);
  if (then) then();
}

void TPlayList::AddEntriesThen(const QStringList &paths, std::function<void()> then) {
  if (!BackgroundAddRunning() &&
      std::none_of(paths.begin(), paths.end(), [](const QString &path) { return IsListFileName(path); })) {
    for (const QString &path : paths) AddEntry(path, QString(), true, false);
    if (then) then();
    return;
  }
  auto job = std::make_unique<BackgroundAdd>();
  job->items = paths;
  job->asEntries = true;
  if (then) job->finished.push_back(std::move(then));
  queueBackgroundAdd(std::move(job));
}

bool TPlayList::entryReadsList(const QString &path) const {
  const int typLoad = qBound(0, S::Zarar_PL_PlayListTypLoad.get(host_.Prefs()), 2);
  if (!host_.StartupPlaylistLoaded() && typLoad != 0) return false;
  if (FileKind(path, false) != fkPlaylist) return false;
  return !(host_.Prefs() && !AddDoublet && Entries.HasPath(path));
}

// Adds the job's paths from the current one on, a slice of a few tens of milliseconds at a
// time, until a list file is to be read on the worker. True when all are in.
bool TPlayList::continueEntryAdd() {
  BackgroundAdd *const job = job_.get();
  QElapsedTimer slice;
  slice.start();
  bool waiting = false;
  noPump_ = true;
  BeginUpdate();
  if (!job->reported && FirstAddedState != 2) {
    FirstAddedState = 1;
    FirstAddedIndex = Count();
  }
  while (job->next < job->items.size()) {
    const QString item = job->items.at(job->next);
    // The list's entries come first; takeListLoad resumes here for the list's own entry.
    if (!job->listTaken && entryReadsList(item) && startListLoad(item)) {
      job->listTaken = true;
      waiting = true;
      break;
    }
    ++job->next;
    const bool listRead = std::exchange(job->listTaken, false);
    AddEntry(item, QString(), true, listRead);
    // A message box of the type check runs the event loop: a Clear there may have dropped this add.
    if (job_.get() != job) {
      waiting = true;
      break;
    }
    if (slice.elapsed() >= 30 && job->next < job->items.size()) {
      if (!context_) context_ = std::make_unique<QObject>();
      QTimer::singleShot(0, context_.get(), [this, job] { if (job_.get() == job) continueBackgroundAdd(); });
      waiting = true;
      break;
    }
  }
  EndUpdate();
  noPump_ = false;
  return !waiting;
}

void TPlayList::tell(const std::function<void(int)> &firstAdded, int index) {
  if (!firstAdded) return;
  if (holdReports_) heldReport_ = [firstAdded, index] { firstAdded(index); };
  else firstAdded(index);
}

void TPlayList::CancelBackgroundAdd() {
  if (!waitingAdds_.empty()) {
    host_.Log(QStringLiteral(" Waiting adds dropped: %1").arg(waitingAdds_.size()));
    waitingAdds_.clear();
  }
  if (!job_) return;
  if (scan_) {
    host_.Log(QStringLiteral(" Folder walk cancelled: ") + scan_->Root());
    scan_.reset();
  }
  dropListLoad();
  TFolderWalk::DropListedAhead();
  job_.reset();
  host_.UpdateCaption(QString());
}

// Runs the items from the current one on, until a folder must be walked or all are done. The
// caller hears of the first entry before a walk starts (or at the end), so a command line of
// files plays as it did when every add was synchronous.
void TPlayList::continueBackgroundAdd() {
  BackgroundAdd *const job = job_.get();
  if (job->asEntries && !continueEntryAdd()) return;
  while (!job->asEntries && job_.get() == job && job->next < job->items.size()) {
    const QString item = job->items.at(job->next++);
    if (startListLoad(item)) return;  // resumed by takeListLoad when the list is in
    noPump_ = true;
    BeginUpdate();
    if (!job->reported && FirstAddedState != 2) {
      FirstAddedState = 1;
      FirstAddedIndex = Count();
    }
    const QString folder = addListItem(item, int(job->items.size()), job->dpl, job->mask, job->placed);
    EndUpdate();
    noPump_ = false;
    if (folder.isEmpty()) continue;
    reportFirstAdded();
    if (job_.get() != job) return;
    if (!context_) context_ = std::make_unique<QObject>();
    QObject *context = context_.get();
    lastProgress_.start();
    host_.ShowOSD(host_.Translate(QStringLiteral("Caption.LookingIn")).arg(folder));
    scan_ = std::make_unique<TFolderScan>(folder, folderFilter(folder, job->mask), FolderLimits,
                                          [this, context] {
                                            QMetaObject::invokeMethod(
                                                context, [this] { takeScanBatch(); }, Qt::QueuedConnection);
                                          });
    return;  // resumed by takeScanBatch when the walk ends
  }
  if (job_.get() != job) return;
  TFolderWalk::DropListedAhead();  // what the command line's folders left untaken
  finishAddList();
  reportTypeCheckSkips(QString());
  reportFirstAdded();
  if (job_.get() != job) return;
  std::unique_ptr<BackgroundAdd> done = std::move(job_);
  FirstAddedState = 0;
  if (!done->reported) tell(done->firstAdded, -1);
  // The steps waiting for the whole add may start another add: it waits behind those waiting.
  for (const std::function<void()> &then : done->finished) then();
  startWaitingAdds();
}

void TPlayList::takeScanBatch() {
  if (!scan_ || !job_) return;
  BackgroundAdd *const job = job_.get();
  TFolderScan::Batch batch = scan_->Take();
  noPump_ = true;
  if (!job->reported && FirstAddedState != 2) {
    FirstAddedState = 1;
    FirstAddedIndex = Count();
  }
  addWalkedFiles(batch.files);
  noPump_ = false;
  if (batch.done) {
    const QString root = scan_->Root();
    scan_.reset();
    host_.UpdateCaption(QString());
    reportWalkEnd(root, batch.result);
  } else if (lastProgress_.elapsed() >= 250) {
    lastProgress_.restart();
    const QString files = QString::number(batch.progress.files);
    const QString folders = QString::number(batch.progress.folders);
    // The adds waiting behind this walk are counted, so a long queue is seen to go down.
    const QString text =
        waitingAdds_.empty()
            ? host_.Translate(QStringLiteral("Playlist.Adding")).arg(files, folders, batch.progress.folder)
            : host_.Translate(QStringLiteral("Playlist.AddingMore"))
                  .arg(files, folders, batch.progress.folder, QString::number(waitingAdds_.size()));
    host_.Log(QStringLiteral(" Progress: ") + text);
    host_.ShowOSD(text);
  }
  reportFirstAdded();
  if (batch.done && job_.get() == job) continueBackgroundAdd();
}

// Hands the job's first entry to its caller once it is known.
void TPlayList::reportFirstAdded() {
  if (!job_ || job_->reported) return;
  if (FirstAddedState != 2 || FirstAddedIndex < 0 || FirstAddedIndex >= Count()) return;
  job_->reported = true;
  FirstAddedState = 0;
  // The call may start playing, which may add or clear entries, or start another add.
  tell(job_->firstAdded, FirstAddedIndex);
}

void TPlayList::AddFile(const QString &path, const QString &key, bool force, bool seen) {
  host_.Log(QStringLiteral("+TPlayList.AddFile"));
  const QFileInfo opened(path);
  const bool simple =
      (!force && (opened.fileName().toLower() == QLatin1String("video_ts.ifo") ||
                  S::OnOpen_SearchForSimilarFiles.get(host_.Prefs()) != 1)) ||
      (IsAudioFile(path, force, false, true) && !S::OnOpen_ProcessAudioFiles.get(host_.Prefs()));
  if (simple) {
    addEntry(path, true, false, seen);
    host_.Log(QStringLiteral("-TPlayList.AddFile"));
    return;
  }
  const QDir dir = opened.dir();
  const QString name = opened.fileName();
  BeginUpdate();
  int placed = -1;
  bool first = true, openedPresent = false, openedSeen = false, keptPassed = false;
  QString kept, reselect;
  int mode = S::OnOpen_TypSearch.get(host_.Prefs());
  if (mode < 0 || mode > 2) mode = 0;
  const bool numberSearch = S::OnOpen_NumberSearch.get(host_.Prefs());
  const bool processAudio = S::OnOpen_ProcessAudioFiles.get(host_.Prefs());
  // Entries taken out to be put back at their place in the folder's order keep their
  // bookmarks, titles and keys: the re-added entry is the one taken out.
  std::vector<std::unique_ptr<TPlayEntry>> held;
  auto takeOut = [&](const QString &full) {
    const int index = IndexOfEntry(full);
    if (index < 0) return;
    held.push_back(Entries.Extract(index));
    Changed();
  };
  // The files come from the folder's listing: each is there (as a file), and asking the disk
  // again would hold the window on a share that stopped answering.
  auto addBack = [&](const QString &full) {
    if (!addEntry(full, true, false, true)) return;
    for (auto it = held.begin(); it != held.end(); ++it) {
      if ((*it)->FullPath != full) continue;
      Entries.Replace(Count() - 1, std::move(*it));
      held.erase(it);
      break;
    }
  };
  for (const QString &f : qx::platform::listFolder(dir.path(), true, false)) {
    const QString full = dir.filePath(f);
    if (Contains(full)) {
      if (full == opened.filePath()) openedPresent = true;
      kept = full;
      keptPassed = false;
      takeOut(full);
    }
    if (IsSubtitleFile(full)) continue;
    const int kind = FileKind(full, false);
    const bool candidate = !ExtPrecise || kind == fkVideo || kind == fkAudio;
    if (candidate) {
      if (first && full == opened.filePath() && openedPresent) {
        keptPassed = false;
        takeOut(full);
        first = false;
        reselect = full;
      }
      bool similar = false;
      if (mode == 2) {
        similar = true;
      } else if (SimilarName(f, name, numberSearch)) {
        similar = mode == 0 || f.at(0).isDigit() ||
                  f.left(3).toUpper() == name.left(3).toUpper();
      }
      if (kind == fkAudio && !processAudio) similar = false;
      if (similar) {
        if (full != kept) keptPassed = true;
        addBack(full);
        if (!openedSeen) ++placed;
        if (f == name) openedSeen = true;
      }
    }
    if (!kept.isEmpty() && !keptPassed && IndexOfEntry(kept) == -1) addBack(kept);
  }
  // Whatever was taken out and not put back returns at the end: nothing of the list is lost.
  for (auto &entry : held) Entries.Append(std::move(entry));
  EndUpdate();
  if (!first && !reselect.isEmpty()) {
    const int index = IndexOfEntry(reselect);
    host_.SetGridCursor(index);
    SetCurrentIndex(index);
  }
  if (PlayingIndex() < 0) SetCurrentIndex(placed);
  host_.Log(QStringLiteral("-TPlayList.AddFile"));
}

bool TPlayList::AddEntry(const QString &path, const QString & /*key*/, bool checkType, bool noListReading) {
  return addEntry(path, checkType, noListReading, false);
}

bool TPlayList::addEntry(const QString &pathIn, bool checkType, bool noListReading, bool seen, bool seenMissing) {
  serviceEvents();
  QString path = pathIn;
  if (isMovieObject(path)) return false;
  const bool address = isAddress(path);
  int typLoad = bracketLoadMode_;
  if (updateCount_ <= 0 || typLoad < 0) typLoad = qBound(0, S::Zarar_PL_PlayListTypLoad.get(host_.Prefs()), 2);
  if (updateCount_ > 0) bracketLoadMode_ = typLoad;
  const bool quick = !host_.StartupPlaylistLoaded() && typLoad != 0;
  int kind = fkUnrecognised;
  if (!quick) {
    kind = FileKind(path, false);
    if (kind == fkSubtitle && !host_.CurrentFileName().isEmpty()) {
      if (player_) player_->LoadExternalSubs(path);
      return false;
    }
    if (kind == fkSubtitle || IsSubtitleFile(path)) {
      const QString video = findVideoForSubtitle(path);
      if (video.isEmpty()) {
        if (player_) player_->LoadExternalSubs(path);
        return false;
      }
      path = video;
      kind = fkVideo;
    }
    if (checkType && !address && (kind == fkSubtitle || kind == fkUnrecognised)) {
      host_.Log(QStringLiteral(" AddEntry - Failed file type check: ") + path);
      // An entry of a list file is skipped and counted; the list's reading says it once.
      if (listStack_.isEmpty()) host_.Alert(host_.Translate(QStringLiteral("FailedTypeCheck")));
      else ++typeCheckSkips_;
      return false;
    }
    if (host_.Prefs() && !AddDoublet && Entries.HasPath(path)) {
      for (int i = 0; i < Count(); ++i) {
        if (Entries.At(i)->FullPath != path) continue;
        if (FirstAddedState == 1) {
          FirstAddedIndex = i;
          FirstAddedState = 2;
        }
        host_.Log(QStringLiteral(" AddEntry - Already present in filelist: ") + path);
        return false;
      }
    }
  }
  const QStringView extension = address ? QStringView() : dotExtOf(path);
  if (kind == fkPlaylist && !noListReading) {
    host_.Log(QStringLiteral(" AddEntry - We got playlist"));
    readPlaylistFile(path);
  }
  // The disk is asked only where the mode wants it: a quick load of the kept list trusts it,
  // and a file a folder walk or a list's reading has just found is there (only its size needs
  // a look).
  const bool known = seen && path == pathIn && typLoad != 0;
  // A name a list's reading has just found missing is not looked at again (a pool round trip
  // per name made a list of 300,000 missing names take minutes on a busy machine).
  const bool knownMissing = seenMissing && path == pathIn;
  // One bounded look (UserFiles.h): a file that does not answer is added as missing.
  std::optional<qx::platform::TUserFileLook> look;
  if (!address && !known && !knownMissing && (typLoad == 0 || !quick)) look = qx::platform::LookAtUserFile(path);
  if (typLoad == 0 && look && look->isDir) return false;
  const bool there = look && look->exists;
  auto entry = std::make_unique<TPlayEntry>();
  entry->FullPath = path;
  entry->IsAddress = address;
  if (address) entry->Size = -1;
  else if (typLoad != 0) entry->Size = 0;
  else entry->Size = there ? std::max<qint64>(look->size, 0) : -1;
  entry->Missing = !(quick || address || known || there);
  entry->Title = entry->Name();
  entry->IsDvd = extension.compare(QLatin1String(".ifo"), Qt::CaseInsensitive) == 0;
  Entries.Append(std::move(entry));
  Changed();
  if (FirstAddedState == 1) {
    FirstAddedIndex = Count() - 1;
    FirstAddedState = 2;
  }
  return true;
}
