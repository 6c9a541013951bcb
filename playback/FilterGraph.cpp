/*
 * Copies a renderer graph record into owned strings in two passes, so the result does not depend
 * on the record afterwards.
 */
#include "playback/FilterGraph.h"

#include "renderer/KMRendererApi.h"

namespace {
QString text(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }
}  // namespace

std::vector<TGraphFilterInfo> ReadFilterGraph(const void *raw) {
  std::vector<TGraphFilterInfo> out;
  const auto *g = static_cast<const TGraph *>(raw);
  if (!g || !g->Filters || g->Count <= 0) return out;
  out.reserve(size_t(g->Count));
  for (int i = 0; i < g->Count; ++i) {
    const TGraphFilter &f = g->Filters[i];
    out.push_back({text(f.Name), text(f.Kind), text(f.Description), text(f.Module), f.InputPins, f.OutputPins, {}});
  }
  // Names are resolved in a second pass because a connection may point forward: filter 0 feeding
  // filter 2 needs out[2].name filled.
  for (int i = 0; i < g->Count; ++i) {
    const TGraphFilter &f = g->Filters[i];
    for (int c = 0; f.Downstream && c < f.DownstreamCount; ++c)
      if (f.Downstream[c] >= 0 && f.Downstream[c] < g->Count) out[size_t(i)].downstream << out[size_t(f.Downstream[c])].name;
  }
  return out;
}
