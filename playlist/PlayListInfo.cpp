// TPlayList: media information of its entries and the texts made from it.
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "playlist/MediaInfo.h"
#include "playlist/PlayList.h"

#include <QTime>

namespace S = qx::settings;

void TPlayList::RetrieveInfo(TPlayEntry *entry) {
  if (!entry || !player_) return;
  TMediaInfoSource *source = player_->MediaInfoSource();
  if (!source) return;
  CXMLPrefs *prefs = host_.Prefs();
  TRetrieveOptions options;
  if (prefs) {
    options.separator = S::Playlist_Separator.get(prefs);
    options.notInfo = S::Zarar_NotInfo.get(prefs);
  }
  options.log = [this](const QString &text) { host_.Log(text); };
  options.bluRayTitle = [this, entry]() -> QString {
    if (host_.CurrentFileName().isEmpty()) return QString();
    const int cursor = host_.GridCursor();
    if (cursor < 0 || cursor >= Count() || Entries.At(cursor)->FullPath != entry->FullPath) return QString();
    return player_->BluRayPlaylistName();
  };
  ::RetrieveInfo(entry, *source, options);
}

QString TPlayList::FormatTitle(const QString &templ, bool noTimes) {
  if (Entries.IsEmpty()) return templ;
  TPlayEntry *entry = CurrentEntry();
  if (!entry) return templ;
  if (!entry->InfoRetrieved) RetrieveInfo(entry);
  if (entry->Size == 0 && !entry->IsAddress) entry->Size = TSystemHelper().GetFileSize(entry->FullPath);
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
  if (!entry->InfoRetrieved) RetrieveInfo(entry);
  const std::int64_t size = entry->IsAddress ? 0 : TSystemHelper().GetFileSize(entry->FullPath);
  return ::InfoText(*entry, size < 0 ? 0 : size, [this](const QString &key) { return host_.Translate(key); });
}

QString TPlayList::CodecsText(TPlayEntry *entry) const { return entry ? ::CodecsText(*entry) : QString(); }
