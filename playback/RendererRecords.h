#pragma once
// Filling the renderer library's records from the settings: the set-up record, codec
// choices, audio and subtitle records, and the maps between setting values and library codes.
#include "core/Setting.h"
#include "renderer/KMRendererApi.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CXMLPrefs;

// A text as the library's UTF-16 characters; an empty text's c_str() is a pointer to an empty
// string.
inline std::u16string WideText(const QString &text) {
  return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
}

// UTF-16 texts that records point at. Pointers stay valid until Clear() (a deque never moves
// its elements).
class TRecordTexts {
 public:
  const char16_t *Add(const QString &text);
  void Clear() { texts_.clear(); }
  std::size_t Count() const { return texts_.size(); }

 private:
  std::deque<std::u16string> texts_;
};

// Library renderer code for "Video.Renderer.Type": 0→2, 1→3, 2→1, 3→4, 4→0, 5→5, 6→8, 7→7,
// 8→6; any other value gives 1.
std::int32_t RendererCodeFor(int rendererType);
// "Subtitles.Texture.MaxRes" 0..9 mapped to the library's code; false (field unchanged) for
// other values.
bool MapSubTextureMaxRes(int setting, std::int32_t *field);
// A colour setting: a class-library colour name ("clYellow", any letter case) or a number
// (decimal, "$hex" or "0xhex"). 0 for anything else.
std::int32_t ColorSettingValue(const QString &text);
// -1 for true, 0 for false.
inline std::int32_t Flag(bool on) { return on ? -1 : 0; }

// Codec choices read from the settings file as last saved. Load() reads the file once; every
// Choice() after it answers from that copy, so one set-up reads the file once.
class TCodecChoiceReader {
 public:
  // Reads `path`; a missing or unreadable file (false) leaves no document, so every choice
  // is all zeros.
  bool Load(const QString &path);
  bool IsLoaded() const { return loaded_; }
  // The choice for one item: the child number S::Codecs_Choice "<group>.<item>" (read from
  // `prefs`, the settings in memory) of that key's element in the file. All zeros when the
  // schema has no such item, the element is missing or the index is out of range.
  TCodecChoice Choice(const CXMLPrefs &prefs, const QString &group, const QString &item,
                      TRecordTexts &texts) const;

 private:
  pugi::xml_document doc_;
  bool loaded_ = false;
};

// One TCodecChoice from an element's attributes IsInternal, IsCustom, Clsid, Name, Path.
TCodecChoice CodecChoiceFromElement(const pugi::xml_node &element, TRecordTexts &texts);
// The rows of a filter list (Codecs_Blocked_List, Codecs_Custom_List) in the settings in
// memory, in document order.
std::vector<TCodecChoice> ReadFilterList(CXMLPrefs &prefs, const qx::settings::Element &list,
                                         TRecordTexts &texts);

// The extra subtitle folders for the media file `mediaPath`: "|src" per element
// /APP/SUBTITLES/FOLDER/DIR (recursive ones expand to their existing subfolders); empty when
// "Subtitles.Folder.Use" is off.
QString SubtitleFolderText(CXMLPrefs &prefs, const QString &mediaPath);

// The audio record from the "AudioSw." settings and "Sound.OutDevice".
void FillAudioParams(const CXMLPrefs &prefs, TAudioParams &params, TRecordTexts &texts);
// The subtitle record from the "Subtitles." settings; an unreadable value takes its default.
TSubsParams BuildSubsParams(const CXMLPrefs &prefs, bool subsDebug, TRecordTexts &texts);

// What a set-up needs besides the settings.
struct TSetupInputs {
  std::uint32_t mainWindow = 0;
  std::uint32_t videoWindow = 0;
  QString logPath;        // "QX_video.log" in the data folder
  bool logOpen = false;   // the session log is open
  QString codecFile;      // "QX.xml" of the data folder
  QString mediaPath;      // the file about to be opened (subtitle folders)
  std::uint32_t generation = 0;
  int hwCompatCheck = 3;  // the video decoder's hardware values (HwDecoderValues)
  bool hwOffForSD = true;
};

// Fills `setup` for the next open. Fields whose setting is out of range keep their value.
// Texts go to `texts` (cleared first) and filter arrays to `blocked` / `custom`, which must
// outlive the library's use of the record.
void FillRendererSetup(TRendererSetup &setup, CXMLPrefs &prefs, const TSetupInputs &in,
                       TRecordTexts &texts, std::vector<TCodecChoice> &blocked,
                       std::vector<TCodecChoice> &custom);

// Item names of the codec groups, in record order.
extern const char *const kSplitterItems[KM_SPLITTER_COUNT];
extern const char *const kVideoDecoderItems[KM_VDEC_COUNT];
extern const char *const kAudioDecoderItems[KM_ADEC_COUNT];
extern const char *const kSplitterFlagNames[KM_SPLITTER_FLAG_COUNT];  // nullptr: always -1
extern const char *const kVideoFlagNames[KM_VIDEO_FLAG_COUNT];
extern const char *const kAudioFlagNames[KM_AUDIO_FLAG_COUNT];
