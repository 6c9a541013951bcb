/*
 * Fills a playlist entry from the text answers of a media-information source and turns entries
 * into text for display. RetrieveInfo() opens the source, lets Reader copy the answers into the
 * entry, derives a title and closes the source. TRecordedInfo runs that same pass on a scratch
 * entry through Recorder and keeps the non-empty answers, so that they can be asked for again by
 * the same keys. FormatTitleText(), CodecsText() and InfoText() only read an entry. Counts, sizes
 * and durations pass through InfoNumber(), which gives 0 for text it does not take as a number.
 */
#include "playlist/MediaInfo.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Streams of one kind read at most (the stream index was a signed byte).
constexpr int kMaxStreams = 127;

// The values go to TMediaInfoSource::Get as they are, so they must keep the source's own
// numbering; the gap before kMenu is part of it.
enum Kind { kGeneral = 0, kVideo = 1, kAudio = 2, kText = 3, kMenu = 6 };

bool isBlank(const QString &text) { return text.isEmpty() || text == QLatin1String(" "); }

// Whether the text is a whole number (what the number fields accept unchanged).
bool isWholeNumber(const QString &text) {
  bool ok = false;
  text.toLongLong(&ok);
  // toLongLong() skips blanks around a number, so " 12" would pass without the comparison with the
  // trimmed text.
  return ok && text == text.trimmed() && !text.isEmpty();
}

// Reads the values of one entry. The entry's fields are written here and nowhere else in
// this file.
class Reader {
 public:
  Reader(TPlayEntry &e, TMediaInfoSource &s, const TRetrieveOptions &o) : e_(e), s_(s), o_(o) {}

  // counts() must come before the stream steps: VideoCount decides whether video() runs, and the
  // other counts bound the loops of audio(), text() and menus(). HasVideo, also set there, decides
  // whether audio() reads stream sizes.
  void run(bool bluRay) {
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Basic"));
    general();
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Basic Stream Specified"));
    counts();
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Tags"));
    tags(bluRay);
    if (e_.VideoCount > 0) {
      log(QStringLiteral(" TPlaylist.RetrieveInfo: Video"));
      video();
    }
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Audio"));
    audio();
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Subtitles"));
    text();
    log(QStringLiteral(" TPlaylist.RetrieveInfo: Menu"));
    menus();
    const QString duration = g(QStringLiteral("Duration"));
    // An empty answer keeps the duration the entry already had, for example one given by a
    // playlist file.
    if (!duration.isEmpty()) e_.Duration = InfoNumber(duration);
  }

 private:
  QString get(int kind, int index, const char *key) { return s_.Get(kind, index, QString::fromLatin1(key)); }
  QString g(const QString &key) { return s_.Get(kGeneral, 0, key); }
  QString g(const char *key) { return get(kGeneral, 0, key); }
  QString v(const char *key) { return get(kVideo, 0, key); }
  void log(const QString &text) {
    if (o_.log) o_.log(text);
  }
  // Returns the first non-empty answer and asks for no key after it, so the order of the keys is
  // their priority.
  QString firstOf(std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
      const QString value = g(key);
      if (!value.isEmpty()) return value;
    }
    return QString();
  }

  void general() {
    e_.DurationText = g("Duration/String");
    e_.OverallBitRate = g("OverallBitRate/String");
    e_.OverallBitRateMode = g("OverallBitRate_Mode/String");
    e_.OverallBitRateMin = g("OverallBitrate_Minimum/String");
    e_.OverallBitRateNominal = g("OverallBitRate_Nominal/String");
    e_.OverallBitRateMax = g("OverallBitRate_Maximum/String");
    e_.FormatUrl = g("Format/Url");
    e_.FormatExtensions = g("Format/Extensions");
    e_.FormatCommercial = g("Format_Commercial");
    e_.EncodedDate = g("Encoded_Date");
    e_.EncodedApplication = g("Encoded_Application");
    e_.EncodedLibrary = g("Encoded_Library/String");
    e_.EncodedBy = g("EncodedBy");
    if (e_.EncodedBy.isEmpty()) e_.EncodedBy = g("RemixedBy");
  }

  // A missing count reads as 0, which clears the matching flag. Text streams differ: without an
  // answer TextCount and HasText stay as they were.
  void counts() {
    e_.VideoCount = std::int32_t(InfoNumber(g("VideoCount")));
    e_.HasVideo = e_.VideoCount > 0;
    e_.AudioCount = std::int32_t(InfoNumber(g("AudioCount")));
    e_.HasAudio = e_.AudioCount > 0;
    const QString text = g("TextCount");
    if (!text.isEmpty()) {
      e_.TextCount = std::int32_t(InfoNumber(text));
      e_.HasText = true;
    }
    e_.MenuCount = std::int32_t(InfoNumber(g("MenuCount")));
    e_.HasMenu = e_.MenuCount >= 1;
  }

  void tags(bool bluRay) {
    // The Blu-ray title is looked up only for a Blu-ray path and only when the caller supplied a
    // function for it. When it is not empty it wins, and the source is not asked for "Title" at
    // all.
    const QString bdTitle = bluRay && o_.bluRayTitle ? o_.bluRayTitle() : QString();
    e_.Title = bdTitle.isEmpty() ? g("Title") : bdTitle;
    // Matroska's own artist tag is listed under its name, not as "Performer".
    e_.Artist = firstOf({"Performer", "Director", "Actor", "ARTIST"});
    e_.Album = g("Album");
    e_.Genre = g("Genre");
    e_.Comment = g("Comment");
    // A date that is not a plain year number keeps its text (an ISO date is a date).
    e_.RecordedDate = g("Recorded_Date");
    e_.InfoUrl = firstOf({"Title/Url", "Movie/Url", "Track/Url", "Performer/Url", "Publisher/URL", "Copyright/Url"});
    e_.RightsTag = g("Copyright");
    e_.Composer = g("Composer");
  }

  void video() {
    e_.VideoId = v("ID/String");
    e_.VideoDuration = InfoNumber(v("Duration"));
    e_.VideoDurationText = v("Duration/String3");
    // Cuts the milliseconds off: "00:03:25.120" becomes "00:03:25". chop() empties a text of four
    // characters or fewer, so an empty one does no harm.
    if (!e_.VideoId.isEmpty()) e_.VideoDurationText.edit().chop(4);
    e_.VideoFormat = v("Format");
    e_.VideoFormatInfo = v("Format/Info");
    e_.VideoFormatProfile = v("Format_Profile");
    e_.VideoCodecId = v("CodecID");
    e_.VideoCodecHint = v("CodecID/Hint");
    e_.VideoFormatVersion = v("Format_Version");
    e_.VideoWidth = std::int32_t(InfoNumber(v("Width")));
    e_.VideoHeight = std::int32_t(InfoNumber(v("Height")));
    e_.VideoAspectRatio = v("DisplayAspectRatio/String");
    e_.VideoFrameRateText = v("FrameRate/String");
    const QString rate = v("FrameRate");
    e_.VideoFrameRate = 0;
    if (!isBlank(rate)) {
      bool ok = false;
      const double value = rate.trimmed().toDouble(&ok);
      if (ok && std::isfinite(value)) e_.VideoFrameRate = float(value);
    }
    e_.VideoBitRate = v("BitRate/String");
    e_.VideoBitRateMode = v("BitRate_Mode");
    e_.VideoBitRateMax = v("BitRate_Maximum/String");
    e_.VideoBitRateMin = v("BitRate_Minimum/String");
    e_.VideoStandard = v("Standard");
    e_.VideoColorSpace = v("ColorSpace");
    e_.VideoScanType = v("ScanType/String");
    e_.VideoBitsPerPixelFrame = v("Bits-(Pixel*Frame)");
    e_.VideoStreamSize = v("StreamSize/String");
    e_.VideoTitle = v("Title");
    e_.VideoEncodedLibrary = v("Encoded_Library/String");
    e_.VideoEncodingSettings = v("Encoded_Library_Settings");
    const QString application = v("Encoded_Application");
    // Both values go into one arg() call, which fills the two places in a single pass, so a "%2"
    // inside the application's name is not taken for a place.
    e_.VideoEncodedApplication = application.isEmpty()
                                     ? e_.VideoEncodedLibrary
                                     : QStringLiteral("%1 (%2)").arg(application, e_.VideoEncodedLibrary);
  }

  // Clears the list first, because a Blu-ray path is read again each time and its streams would
  // pile up otherwise. A count of 0 or less gives no streams, and one of 500 is cut to 127.
  void audio() {
    e_.AudioStreams.clear();
    const int count = std::min(int(e_.AudioCount), kMaxStreams);
    for (int i = 0; i < count; ++i) {
      RAudioStream a;
      auto at = [&](const char *key) { return get(kAudio, i, key); };
      a.Id = at("ID/String");
      a.Title = at("Title");
      a.DurationText = at("Duration/String3");
      a.Format = at("Format");
      a.FormatProfile = at("Format/Profile");
      if (a.FormatProfile.isEmpty()) a.FormatProfile = at("Format_Profile");
      a.FormatInfo = at("Format/Info");
      a.CodecId = at("CodecID");
      a.BitRate = at("BitRate/String");
      a.BitRateMode = at("BitRate_Mode/String");
      a.Channels = at("Channel(s)/String");
      a.ChannelPositions = at("ChannelPositions");
      a.SamplingRate = at("SamplingRate/String");
      a.StreamSizeText = at("StreamSize/String");
      a.EncodedLibrary = at("Encoded_Library/String");
      a.Language = at("Language/String");
      if (const QString kind = at("StreamKindID"); !kind.isEmpty()) a.StreamKindId = std::int32_t(InfoNumber(kind));
      const QString menu = at("MenuID/String");
      // isWholeNumber() checks the 64-bit range, while toInt() gives 0 for a number beyond int, so
      // a huge ID ends as 0 here but keeps its text in MenuIdText.
      a.MenuId = isWholeNumber(menu) ? menu.toInt() : 0;
      a.MenuIdText = isBlank(menu) ? QStringLiteral("FAIL") : menu;
      if (const QString d = at("Duration"); !d.isEmpty()) a.Duration = InfoNumber(d);
      // Stream sizes are taken only for entries with video; for pure audio files the field keeps
      // its initial value.
      if (const QString size = at("StreamSize"); e_.HasVideo && !size.isEmpty()) a.StreamSize = InfoNumber(size);
      const QString cover = at("Cover");
      // Any other answer, an empty one included, leaves HasCover as a new RAudioStream has it.
      if (cover == QLatin1String("Yes")) a.HasCover = true;
      else if (cover == QLatin1String("No")) a.HasCover = false;
      a.CoverDescription = at("Cover_Description");
      a.CoverType = at("Cover_Type");
      a.CoverMime = at("Cover_Mime");
      a.CoverData = at("Cover_Data");
      e_.AudioStreams.push_back(std::move(a));
    }
  }

  void text() {
    e_.TextStreams.clear();
    const int count = std::min(int(e_.TextCount), kMaxStreams);
    for (int i = 0; i < count; ++i) {
      auto at = [&](const char *key) { return get(kText, i, key); };
      // The values are matched to the fields of RLanguageStream by position alone, so a change of
      // the field order there must be repeated here.
      e_.TextStreams.edit().push_back({at("ID/String"), at("Language/String"), at("Format"), at("CodecID"),
                                at("CodecID/Info"), at("Video_Delay/String"), at("Title")});
    }
  }

  void menus() {
    e_.MenuStreams.clear();
    const int count = std::min(int(e_.MenuCount), kMaxStreams);
    for (int i = 0; i < count; ++i) {
      RMenuStream m;
      // A broken file may claim any range: at most one thousand chapters per menu.
      const std::int64_t begin = std::clamp<std::int64_t>(InfoNumber(get(kMenu, i, "Chapters_Pos_Begin")), 0, 1 << 30);
      // Limiting begin to 2^30 keeps begin + 1000 far from overflow. With begin 100 and a claimed
      // end of 5000000 the loop stops before 1100; a missing end reads as 0, so the loop does not
      // run.
      const std::int64_t end = std::min(InfoNumber(get(kMenu, i, "Chapters_Pos_End")), begin + 1000);
      for (std::int64_t p = begin; p < end; ++p) {
        const QString chapter = s_.Get(kMenu, i, QString::number(p));
        // Each pass adds to both lists, so index n means the same chapter in each. The time is the
        // text without its last four characters; max() matters for shorter texts, because left()
        // with a negative length returns the whole string.
        m.ChapterTimes << chapter.left(std::max<qsizetype>(0, chapter.size() - 4));
        m.ChapterNames << chapter;
      }
      e_.MenuStreams.push_back(std::move(m));
    }
  }

  TPlayEntry &e_;
  TMediaInfoSource &s_;
  const TRetrieveOptions &o_;
};

// With both artist and title the result is "Artist<separator>Title"; an artist alone becomes the
// title. Without an artist the video stream's title goes before the general one, and the file name
// comes last. The artist is not added twice on a second read, because tags() sets Title afresh
// before this runs.
void deriveTitle(TPlayEntry &e, const TRetrieveOptions &o) {
  if (!e.Title.isEmpty() && !e.Artist.isEmpty()) {
    e.Title = e.Artist + o.separator + e.Title;
  } else if (!e.Artist.isEmpty()) {
    e.Title = e.Artist;
  } else if (!e.Title.isEmpty() || !e.VideoTitle.isEmpty()) {
    if (!e.VideoTitle.isEmpty()) e.Title = e.VideoTitle;
  } else if (e.IsAddress) {
    e.Title = e.Name();
  } else {
    const QString name = e.Name().isEmpty() ? QFileInfo(e.FullPath).fileName() : e.Name();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // Only the last extension goes: "film.part1.mkv" becomes "film.part1". A dot in first place
    // does not count, so ".hidden" stays whole instead of becoming empty.
    e.Title = dot > 0 ? name.left(dot) : name;
  }
  // Can still happen when the entry has no usable name; after this the title is never empty.
  if (e.Title.isEmpty()) {
    e.Title = QStringLiteral("No Title");
    if (o.log) o.log(e.IsAddress ? QStringLiteral(" except - no title (url)") : QStringLiteral(" except - no title (not url)"));
  }
}

// "H:MM:SS" of milliseconds (negative times count as 0).
QString hms(std::int64_t ms) {
  // Whole seconds, rounded down: 3725999 ms gives 3725 s and "1:02:05". Hours are not padded and
  // do not wrap at 24.
  const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString orNA(const QString &text) { return text.isEmpty() ? QStringLiteral("N/A") : text; }

}  // namespace

// Takes whole numbers and plain decimals, which are rounded: "48000" gives 48000, "23.976" gives
// 24. Everything else gives 0, such as an empty text, "1 920", "1e5" or a number with blanks
// around it. Callers that must tell "none" from 0 have to test the text first.
std::int64_t InfoNumber(const QString &text) {
  if (text.isEmpty() || text != text.trimmed()) return 0;
  bool ok = false;
  const qlonglong whole = text.toLongLong(&ok);
  if (ok) return whole;
  // A plain decimal number: digits, one full stop, digits (QString::toDouble is locale-free).
  static const auto plain = [](const QString &t) {
    int dots = 0, digits = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
      const QChar c = t.at(i);
      if (c == QLatin1Char('.')) ++dots;
      else if (c.isDigit() && c.unicode() < 128) ++digits;
      else if (!(i == 0 && c == QLatin1Char('-'))) return false;
    }
    return dots == 1 && digits > 0;
  };
  if (!plain(text)) return 0;
  const double value = text.toDouble(&ok);
  // The bound lies just below the largest 64-bit value, about 9.22e18, so llround() cannot
  // overflow.
  if (!ok || !std::isfinite(value) || std::fabs(value) > 9.0e18) return 0;
  return std::int64_t(std::llround(value));
}

// Does nothing for a null entry or with notInfo set. An entry already read is skipped before the
// source is opened, unless its path is a Blu-ray one.
void RetrieveInfo(TPlayEntry *entry, TMediaInfoSource &source, const TRetrieveOptions &options) {
  if (!entry || options.notInfo) return;
  auto log = [&](const QString &text) {
    if (options.log) options.log(text);
  };
  log(QStringLiteral(" TPlayList.RetrieveInfo: ") + entry->FullPath);
  const bool bluRay = InfoReadEveryTime(entry->FullPath);
  if (entry->InfoRetrieved && !bluRay) {
    log(QStringLiteral(" Info already filled, exit."));
    return;
  }
  source.Open(entry->FullPath);
  Reader(*entry, source, options).run(bluRay);
  // Must follow run(), which sets the artist and titles it combines. It works without any answers
  // too, so an entry the source knows nothing about still gets a title.
  deriveTitle(*entry, options);
  entry->InfoRetrieved = true;
  source.Close();
}

bool InfoReadEveryTime(const QString &path) {
  // The extension is looked for anywhere in the path, in any case, so "index.BDMV" matches and so
  // does a path with more text behind it.
  const QString lower = path.toLower();
  return lower.contains(QLatin1String(".bdmv")) || lower.contains(QLatin1String(".mpls"));
}

namespace {

// Gives keys such as "2/0/Format". The name is added after arg() has run, so a "%" in it is left
// alone, and since the two numbers come first, names with their own "/" cannot clash.
QString recordKey(int kind, int index, const QString &key) { return QStringLiteral("%1/%2/").arg(kind).arg(index) + key; }

// Passes a source's answers on and keeps them.
class Recorder : public TMediaInfoSource {
 public:
  Recorder(TMediaInfoSource &s, bool &opened, QHash<QString, QString> &values) : s_(s), opened_(opened), values_(values) {}
  bool Open(const QString &path) override { return opened_ = s_.Open(path); }
  QString Get(int kind, int index, const QString &key) override {
    const QString value = s_.Get(kind, index, key);
    // Empty answers need no record: a lookup of an unknown key gives an empty string too.
    if (!value.isEmpty()) values_.insert(recordKey(kind, index, key), value);
    return value;
  }
  void Close() override { s_.Close(); }

 private:
  TMediaInfoSource &s_;
  bool &opened_;
  QHash<QString, QString> &values_;
};

}  // namespace

// Runs the real RetrieveInfo() and drops the scratch entry, so the keys asked for here cannot
// drift from those a later read asks for. Only what that pass asked for is kept: with a Blu-ray
// path and a title given, "Title" is never asked and stays empty. A later read should therefore
// use the same path and Blu-ray title.
TRecordedInfo::TRecordedInfo(const QString &path, bool isAddress, const QString &bluRayTitle, TMediaInfoSource &source) {
  TPlayEntry scratch;
  scratch.FullPath = path;
  scratch.IsAddress = isAddress;
  TRetrieveOptions options;
  options.bluRayTitle = [bluRayTitle] { return bluRayTitle; };
  Recorder recorder(source, opened_, values_);
  RetrieveInfo(&scratch, recorder, options);
}

QString TRecordedInfo::Get(int kind, int index, const QString &key) { return values_.value(recordKey(kind, index, key)); }

// Replaces each placeholder wherever it stands, in any letter case. With noTimes set, "{DURATION}"
// and "{POSITION}" stay in the text as they are, while "{REMAINS}" and "{TIME}" are still filled
// in.
QString FormatTitleText(const QString &templ, const TPlayEntry &e, const TTitleContext &ctx, bool noTimes) {
  QString text = templ;
  auto put = [&text](const char *placeholder, const QString &value) {
    text.replace(QLatin1String(placeholder), value, Qt::CaseInsensitive);
  };
  const bool video = e.VideoCount > 0;
  const bool audio = e.AudioCount > 0 && !e.AudioStreams.empty();
  // Null unless the entry has both a count and a stream list; each use below tests it. Only the
  // first audio stream is described, whichever one is playing.
  const RAudioStream *a = audio ? &e.AudioStreams.front() : nullptr;

  put("{ARTIST}", e.Artist);
  put("{TITLE}", e.Title);
  put("{FORMAT}", e.Extension());
  put("{FILENAME}", e.Name());
  put("{CODECS}", CodecsText(e));
  if (!noTimes) put("{DURATION}", hms(e.Duration));
  // Times come from the media file: the difference must not overflow.
  const std::int64_t remains = ctx.position <= 0 ? std::max<std::int64_t>(ctx.mediaDuration, 0)
                               : ctx.mediaDuration > ctx.position ? ctx.mediaDuration - ctx.position : 0;
  // At 4000 of 10000 ms this is 6000. A position of 0 or less gives the whole length, and one at
  // or past the end gives 0, not a negative time.
  put("{REMAINS}", hms(remains));
  if (!noTimes) put("{POSITION}", hms(ctx.position));
  put("{TIME}", QStringLiteral("%1:%2:%3")
                    .arg(ctx.now.hour(), 2, 10, QLatin1Char('0'))
                    .arg(ctx.now.minute(), 2, 10, QLatin1Char('0'))
                    .arg(ctx.now.second(), 2, 10, QLatin1Char('0')));
  put("{SIZE}", FormatFileSize(e.Size));
  put("{COUNT}", QString::number(ctx.count));
  put("{CURRENT}", QString::number(ctx.current + 1));
  put("{VideoFormat}", video ? e.VideoFormat : QString());
  put("{VideoFormatInfo}", video ? e.VideoFormatInfo : QString());
  put("{VideoFormatProfile}", video ? e.VideoFormatProfile : QString());
  put("{VideoDuration}", e.VideoDurationText);
  put("{VIDEOWIDTH}", video ? QString::number(e.VideoWidth) : QString());
  put("{VIDEOHEIGHT}", video ? QString::number(e.VideoHeight) : QString());
  put("{VideoAspectRatio}", video ? e.VideoAspectRatio : QStringLiteral("N/A"));
  put("{VideoFPS}", video ? e.VideoFrameRateText : QString());
  QString bitRate = video ? e.VideoBitRate : QString();
  // The overall rate stands in only when the context says the media has video, so a plain audio
  // file shows "N/A" here.
  if (bitRate.isEmpty() && ctx.mediaHasVideo) bitRate = e.OverallBitRate;
  put("{VIDEOBITRATE}", orNA(bitRate));
  put("{VIDEOBITRATEMODE}", orNA(video ? e.VideoBitRateMode.get() : e.OverallBitRateMode.get()));
  put("{AUDIOFORMAT}", a ? a->Format : QString());
  put("{AUDIOFORMATINFO}", a ? a->FormatInfo : QString());
  put("{AUDIOFORMATPROFILE}", a ? a->FormatProfile : QString());
  put("{AUDIODURATION}", a ? a->DurationText : QString());
  put("{AUDIOBITRATE}", orNA(a ? a->BitRate : QString()));
  put("{AUDIOBITRATEMODE}", orNA(a ? a->BitRateMode : QString()));
  put("{AUDIOSAMPLERATE}", orNA(a ? a->SamplingRate : QString()));
  put("{AUDIOCHANNELS}", orNA(a ? a->Channels : QString()));
  put("{AUDIOCHANNELSPOS}", a ? a->ChannelPositions : QString());
  put("{AUDIOLANGUAGE}", orNA(a ? a->Language : QString()));
  // The index counts from 0 and is shown from 1; "0" means no audio or no file loaded yet.
  put("{AUDIOSTREAM}", audio && ctx.fileLoaded ? QString::number(ctx.audioStreamIndex + 1) : QStringLiteral("0"));
  put("{AUDIOSTREAMSCOUNT}", QString::number(std::max(0, int(e.AudioCount))));
  return text;
}

// Joins the video codec and each audio stream, as in "AVC (avc1) + AAC (mp4a)". Without video the
// text starts with the first audio stream, with no leading " + ".
QString CodecsText(const TPlayEntry &e) {
  QString text;
  if (e.VideoCount > 0) text = e.VideoFormat + QStringLiteral(" (") + e.VideoCodecId + QLatin1Char(')');
  for (const RAudioStream &a : e.AudioStreams) {
    if (!text.isEmpty()) text += QStringLiteral(" + ");
    text += a.Format + QStringLiteral(" (") + a.CodecId + QLatin1Char(')');
  }
  return text;
}

// Builds the report as "label: value" lines ending in CR LF. lineIf() leaves out a line whose
// value is empty, while line() writes it regardless. Without a translate function the label keys
// themselves appear.
QString InfoText(const TPlayEntry &e, std::int64_t fileSize,
                 const std::function<QString(const QString &)> &translate) {
  QString out;
  auto tr = [&](const char *key) { return translate ? translate(QString::fromLatin1(key)) : QString::fromLatin1(key); };
  auto line = [&](const char *key, const QString &value) { out += tr(key) + QStringLiteral(": ") + value + QStringLiteral("\r\n"); };
  auto lineIf = [&](const char *key, const QString &value) {
    if (!value.isEmpty()) line(key, value);
  };
  auto blank = [&] { out += QStringLiteral("\r\n"); };

  line("Info.Location", e.FullPath);
  line("Info.FileName", e.Name());
  line("Info.FileFormat", e.Extension() + QStringLiteral(" (") + e.FormatCommercial + QLatin1Char(')'));
  // What the file has not told yet is said to be not known, never shown as 0 or "No".
  const QString notKnown = tr("Info.NotKnown");
  const bool read = e.InfoRetrieved;
  // e.Size picks the case, but the number shown is fileSize: -1 gives "0", and 0 for a local file
  // means not known yet. An address with size 0 still shows fileSize.
  line("Info.FileSize", e.Size == -1 ? QStringLiteral("0") : e.Size == 0 && !e.IsAddress ? notKnown : FormatFileSize(fileSize));
  line("Info.Duration", read ? e.DurationText : notKnown);
  line("Info.ChaptersNav", !read ? notKnown : e.HasMenu ? tr("Info.Yep") : tr("Info.Nope"));
  lineIf("Info.FIleOveralLBtr", e.OverallBitRate);
  lineIf("Info.FileOverallBtrMin", e.OverallBitRateMin);
  lineIf("Info.FileOverallBtrNom", e.OverallBitRateNominal);
  lineIf("Info.FileOverallBtrMax", e.OverallBitRateMax);
  lineIf("Info.FileOverallBtrMode", e.OverallBitRateMode);
  lineIf("Info.FileEncDate", e.EncodedDate);
  lineIf("Info.FileEncApp", e.EncodedApplication);
  lineIf("Info.FileEncLib", e.EncodedLibrary);
  lineIf("Info.FileEncAuthor", e.EncodedBy);
  blank();
  lineIf("Info.Artist", e.Artist);
  lineIf("Info.Title", e.Title);
  if (e.HasVideo) {
    blank();
    line("Info.Stream", tr("Info.TypeVideo"));
    line("Info.Duration", read ? e.VideoDurationText : notKnown);
    lineIf("Info.Codec", e.VideoFormat);
    lineIf("Info.vCodecProfile", e.VideoFormatProfile);
    lineIf("Info.vCodecID", e.VideoCodecId);
    lineIf("Info.vCodecVersion", e.VideoFormatVersion);
    line("Info.VideoSize", read ? QStringLiteral("%1 x %2 (%3)").arg(e.VideoWidth).arg(e.VideoHeight).arg(e.VideoAspectRatio) : notKnown);
    lineIf("Info.FrameRate", e.VideoFrameRateText);
    lineIf("Info.StreamSize", e.VideoStreamSize);
    lineIf("Info.BitRate", e.VideoBitRate);
    lineIf("Info.Standard", e.VideoStandard);
    lineIf("Info.WritingLibrary", e.VideoEncodedLibrary);
    lineIf("Info.EncodingSettings", e.VideoEncodingSettings);
    // deriveTitle() may have made the video title the entry's title, which already stands above;
    // it is then not repeated.
    if (e.VideoTitle != e.Title) lineIf("Info.Title", e.VideoTitle);
  }
  int k = 0;
  for (const RAudioStream &a : e.AudioStreams) {
    blank();
    line("Info.Stream", tr("Info.TypeAudio") + QStringLiteral(" #") + QString::number(++k));
    line("Info.Duration", a.DurationText);
    lineIf("Info.Codec", a.Format);
    lineIf("Info.vCodecProfile", a.FormatProfile);
    lineIf("Info.vCodecID", a.CodecId);
    lineIf("Info.SampleRate", a.SamplingRate);
    lineIf("Info.Channels", a.Channels);
    lineIf("Info.Bitrate", a.BitRate);
    lineIf("Info.StreamSize", a.StreamSizeText);
    lineIf("Info.Subs.Lang", a.Language);
    lineIf("Info.Title", a.Title);
  }
  k = 0;
  for (const RLanguageStream &t : e.TextStreams) {
    // Counted before the skip below, so a number stays the stream's place in the file: if the
    // first stream has nothing to show, the second is still "#2".
    ++k;
    if (t.Language.isEmpty() && t.Format.isEmpty() && t.Title.isEmpty()) continue;
    blank();
    line("Info.Stream", tr("Info.TypeText") + QStringLiteral(" #") + QString::number(k));
    lineIf("Info.Subs.Lang", t.Language);
    lineIf("Info.Subs.sFormat", t.Format);
    lineIf("Info.Subs.sTitle", t.Title);
  }
  return out;
}

QString FormatFileSize(std::int64_t size) {
  static const struct {
    std::int64_t unit;
    const char *name;
  } units[] = {{std::int64_t(1) << 30, "GB"}, {std::int64_t(1) << 20, "MB"}, {1024, "KB"}};
  for (const auto &u : units)
    if (size >= u.unit) return QStringLiteral("%1 %2").arg(double(size) / double(u.unit), 0, 'f', 2).arg(QLatin1String(u.name));
  return QString::number(size) + QStringLiteral(" Byte(s)");
}
