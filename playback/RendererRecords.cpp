/*
 * Turns settings into the records the renderer library reads: FillRendererSetup for an open,
 * FillAudioParams and BuildSubsParams for sound and subtitles. Numbers and flags are copied into
 * the record, while texts go into a TRecordTexts and the record keeps bare pointers to them, so
 * the text store and the filter vectors have to stay alive and unchanged as long as the record is
 * used. Two sources are read for codecs: the settings in memory give the selected index and the
 * filter lists, and the settings file gives the elements that index picks from. Media folders and
 * the settings file are read through the user-file helpers, and a failed read falls back to
 * defaults.
 */
#include "playback/RendererRecords.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Colors.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace S = qx::settings;

// Position k here is slot k of the record's array, and the name is also the second half of the
// schema key: slot 1 is looked up as "Splitters.MP4MOV". Reordering the names would therefore put
// a choice in the wrong slot.
const char *const kSplitterItems[KM_SPLITTER_COUNT] = {"MPEG", "MP4MOV", "OGGOGM", "RealMedia",
                                                       "MKV",  "FLV",    "AVI",    "WM"};
const char *const kVideoDecoderItems[KM_VDEC_COUNT] = {"XVID", "DIVX", "MPEG12", "AVC",
                                                       "VC1",  "VP",   "Theora", "RealVideo"};
const char *const kAudioDecoderItems[KM_ADEC_COUNT] = {"MP",   "AC3",  "DTS",       "AAC",
                                                       "Vorbis", "FLAC", "RealAudio", "PCM"};
// Slot 14 has no setting behind it; the null entry keeps "MP4" and the names after it at their own
// positions.
const char *const kSplitterFlagNames[KM_SPLITTER_FLAG_COUNT] = {
    "CDDA", "CDXA", "VTS", "FLIC", "D2V", "DTSAC3", "MATROSKA", "SHOUTCAST", "REALMEDIA", "AVI",
    "OGG",  "MPEG", "MPA", "DSM",  nullptr, "MP4",  "FLV",      "FLAC",      "WAVPACK",   "MPAC"};
const char *const kVideoFlagNames[KM_VIDEO_FLAG_COUNT] = {
    "MPEG1", "MPEG2", "RV",      "H264DXVA", "VC1DXVA", "MPEG2DXVA", "WMV3DXVA", "H264",
    "VC1",   "FLV4",  "VP62",    "VP8",      "XVID",    "DIVX",      "MSMPEG4",  "WMV",
    "SVQ",   "H263",  "THEORA",  "AMVV",     "INDEO",   "MJPEG",     "CSCD",     "TSCC",
    "QTRLE", "DV",    "UTVD",    "DIRAC",    "LAGARITH", "APPLEPR",  "CVID"};
const char *const kAudioFlagNames[KM_AUDIO_FLAG_COUNT] = {
    "RA",  "MPA", "DTS",  "LPCM", "AC3", "AAC", "PS2AUD", "VORBIS", "FLAC",   "NELLY",   "AMR",
    "PCM", "ALAC", "QDM2", "ALS", "WV",  "MPC", "APE",    "DSP_TS", "WMAPRO", "WMALOSS", "WMA12"};

// The length is passed explicitly, so the copy does not depend on a terminator. The returned
// pointer may lie inside the string object itself when the text is short, which is why the
// container must not move its elements.
const char16_t *TRecordTexts::Add(const QString &text) {
  texts_.emplace_back(reinterpret_cast<const char16_t *>(text.utf16()),
                      static_cast<std::size_t>(text.size()));
  return texts_.back().c_str();
}

std::int32_t RendererCodeFor(int rendererType) {
  // The setting is the index, so the bound below has to match the table's last position. For
  // example, type 6 gives 8, and type 9 is outside the table and gives 1, the same code as type 2.
  static const std::int32_t codes[] = {2, 3, 1, 4, 0, 5, 8, 7, 6};
  if (rendererType < 0 || rendererType > 8) return 1;
  return codes[rendererType];
}

bool MapSubTextureMaxRes(int setting, std::int32_t *field) {
  // Setting 1 gives 6 and setting 5 gives 1. A rejected setting leaves the field untouched, and
  // FillRendererSetup relies on that, since it ignores the result.
  static const std::int32_t codes[] = {0, 6, 7, 8, 9, 1, 2, 3, 4, 5};
  if (setting < 0 || setting > 9) return false;
  *field = codes[setting];
  return true;
}

namespace {

// Decimal with sign, "$hex" or "0xhex"; false when the text is not such a number.
bool ParseInteger(const QString &raw, qint64 *value) {
  // Blanks around the number are dropped before the prefix is tested, so " $1F" and "0x1f" both
  // give 31. The prefix has to come first: "-$1F" matches neither hex form and fails as a decimal.
  const QString text = raw.trimmed();
  bool ok = false;
  if (text.startsWith(QLatin1Char('$')))
    *value = text.mid(1).toLongLong(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    *value = text.mid(2).toLongLong(&ok, 16);
  else
    *value = text.toLongLong(&ok, 10);
  return ok;
}

// An integer setting: 0 when missing, its default when present but not a number.
std::int32_t IntOrDefault(const CXMLPrefs &prefs, const S::Setting<int> &setting) {
  if (!setting.exists(prefs)) return 0;
  qint64 v = 0;
  // A number that does not fit 32 bits counts as unreadable instead of wrapping: "$FFFFFFFF" is
  // 4294967295, above INT32_MAX, so the default is returned, not -1.
  if (!ParseInteger(setting.text(prefs), &v) || v < INT32_MIN || v > INT32_MAX) return setting.def();
  return static_cast<std::int32_t>(v);
}

// A missing or empty attribute, any text beginning with "0" and "false" in any letter case are
// false; every other text is true, so "-1" and "1" both count as set.
bool AttributeBool(const pugi::xml_node &element, const char *name) {
  const pugi::xml_attribute a = CXMLPrefs::FindAttribute(element, QString::fromLatin1(name));
  if (!a) return false;
  const QString v = QString::fromUtf8(a.value()).trimmed();
  if (v.isEmpty() || v.startsWith(QLatin1Char('0'))) return false;
  return v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// A missing attribute and an empty one both come out as an empty text, so callers cannot tell them
// apart.
QString AttributeText(const pugi::xml_node &element, const char *name) {
  const pugi::xml_attribute a = CXMLPrefs::FindAttribute(element, QString::fromLatin1(name));
  return a ? QString::fromUtf8(a.value()) : QString();
}

bool NameIs(const pugi::xml_node &n, const char *name) {
  return n.type() == pugi::node_element &&
         QString::fromUtf8(n.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

// A settings file larger than this is not read for its codec choices.
constexpr qint64 kMaxCodecFileBytes = qint64(512) << 20;

std::int32_t ColorSettingValue(const QString &raw) {
  return qx::platform::colorFromSettingText(raw, nullptr);
}

// Each call adds three texts, even empty ones, so the pointers of a choice read from an element
// are not null, unlike those of an all-zero TCodecChoice. Clearing `texts` invalidates every
// choice made with it.
TCodecChoice CodecChoiceFromElement(const pugi::xml_node &e, TRecordTexts &texts) {
  TCodecChoice c{};
  c.IsInternal = Flag(AttributeBool(e, "IsInternal"));
  c.IsCustom = Flag(AttributeBool(e, "IsCustom"));
  c.Clsid = texts.Add(AttributeText(e, "Clsid"));
  c.Name = texts.Add(AttributeText(e, "Name"));
  c.Path = texts.Add(AttributeText(e, "Path"));
  return c;
}

bool TCodecChoiceReader::Load(const QString &path) {
  // Dropping the old document first means that a failed reload cannot leave choices from an
  // earlier file.
  doc_.reset();
  loaded_ = false;
  // Read on a media-read thread within the window's wait (platform/UserFiles.h): a data folder
  // that does not answer leaves every choice at its default.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, kMaxCodecFileBytes);
  // Only a folder that does not answer is logged; other failures, such as a missing file, just
  // return false.
  if (!read.ok()) {
    if (read.answer == qx::platform::FileAnswer::NotAnswering)
      LogMsgW(QStringLiteral("The codec choices are not read: ") + path + QLatin1Char(' ') + read.why);
    return false;
  }
  const QByteArray &bytes = read.bytes;
  // The parser works on its own copy of the bytes, so the document stays valid after `read` goes
  // out of scope.
  loaded_ = static_cast<bool>(doc_.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
  // A parse error can leave the part read so far in the document; it is dropped so that no choice
  // comes from half a file.
  if (!loaded_) doc_.reset();
  return loaded_;
}

// Finds the setting's row in the schema, takes the element path from the row and the index from
// `prefs`, then walks that element's children in the loaded file. Each step that fails returns an
// all-zero choice, whose text pointers are null.
TCodecChoice TCodecChoiceReader::Choice(const CXMLPrefs &prefs, const QString &group,
                                        const QString &item, TRecordTexts &texts) const {
  const S::Setting<int> selected = S::Codecs_Choice.find(group + QLatin1Char('.') + item);
  if (!selected.bound()) return TCodecChoice{};
  const QString path = S::ElementOf(*selected.row());
  const int index = selected.get(prefs);
  if (!loaded_ || index < 0) return TCodecChoice{};
  const pugi::xml_node root = doc_.document_element();
  if (!NameIs(root, "APP")) return TCodecChoice{};
  const pugi::xml_node element = CXMLPrefs::FindElement(root, path);
  if (!element) return TCodecChoice{};
  int i = 0;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    // Only elements count towards the index; comments and text between them are skipped. With
    // children A, a comment and B, index 1 gives B.
    if (child.type() != pugi::node_element) continue;
    if (i++ == index) return CodecChoiceFromElement(child, texts);
  }
  return TCodecChoice{};
}

// The rows are copied out while the document is at hand, and their texts go to `texts`, so the
// result does not point into the settings document. A missing root or list gives an empty vector.
std::vector<TCodecChoice> ReadFilterList(CXMLPrefs &prefs, const qx::settings::Element &listElement,
                                         TRecordTexts &texts) {
  return prefs.WithDocument([&](pugi::xml_node root) {
    std::vector<TCodecChoice> list;
    if (!root) return list;
    const pugi::xml_node holder = S::FindList(root, listElement);
    if (!holder) return list;
    for (pugi::xml_node f = holder.first_child(); f; f = f.next_sibling())
      if (S::IsListItem(f, listElement)) list.push_back(CodecChoiceFromElement(f, texts));
    return list;
  });
}

// Works in two steps: the rows are first copied out of the settings, then the text is built from
// those copies, on a media-read thread if a recursive row needs the disk. With the rows "C" and
// "D", neither recursive, the result is "|C|D".
QString SubtitleFolderText(CXMLPrefs &prefs, const QString &mediaPath) {
  if (!S::Subtitles_Folder_Use.get(prefs)) return QString();
  struct TFolder {
    QString src;
    bool recursive = false;
  };
  const std::vector<TFolder> folders = prefs.WithDocument([&](pugi::xml_node root) {
    std::vector<TFolder> list;
    if (!root) return list;
    const pugi::xml_node folder = S::FindList(root, S::Subtitles_Folder_List);
    if (!folder) return list;
    for (pugi::xml_node dir = folder.first_child(); dir; dir = dir.next_sibling()) {
      if (!S::IsListItem(dir, S::Subtitles_Folder_List)) continue;
      // Folders are written with "/" on this system, whatever separator the settings hold.
      list.push_back({AttributeText(dir, "src").replace(QLatin1Char('\\'), QLatin1Char('/')), AttributeBool(dir, "Recursive")});
    }
    return list;
  });
  // Captured by value so that it can run on another thread without touching this call's locals.
  const auto text = [folders, mediaPath](bool mediaExists) {
    QString out;
    for (const TFolder &dir : folders) {
      if (dir.recursive && mediaExists) {
        QString rel = dir.src;
        // The leading dot is cut because the folder is joined to the media's own: with media in
        // /v/film, "./Subs" becomes "/Subs" and the base is /v/film/Subs.
        if (rel.startsWith(QLatin1Char('.'))) rel.remove(0, 1);
        const QString base = QDir::cleanPath(QFileInfo(mediaPath).absolutePath() + QLatin1Char('/') + rel);
        if (qx::platform::LookAtUserFile(base).isDir) {
          // Only the direct subfolders are listed, hidden ones included, in name order.
          const QStringList subs =
              QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
          for (const QString &sub : subs) out += QLatin1Char('|') + dir.src + QLatin1Char('/') + sub;
        }
        // A recursive row gives its subfolders but not itself: "./Subs" holding a and b adds
        // "|./Subs/a|./Subs/b", and nothing when the base is no folder. If the media file is not
        // there, the row is added as it stands instead.
        continue;
      }
      out += QLatin1Char('|') + dir.src;
    }
    return out;
  };
  // Only a folder searched below the media's own needs a look at the media.
  if (std::none_of(folders.begin(), folders.end(), [](const TFolder &f) { return f.recursive; })) return text(false);
  // The media file and the folders beside it are looked at on a media-read thread, within the
  // window's wait: when they do not answer, the folders are given as for a file that is not there.
  const std::optional<QString> looked = qx::platform::AskUserFile<QString>(
      [mediaPath, text] { return text(!mediaPath.isEmpty() && qx::platform::LookAtUserFile(mediaPath).exists); });
  // An empty text is a valid answer too; only a missing one means the wait ended without a result.
  if (looked) return *looked;
  LogMsgW(QStringLiteral("The file does not answer; its subtitle folders are given as they stand: ") + mediaPath);
  return text(false);
}

// One setting drives two fields: 0 turns normalizing off, 1 sets both Normalize and
// NormalizeMode1, and any other value sets Normalize alone.
void FillAudioParams(const CXMLPrefs &prefs, TAudioParams &p, TRecordTexts &texts) {
  const int norm = S::AudioSw_Norm.get(prefs);
  p.Enabled = Flag(S::AudioSw_Enabled.get(prefs));
  p.DownSample = Flag(S::AudioSw_DownSamp.get(prefs));
  p.ShiftMs = S::AudioSw_Shift.get(prefs);
  p.Normalize = Flag(norm != 0);
  p.Regain = Flag(S::AudioSw_Regain.get(prefs));
  p.NormalizeMode1 = Flag(norm == 1);
  p.Boost = S::AudioSw_Boost.get(prefs);
  // This drops every text added before, so a store shared with another record in use would leave
  // that record with dangling pointers.
  texts.Clear();
  p.OutDevice = texts.Add(S::Sound_OutDevice.get(prefs));
}

// Does not clear `texts`: each call adds the font name, and emptying the store is left to the
// caller. Fields read with `iOr` become 0 when the setting is missing, while those read with `i`
// take what the setting's own get() returns. The delay is clamped to ±2.0e9 before rounding, which
// keeps it inside 32 bits; 12.5 becomes 13.
TSubsParams BuildSubsParams(const CXMLPrefs &prefs, bool subsDebug, TRecordTexts &texts) {
  auto i = [&](const S::Setting<int> &k) { return k.get(prefs); };
  auto iOr = [&](const S::Setting<int> &k) { return IntOrDefault(prefs, k); };
  auto flag = [&](const S::Setting<bool> &k) { return Flag(k.get(prefs)); };
  auto color = [&](const S::Setting<QString> &k) { return ColorSettingValue(k.get(prefs)); };

  TSubsParams s{};
  s.AlignLeft = i(S::Subtitles_View_Align_Left);
  s.AlignTop = i(S::Subtitles_View_Align_Top);
  s.AlignRight = i(S::Subtitles_View_Align_Right);
  s.AlignBottom = i(S::Subtitles_View_Align_Bottom);
  s.AlignPos = i(S::Subtitles_View_Align_Pos);
  s.BorderType = iOr(S::Subtitles_View_Border_Type);
  s.BorderWidth = iOr(S::Subtitles_View_Border_BWidth);
  s.ShadowDepth = iOr(S::Subtitles_View_Border_SDepth);
  s.PrimaryColor = color(S::Subtitles_View_Colors_Primary);
  s.OutlineColor = color(S::Subtitles_View_Colors_Outline);
  s.ShadowColor = color(S::Subtitles_View_Colors_Shadow);
  s.FontCharset = i(S::Subtitles_View_Font_Charset);
  s.FontName = texts.Add(S::Subtitles_View_Font_Name.get(prefs));
  s.FontSize = iOr(S::Subtitles_View_Font_Size);
  s.FontScaleX = iOr(S::Subtitles_View_Font_ScaleX);
  s.FontScaleY = iOr(S::Subtitles_View_Font_ScaleY);
  s.FontWeight = S::Subtitles_View_Font_Bold.get(prefs) ? 700 : 400;
  std::memset(s.Reserved, 0, sizeof s.Reserved);
  s.PreBuffer = flag(S::Subtitles_PreBuf);
  s.Buffer = flag(S::Subtitles_Buffer);
  s.ForcedOnly = flag(S::Subtitles_ForcedOnly);
  s.Poligonize = flag(S::Subtitles_Poligonize);
  s.FlipPicture = flag(S::Subtitles_FlipPic);
  s.FlipSubtitles = flag(S::Subtitles_FlipSubs);
  // The delay may carry a fraction of a millisecond; the record holds whole ones.
  s.DelayMs = static_cast<std::int32_t>(std::lround(std::clamp(S::Subtitles_View_Timing_Delay.get(prefs), -2.0e9, 2.0e9)));
  s.SpeedSubs = i(S::Subtitles_View_Timing_SpdSubs);
  s.SpeedVideo = i(S::Subtitles_View_Timing_SpdVid);
  s.BlockVSFilter = flag(S::Subtitles_BlockVSFilter);
  s.PicHorizontal = iOr(S::Subtitles_PicSize_Horiz);
  s.PicVertical = i(S::Subtitles_PicSize_Vert);
  s.PicResolution = i(S::Subtitles_PicSize_Resolution);
  s.PicWidth = i(S::Subtitles_PicSize_W);
  s.PicHeight = i(S::Subtitles_PicSize_H);
  s.LoadingIdx = i(S::Subtitles_Loading_Idx);
  s.LoadingExternal = flag(S::Subtitles_Loading_External);
  s.LoadingEmbedded = flag(S::Subtitles_Loading_Embedded);
  s.Debug = Flag(subsDebug);
  s.UseMediaFPS = flag(S::Subtitles_UseMediaFPS);
  return s;
}

// Resets the texts, copies the plain settings, then collects the filter lists, codec choices and
// subtitle folders. The same `texts` serves all of them, so it must not be cleared again part-way
// through.
void FillRendererSetup(TRendererSetup &s, CXMLPrefs &prefs, const TSetupInputs &in,
                       TRecordTexts &texts, std::vector<TCodecChoice> &blocked,
                       std::vector<TCodecChoice> &custom) {
  auto i = [&](const S::Setting<int> &k) { return k.get(prefs); };
  auto flag = [&](const S::Setting<bool> &k) { return Flag(k.get(prefs)); };
  auto real = [&](const S::Setting<double> &k) { return static_cast<float>(k.get(prefs)); };
  texts.Clear();

  s.MainWindow = in.mainWindow;
  s.VideoWindow = in.videoWindow;

  s.RendererCode = RendererCodeFor(i(S::Video_Renderer_Type));
  s.VmrYuv = flag(S::Video_Renderer_VMR_YUV);
  s.VmrAC = flag(S::Video_Renderer_VMR_AC);
  s.VmrDecim = flag(S::Video_Renderer_VMR_Decim);
  s.VmrShrink = flag(S::Video_Renderer_VMR_Shrink);
  s.EvrQoS = flag(S::Video_Renderer_EVR_QoS);
  const int surface = i(S::Video_Renderer_VMR_Surface);
  // An out-of-range value is skipped, so the record keeps what the caller or an earlier fill put
  // there; the resizer and the hardware check below do the same.
  if (surface >= 0 && surface <= 2) s.VmrSurface = surface;
  const int resizer = i(S::Video_Renderer_Common_Resizer);
  if (resizer >= 0 && resizer <= 5) s.Resizer = resizer;
  s.VmrMixer = flag(S::Video_Renderer_VMR_Mixer);
  s.EvrBuffers = i(S::Video_Renderer_EVR_Bufs);
  // The sense is reversed: the setting says that DXVA is on, the field that it is off.
  s.DxvaOff = S::Video_BCS_DXVA.get(prefs) ? 0 : -1;
  if (in.hwCompatCheck >= 0 && in.hwCompatCheck <= 3) s.HwCompatCheck = in.hwCompatCheck;
  s.HwOffForSD = Flag(in.hwOffForSD);

  s.SubTextureBufSize = i(S::Subtitles_Texture_BufSz);
  MapSubTextureMaxRes(i(S::Subtitles_Texture_MaxRes), &s.SubTextureMaxRes);
  s.SubTexturePow2 = flag(S::Subtitles_Texture_Pow2);
  s.SubTextureAnim = flag(S::Subtitles_Texture_Anim);

  s.SyncVideo = flag(S::Video_Renderer_Sync_Vid);
  s.SyncDisplay = flag(S::Video_Renderer_Sync_Disp);
  s.SyncNearest = flag(S::Video_Renderer_Sync_Near);
  s.SyncLineDelta = i(S::Video_Renderer_Sync_LineDelta);
  s.SyncColumnDelta = i(S::Video_Renderer_Sync_ColDelta);
  s.SyncCycleDelta = real(S::Video_Renderer_Sync_CycleDelta);
  s.SyncTargetOffset = real(S::Video_Renderer_Sync_TargetOffset);
  s.SyncControlLimit = real(S::Video_Renderer_Sync_ControlLimit);

  s.LogOpen = Flag(in.logOpen);
  s.LogPath = texts.Add(in.logPath);

  blocked = ReadFilterList(prefs, S::Codecs_Blocked_List, texts);
  custom = ReadFilterList(prefs, S::Codecs_Custom_List, texts);
  // The addresses are taken after both vectors have their final contents; adding a row to either
  // later could move the array and leave the record pointing at freed memory.
  s.BlockedFilters = blocked.empty() ? nullptr : blocked.data();
  s.BlockedFilterCount = static_cast<std::int32_t>(blocked.size());
  s.CustomFilters = custom.empty() ? nullptr : custom.data();
  s.CustomFilterCount = static_cast<std::int32_t>(custom.size());

  // The settings file is read once for all 25 choices.
  TCodecChoiceReader codecs;
  // The result is not needed: after a failed load every choice below is all zeros. The reader ends
  // with this function, which is fine because the choices' texts were copied into `texts`.
  codecs.Load(in.codecFile);
  auto choice = [&](const char *group, const char *item) {
    return codecs.Choice(prefs, QLatin1String(group), QLatin1String(item), texts);
  };
  for (int k = 0; k < KM_SPLITTER_COUNT; ++k) s.Splitters[k] = choice("Splitters", kSplitterItems[k]);
  for (int k = 0; k < KM_SPLITTER_FLAG_COUNT; ++k)
    s.SplitterFlags[k] =
        kSplitterFlagNames[k] ? flag(S::Codecs_SplitterFlag.find(QLatin1String(kSplitterFlagNames[k]))) : -1;
  for (int k = 0; k < KM_VDEC_COUNT; ++k) s.VideoDecoders[k] = choice("Video", kVideoDecoderItems[k]);
  for (int k = 0; k < KM_VIDEO_FLAG_COUNT; ++k)
    s.VideoFlags[k] = flag(S::Codecs_VideoFlag.find(QLatin1String(kVideoFlagNames[k])));
  for (int k = 0; k < KM_ADEC_COUNT; ++k) s.AudioDecoders[k] = choice("Audio", kAudioDecoderItems[k]);
  for (int k = 0; k < KM_AUDIO_FLAG_COUNT; ++k)
    s.AudioFlags[k] = flag(S::Codecs_AudioFlag.find(QLatin1String(kAudioFlagNames[k])));
  s.DvdNavigator = choice("DVD", "Navigator");

  s.AddSound = flag(S::Sound_AddSound);
  s.BatteryBorderColor = i(S::Core_Battery_Colors_Border);
  s.BatteryBackColor = i(S::Core_Battery_Colors_Back);
  s.BatteryLowColor = i(S::Core_Battery_Colors_Low);
  s.BatteryMiddleColor = i(S::Core_Battery_Colors_Middle);
  s.BatteryHighColor = i(S::Core_Battery_Colors_Hight);
  // May wait for the disk when a recursive folder is set, but only within the limit that
  // AskUserFile keeps.
  s.SubtitleFolders = texts.Add(SubtitleFolderText(prefs, in.mediaPath));
  s.Generation = in.generation;
}
