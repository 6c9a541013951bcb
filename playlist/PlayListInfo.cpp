// TPlayList: media information of its entries and the texts made from it.
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "playlist/MediaInfo.h"
#include "playlist/PlayList.h"

#include <QTime>

#include <optional>

namespace S = qx::settings;

namespace {
// How long the report waits for one entry's information (read off the window's thread).
constexpr int kReportInfoWaitMs = 150;
}  // namespace

// One reading of one path, shared by the infoReads_ table, the worker's step and the step that
// follows on the GUI thread, so it stays valid after the table lets it go. RetrieveInfo makes it,
// the worker sets found, and infoRead applies the result and runs the callbacks in then.
struct TPlayList::InfoRead {
  struct Found {
    std::shared_ptr<TRecordedInfo> info;  // null when not read
    std::optional<std::int64_t> size;     // when measured (-1: the file is not there)
  };
  qx::platform::TAwaited<Found> found;
  std::vector<std::function<void()>> then;  // GUI thread only
};

TRetrieveOptions TPlayList::infoOptions() {
  TRetrieveOptions options;
  if (CXMLPrefs *prefs = host_.Prefs()) {
    options.separator = S::Playlist_Separator.get(prefs);
    options.notInfo = S::Zarar_NotInfo.get(prefs);
  }
  options.log = [this](const QString &text) { host_.Log(text); };
  return options;
}

// The name comes from the engine, not from the file, so it is given only while a file is loaded
// and the grid's cursor stands on an entry of this path; otherwise the title is empty. The caller
// must have checked player_.
QString TPlayList::bluRayTitle(const QString &path) {
  if (host_.CurrentFileName().isEmpty()) return QString();
  const int cursor = host_.GridCursor();
  if (cursor < 0 || cursor >= Count() || Entries.At(cursor)->FullPath != path) return QString();
  return player_->BluRayPlaylistName();
}

void TPlayList::RetrieveInfoNow(TPlayEntry *entry) {
  if (!entry || !player_) return;
  // While the reading the report gave up on is still unanswered, no further entry is asked for or
  // waited for. With 1000 entries on a silent share that costs 150 ms once instead of 150 s in
  // all.
  if (const std::shared_ptr<InfoRead> late = reportGaveUp_.lock(); late && !late->found.Get()) return;
  const QString path = entry->FullPath;
  RetrieveInfo(entry);
  const auto running = infoReads_.constFind(path);
  if (running == infoReads_.constEnd()) return;
  const std::shared_ptr<InfoRead> read = *running;
  if (!WaitForInfo(path, kReportInfoWaitMs)) {
    reportGaveUp_ = read;
    host_.Log(QStringLiteral("!Report: the information of ") + path +
              QStringLiteral(" does not come; the report goes on with what is known"));
  }
}

// Only queues the reading; infoRead fills the entry later. False means the reading was refused.
// The callback runs only after a result was applied to a listed entry, so it is not called when
// nothing is wanted or the reading is refused.
bool TPlayList::RetrieveInfo(TPlayEntry *entry, std::function<void()> then) {
  if (!entry || !player_) return true;
  const TRetrieveOptions options = infoOptions();
  const bool wantInfo = !options.notInfo && (!entry->InfoRetrieved || InfoReadEveryTime(entry->FullPath));
  // A size of 0 stands for not measured yet; -1, a file that was not there, is not measured again.
  const bool wantSize = entry->Size == 0 && !entry->IsAddress;
  std::shared_ptr<TMediaInfoSource> source = wantInfo ? player_->MediaInfoSource() : nullptr;
  if (!source && !wantSize) return true;
  const QString path = entry->FullPath;
  if (const auto running = infoReads_.constFind(path); running != infoReads_.constEnd()) {
    if (then) (*running)->then.push_back(std::move(then));
    return true;
  }
  auto read = std::make_shared<InfoRead>();
  if (then) read->then.push_back(std::move(then));
  infoReads_.insert(path, read);
  // The Blu-ray playlist's name is the engine's, asked here.
  const QString bdTitle = source && InfoReadEveryTime(path) ? bluRayTitle(path) : QString();
  if (!infoJobs_) {
    if (!context_) context_ = std::make_unique<QObject>();
    infoJobs_ = std::make_unique<qx::platform::TLateResults>(context_.get());
  }
  // What comes fills in only what is still unknown of the file's entries then (infoRead).
  const bool queued = infoJobs_->Read<bool>(
      [read, path, source, wantSize, isAddress = entry->IsAddress, bdTitle] {
        // The worker uses only what it captured, never the entry, which may be deleted meanwhile.
        // The result is set in the shared read, so WaitForInfo can take it while it blocks the GUI
        // thread.
        InfoRead::Found found;
        if (source) found.info = std::make_shared<TRecordedInfo>(path, isAddress, bdTitle, *source);
        if (wantSize) found.size = TSystemHelper().GetFileSize(path);
        read->found.Set(std::move(found));
        return true;
      },
      [this, path, read](bool) { infoRead(path, read); });
  if (!queued) {
    infoReads_.remove(path);
    if (infoRefused_ != path)
      host_.Log(QStringLiteral("!RetrieveInfo: %1 is not read: %2").arg(path, QLatin1String(qx::platform::MediaReadRefusal())));
  }
  infoRefused_ = queued ? QString() : path;  // said once while the reads stay held
  return queued;
}

// True when nothing is being read or the result was applied here, false when the time ran out. The
// reading then stays in infoReads_ and its queued step applies it later.
bool TPlayList::WaitForInfo(const QString &path, int ms) {
  const auto running = infoReads_.constFind(path);
  if (running == infoReads_.constEnd()) return true;
  const std::shared_ptr<InfoRead> read = *running;
  if (!read->found.WaitFor(ms)) return false;
  infoRead(path, read);
  return true;
}

void TPlayList::infoRead(const QString &path, const std::shared_ptr<InfoRead> &read) {
  // Applied once: by the wait, or by the step queued after the reading.
  const auto running = infoReads_.constFind(path);
  // The pointers are compared too: a newer reading of the same path may be registered by now, and
  // a late step of the old one must leave it alone.
  if (running == infoReads_.constEnd() || *running != read) return;
  // Taken out before the callbacks run, so that one of them can start a new reading of this path.
  infoReads_.remove(path);
  // The entries of the file that are still listed; none when all were removed meanwhile.
  bool any = false, playing = false;
  const InfoRead::Found found = read->found.Get().value_or(InfoRead::Found{});
  if (Entries.HasPath(path)) {
    const TRetrieveOptions options = infoOptions();
    const int playingIndex = PlayingIndex();
    for (int i = 0; i < Count(); ++i) {
      TPlayEntry *e = Entries.At(i);
      if (e->FullPath != path) continue;
      any = true;
      playing = playing || i == playingIndex;
      if (found.info && (!e->InfoRetrieved || InfoReadEveryTime(path))) ::RetrieveInfo(e, *found.info, options);
      if (found.size && e->Size == 0) e->Size = *found.size;
    }
  }
  if (!any) return;
  Changed();
  if (playing) host_.UpdateCaption(QString());
  for (const std::function<void()> &then : read->then) then();
}

// Works with what is known now and does not wait; a missing piece is only requested. When it comes
// and the entry is the playing one, infoRead asks the host for a new caption.
QString TPlayList::FormatTitle(const QString &templ, bool noTimes) {
  if (Entries.IsEmpty()) return templ;
  TPlayEntry *entry = CurrentEntry();
  if (!entry) return templ;
  if (!entry->InfoRetrieved || entry->Size == 0) RetrieveInfo(entry);
  TTitleContext ctx;
  ctx.count = Count();
  ctx.current = PlayingIndex();
  ctx.now = QTime::currentTime();
  ctx.fileLoaded = !host_.CurrentFileName().isEmpty();
  if (player_) {
    ctx.position = player_->GetPosition();
    ctx.mediaDuration = player_->GetMediaDuration();
    ctx.mediaHasVideo = player_->HasVideo();
    ctx.audioStreamIndex = player_->AudioStreamIndex();
  }
  return FormatTitleText(templ, *entry, ctx, noTimes);
}

QString TPlayList::InfoText(TPlayEntry *entry) {
  if (!entry) return QString();
  // The -1 of a file that is not there and an address both go on as 0.
  const std::int64_t size = entry->IsAddress ? 0 : entry->Size;
  return ::InfoText(*entry, size < 0 ? 0 : size, [this](const QString &key) { return host_.Translate(key); });
}

QString TPlayList::CodecsText(TPlayEntry *entry) const { return entry ? ::CodecsText(*entry) : QString(); }
