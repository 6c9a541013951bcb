// Chapters, titles, disc playlists, DVD menus and angles of the media engine.
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "playback/QXPlayerVideo.h"

#include <QRegularExpression>

#include <algorithm>

namespace S = qx::settings;

// Turns requests about chapters, titles, playlists, menus and angles into library calls and shows
// the outcome on screen. Queries go through Bound() and give a fallback value without it, while
// commands need Lib(). GetChapterName has the host rewrite the time inside a raw name, and a
// Blu-ray jump in GoToChapter parses those rewritten names to rebuild the bookmarks once the
// library has moved.
QString CQXPlayerVideo::FormatLangText(const QString &templ, const QStringList &args) {
  QString out;
  // Counts markers, not arguments used: "%d/%d" with the single argument "3" gives "3/", as a
  // marker without an argument is dropped.
  int next = 0;
  for (qsizetype i = 0; i < templ.size(); ++i) {
    const QChar c = templ.at(i);
    if (c == u'%' && i + 1 < templ.size()) {
      const QChar k = templ.at(i + 1);
      if (k == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      // Both markers insert ready-made text, which is not scanned again, so a file name holding
      // "%s" keeps it. Other letters are copied: "%x" stays "%x".
      if (k == u's' || k == u'd') {
        if (next < args.size()) out += args.at(next);
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Replaces the millisecond count in the first brackets with the text from format: for "[90000]
// Intro" format gets 90000 and the brackets stay. Without a closed pair, or with anything but a
// whole number inside, the name comes back unchanged.
QString CQXPlayerVideo::RewriteChapterTime(const QString &name,
                                           const std::function<QString(std::int64_t)> &format) {
  const qsizetype open = name.indexOf(u'[');
  if (open < 0) return name;
  const qsizetype close = name.indexOf(u']', open + 1);
  if (close < 0) return name;
  const QString inner = name.mid(open + 1, close - open - 1);
  bool ok = false;
  const qlonglong ms = inner.toLongLong(&ok);
  if (!ok || inner.isEmpty()) return name;
  QString out = name;
  const qsizetype at = out.indexOf(inner, 0, Qt::CaseInsensitive);
  out.replace(at, inner.size(), format(ms));
  return out;
}

// Reads "[h:mm:ss]" at the start of a name, with one hour digit: "[1:02:03] Intro" gives 3600000 +
// 120000 + 3000 = 3723000 ms. Only the brackets at positions 0 and 8 decide the result; unreadable
// digits give time 0 and still true.
bool CQXPlayerVideo::ChapterBookmarkTime(const QString &name, std::int64_t *ms) {
  if (name.size() <= 8 || name.at(0) != u'[' || name.at(8) != u']') return false;
  bool okH = false, okM = false, okS = false;
  const int h = name.mid(1, 1).toInt(&okH);
  const int m = name.mid(3, 2).toInt(&okM);
  const int s = name.mid(6, 2).toInt(&okS);
  *ms = (okH && okM && okS) ? std::int64_t(h) * 3600000 + std::int64_t(m) * 60000 + s * 1000 : 0;
  return true;
}

int CQXPlayerVideo::GetTitlesCount() {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Playback_GetPartsCount(KM_PART_TITLE, -1, &count);
  return count;
}

int CQXPlayerVideo::GetChaptersCount(int title) {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Playback_GetPartsCount(KM_PART_CHAPTER, title, &count);
  return count;
}

// The index starts at -1, which comes back when nothing is bound.
int CQXPlayerVideo::GetCurrentPart(int kind) {
  if (!Bound()) return -1;
  std::int32_t index = -1;
  Bound()->Lib_Playback_GetCurrentPart(kind, &index);
  return index;
}

QString CQXPlayerVideo::GetChapterName(int index, int title) {
  if (!Bound()) return QString();
  const QString raw = ReadLibraryText([&](char16_t **t) {
    Bound()->Lib_Playback_GetPartName(KM_PART_CHAPTER, title, index, t);
  });
  return RewriteChapterTime(raw, [this](std::int64_t ms) { return host_->FormatTime(ms); });
}

QString CQXPlayerVideo::GetPlaylistName(int index) {
  if (!Bound()) return QStringLiteral("Undetected playlist");
  return ReadLibraryText(
      [&](char16_t **t) { Bound()->Lib_Playback_GetPartName(KM_PART_PLAYLIST, 0, index, t); });
}

void CQXPlayerVideo::GoToChapter(int chapter, int title) {
  ++changes_.moves;
  LogMsgW(QStringLiteral("DvdGotoChapter(%1, %2)").arg(chapter).arg(title));
  if (!Lib()) return;
  const bool hasTitles = GetTitlesCount() > 0;
  int count = 0;
  // On a Blu-ray with two or more titles, the current playlist's index serves as the title whose
  // chapters are counted; with fewer, title 0 does.
  if (isBluRay_)
    count = GetChaptersCount(GetTitlesCount() >= 2 ? GetCurrentPart(KM_PART_PLAYLIST) : 0);
  else
    count = GetChaptersCount(hasTitles ? GetCurrentPart(KM_PART_TITLE) : 0);

  // On a disc the chapter is named from the title it belongs to.
  const QString name = GetChapterName(chapter, hasTitles && title >= 0 ? title : 0);
  CXMLPrefs *prefs = Prefs();
  if (prefs && S::Zarar_MiniOSDBD.get(prefs))
    host_->ShowOSDFor(name, 2);
  else
    host_->ShowOSDFor(FormatLangText(host_->Translate(QStringLiteral("OSD.CurrentChapter")),
                                     {QString::number(chapter + 1), QString::number(count), name}),
                      2);

  if (isBluRay_) host_->ClearPlayingEntryBookmarks();
  Lib()->Lib_Playback_GoToPart(KM_PART_CHAPTER, title, chapter);
  // A jump with a negative title, or to a later chapter, is not treated as a playlist switch.
  if (isBluRay_ && title >= 0 && chapter == 0) host_->AfterDiscPlaylistSwitch();
  // Runs after the jump because the current playlist may have changed; chapters whose names lack
  // the bracketed time get no bookmark.
  if (isBluRay_) {
    host_->ClearPlayingEntryBookmarks();
    const int titles = GetTitlesCount();
    const int part = titles >= 2 ? GetCurrentPart(KM_PART_PLAYLIST) : 0;
    const int chapters = GetChaptersCount(part);
    for (int i = 0; i < chapters; ++i) {
      const QString chapterName = GetChapterName(i, part);
      std::int64_t time = 0;
      if (ChapterBookmarkTime(chapterName, &time)) host_->AddPlayingEntryBookmark(chapterName, time);
    }
  }
  host_->ReapplyVolume();
}

void CQXPlayerVideo::ShowCurrentChapter() {
  // The chapter within the title playing now (title 0 for media without titles).
  const int title = GetTitlesCount() > 0 ? std::max(GetCurrentPart(KM_PART_TITLE), 0) : 0;
  const int k = GetCurrentPart(KM_PART_CHAPTER);
  const int count = GetChaptersCount(title);
  // The number shown counts from 1, as GoToChapter shows it.
  host_->ShowOSDFor(FormatLangText(host_->Translate(QStringLiteral("OSD.CurrentChapter")),
                                   {QString::number(k + 1), QString::number(count),
                                    GetChapterName(k, title)}),
                    2);
}

// The move comes first because ShowCurrentChapter asks the library which chapter is current.
void CQXPlayerVideo::PrevChapter() {
  if (!Lib()) return;
  Lib()->Lib_Playback_PrevChapter();
  ShowCurrentChapter();
}

void CQXPlayerVideo::NextChapter() {
  if (!Lib()) return;
  Lib()->Lib_Playback_NextChapter();
  ShowCurrentChapter();
}

// True only when the library accepts the menu. E_NOTIMPL is told to the user; other failures just
// return false.
bool CQXPlayerVideo::ShowDVDMenu(int menuId) {
  if (!Lib()) return false;
  const HRESULT r = Lib()->Lib_DVD_SetMenu(menuId, 0);
  if (r == E_NOTIMPL) {
    host_->ShowOSD(host_->Translate(QStringLiteral("OSD.DVDMenuNotSupported")));
    return false;
  }
  return SUCCEEDED(r);
}

int CQXPlayerVideo::GetAnglesCount() {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_DVD_GetAnglesCount(&count);
  return count;
}

QString CQXPlayerVideo::GetAngleName(int index) {
  if (!Bound()) return QString();
  return ReadLibraryText([&](char16_t **t) { Bound()->Lib_DVD_GetAngleName(index, t); });
}

void CQXPlayerVideo::SetAngle(int index) {
  if (!Lib()) return;
  // Disc angles have no player here: the user is told instead of nothing happening.
  if (Lib()->Lib_DVD_SetAngle(index) == E_NOTIMPL)
    host_->ShowOSD(host_->Translate(QStringLiteral("OSD.AngleNotSupported")));
}
