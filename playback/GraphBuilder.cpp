/*
 * Fills a table of typed function pointers by asking `lookup` for one export name after another.
 * Names from the slot list are required and collected when absent; the additions after them are
 * stored as found, null included, and never cause a refusal.
 */
#include "playback/GraphBuilder.h"

std::unique_ptr<TGraphBuilder> ResolveEntryPoints(const std::function<void *(const char *)> &lookup,
                                                  QStringList *missing) {
  auto table = std::make_unique<TGraphBuilder>();
  QStringList absent;
// Slots count from 1 and the name array from 0, so slot 1 reads KMRendererEntryNames[0].
#define QX_GRAPH_RESOLVE(slot, name)                                              \
  table->name = reinterpret_cast<PFN_##name>(lookup(KMRendererEntryNames[(slot)-1])); \
  if (!table->name) absent << QString::fromLatin1(KMRendererEntryNames[(slot)-1]);
  KM_RENDERER_ENTRY_POINTS(QX_GRAPH_RESOLVE)
#undef QX_GRAPH_RESOLVE
  table->Lib_Sound_GetDevice =
      reinterpret_cast<PFN_Lib_Sound_GetDevice>(lookup(KM_RENDERER_DEVICE_ENTRY_NAME));
  table->Lib_Video_GetOutputAvailable =
      reinterpret_cast<PFN_Lib_Video_GetOutputAvailable>(lookup(KM_RENDERER_OUTPUT_ENTRY_NAME));
  table->Lib_Video_GetRendererChoice =
      reinterpret_cast<PFN_Lib_Video_GetRendererChoice>(lookup(KM_RENDERER_CHOICE_ENTRY_NAME));
  table->Lib_Codecs_GetDecoder =
      reinterpret_cast<PFN_Lib_Codecs_GetDecoder>(lookup(KM_RENDERER_DECODER_ENTRY_NAME));
  table->Lib_System_GetHeldFile =
      reinterpret_cast<PFN_Lib_System_GetHeldFile>(lookup(KM_RENDERER_HELD_FILE_ENTRY_NAME));
  table->Lib_System_SetCallsWait =
      reinterpret_cast<PFN_Lib_System_SetCallsWait>(lookup(KM_RENDERER_CALLS_WAIT_ENTRY_NAME));
  // Written on success too, so a caller's old list is emptied.
  if (missing) *missing = absent;
  if (!absent.isEmpty()) return nullptr;
  return table;
}
