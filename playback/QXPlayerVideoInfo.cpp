// Filters, media information, languages and diagnostics of the media engine.
#include "core/SessionLog.h"
#include "playback/RendererRecords.h"
#include "playback/QXPlayerVideo.h"

// Passes questions and commands about filters, media details, languages and diagnostics to the
// playback library, turning its wide strings and out-parameters into Qt and C++ values. Without a
// library pointer the getters answer with false, 0, null or empty text, so callers can't tell that
// from a real empty result. GetExtMediaInfo passes no path: it depends on an earlier
// ExtMediaInfoOpen, and ExtMediaInfoClose ends that use.
bool CQXPlayerVideo::ExtMediaInfoOpen(const QString &path) {
  if (!Lib()) return false;
  const std::u16string wide = WideText(path);
  return SUCCEEDED(Lib()->Lib_System_ExtMediaInfoOpen(wide.c_str()));
}

QString CQXPlayerVideo::GetExtMediaInfo(int kind, int index, const QString &key) {
  if (!Lib()) return QString();
  const std::u16string wide = WideText(key);
  return ReadLibraryText(
      [&](char16_t **t) { Lib()->Lib_System_GetExtMediaInfo(kind, index, wide.c_str(), t); });
}

void CQXPlayerVideo::ExtMediaInfoClose() {
  if (Lib()) Lib()->Lib_System_ExtMediaInfoClose();
}

void *CQXPlayerVideo::GetGraph() {
  if (!Bound()) return nullptr;
  void *graph = nullptr;
  // A failed call gives null even if the library had already written to the pointer.
  if (FAILED(Bound()->Lib_System_GetGraph(&graph))) return nullptr;
  return graph;
}

// Returns the number of filters, not their names; it bounds the look-ahead in GetFilterCaption.
int CQXPlayerVideo::GetFilterNames() {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Filters_GetFiltersCount(&count);
  return count;
}

QString CQXPlayerVideo::GetFilterCaption(int index) {
  if (!Bound()) return QString();
  auto nameOf = [this](int i) {
    return ReadLibraryText([&](char16_t **t) { Bound()->Lib_Filters_GetFilterName(i, t); });
  };
  // Captions need not be unique: with five filters and the subtitle filter at index 2, indexes 2
  // and 3 both give filter 3's name. At index 4 it keeps its own name, as nothing follows.
  QString name = nameOf(index);
  // The subtitle filter shows under the name of the filter after it, when there is one.
  if (name.contains(QLatin1String("VobSub Filter")) && index + 1 < GetFilterNames())
    name = nameOf(index + 1);
  return name;
}

bool CQXPlayerVideo::FilterHasPropertyPage(int index) {
  if (!Lib()) return false;
  std::int32_t has = 0;
  Lib()->Lib_Filters_HasPropertyPage(index, &has);
  return has != 0;
}

bool CQXPlayerVideo::ShowFilterProperty(const QString &name, std::uint32_t parent, int index) {
  if (!Lib()) return false;
  const std::u16string wide = WideText(name);
  const HRESULT r = Lib()->Lib_Filters_ShowFilterProperty(
      wide.c_str(), parent ? parent : host_->MainWindowHandle(), index);
  // Only a missing property page is told on screen; other failures reach the caller just as false.
  if (r == E_NOTIMPL) host_->ShowOSD(host_->Translate(QStringLiteral("OSD.FilterPageNotSupported")));
  return SUCCEEDED(r);
}

int CQXPlayerVideo::GetMultiPropsCount(int filterIndex) {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Filters_MultiProps_GetCount(filterIndex, &count);
  return count;
}

QString CQXPlayerVideo::GetMultiPropsName(int filterIndex, int streamIndex, int *group, int *state) {
  // These stay -1 when no library is bound, and the caller's group and state, which may each be
  // null, are still written.
  std::int32_t g = -1, s = -1;
  QString name;
  if (Bound()) {
    const char16_t *text = nullptr;
    Bound()->Lib_Filters_MultiProps_GetName(filterIndex, streamIndex, &text, &g, &s);
    // Copies the text; the library's pointer is not freed here.
    if (text) name = QString::fromUtf16(text);
  }
  if (group) *group = g;
  if (state) *state = s;
  return name;
}

// Takes the stream before the filter, the reverse of GetMultiPropsName. Both are ints, so the
// compiler won't notice a swap.
bool CQXPlayerVideo::SetMultiPropsStream(int streamIndex, int filterIndex) {
  if (!Lib()) return false;
  std::int32_t accepted = 0;
  Lib()->Lib_Filters_MultiProps_SetStream(streamIndex, filterIndex, &accepted);
  if (!accepted) host_->ShowOSD(host_->Translate(QStringLiteral("SubProps.Failed")));
  return accepted != 0;
}

int CQXPlayerVideo::GetLangsCount() {
  if (!Lib()) return 0;
  std::int32_t count = 0;
  Lib()->Lib_System_GetLangsCount(&count);
  return count;
}

QString CQXPlayerVideo::GetLangName(int index) {
  if (!Lib()) return QString();
  return ReadLibraryText([&](char16_t **t) { Lib()->Lib_System_GetLangName(index, t); });
}

void CQXPlayerVideo::ShowDebugInfo(bool show) {
  if (!Lib() || !FileLoaded()) return;
  Lib()->Lib_System_ShowDebugInfo(Flag(show));
  // The video position is updated after switching the display on and off alike.
  host_->PlayerUpdateVideoPosition();
}

void CQXPlayerVideo::ShowStats(bool show) {
  if (!Lib() || !FileLoaded()) return;
  Lib()->Lib_System_ShowStats(Flag(show));
  host_->PlayerUpdateVideoPosition();
}

QString CQXPlayerVideo::GetFFMpegCompiler() {
  if (!Lib()) return QString();
  return ReadLibraryText([&](char16_t **t) { Lib()->Lib_System_GetFFMpegCompiler(t); });
}

QString CQXPlayerVideo::GetLibAVCVersion() {
  if (!Lib()) return QString();
  return ReadLibraryText([&](char16_t **t) { Lib()->Lib_System_GetLibAVCVersion(t); });
}

QString CQXPlayerVideo::GetDXVADescription() {
  if (!Lib()) return QString();
  std::int32_t value = 0;
  Lib()->Lib_DXVA_GetDescription(&value);
  // Only 1 gives the tag; 0 or 2 gives empty text.
  return value == 1 ? QStringLiteral("[DXVA]") : QString();
}
