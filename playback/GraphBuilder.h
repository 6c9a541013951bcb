#pragma once
// TGraphBuilder: one typed procedure address per entry point of the renderer library, in slot
// order. A table is only ever made complete: ResolveEntryPoints refuses to make one when any
// export is missing, so a slot of an existing table is never empty.
#include "renderer/KMRendererApi.h"

#include <QStringList>

#include <functional>
#include <memory>

struct TGraphBuilder {
#define QX_GRAPH_SLOT(slot, name) PFN_##name name = nullptr;
  KM_RENDERER_ENTRY_POINTS(QX_GRAPH_SLOT)
#undef QX_GRAPH_SLOT
  // The addition beyond the 82 slots; null when the library lacks it (no device list).
  PFN_Lib_Sound_GetDevice Lib_Sound_GetDevice = nullptr;
  PFN_Lib_Video_GetOutputAvailable Lib_Video_GetOutputAvailable = nullptr;
  // Another addition; null when the library lacks it (renderer choices keep their own names).
  PFN_Lib_Video_GetRendererChoice Lib_Video_GetRendererChoice = nullptr;
  // Another addition; null when the library lacks it (no decoders to offer).
  PFN_Lib_Codecs_GetDecoder Lib_Codecs_GetDecoder = nullptr;
  PFN_Lib_System_GetHeldFile Lib_System_GetHeldFile = nullptr;
  // Another addition; null when the library lacks it (its calls wait as it decides).
  PFN_Lib_System_SetCallsWait Lib_System_SetCallsWait = nullptr;
};

// Looks every name of KMRendererEntryNames up with `lookup`, in slot order. Returns the full
// table, or nullptr when any name is missing (the optional additions are looked up too, and
// only left empty when absent); `missing` (optional) receives the missing
// names in slot order.
std::unique_ptr<TGraphBuilder> ResolveEntryPoints(const std::function<void *(const char *)> &lookup,
                                                  QStringList *missing = nullptr);
