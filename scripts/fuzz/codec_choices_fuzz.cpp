// libFuzzer target: the decoder page's candidate lists read from a settings document "QX.xml",
// written back and read again; what was written must read back the same, and writing it a
// second time must change nothing.
#include "FuzzSupport.h"
#include "core/XMLPrefs.h"
#include "options/CodecChoices.h"

#include <cstdlib>

using namespace qx::options;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CXMLPrefs prefs;
  prefs.SetNoStamp(true);
  if (!prefs.LoadFromData(fuzz::Bytes(data, size))) return 0;
  for (int i = 0; i < kCodecListCount; ++i) {
    CodecList list;
    int selected = 0;
    LoadCodecList(&prefs, i, &list, &selected);
    if (!list.isEmpty()) list.append(list.first());  // a list that differs from the stored one
    WriteCodecList(&prefs, i, list, selected);
    CodecList back;
    int backSelected = 0;
    if (!LoadCodecList(&prefs, i, &back, &backSelected)) continue;  // no group: nothing written
    if (back != list) std::abort();
    if (i < kFormatListCount && backSelected != selected) std::abort();
    if (WriteCodecList(&prefs, i, list, selected)) std::abort();  // the same again: no change
  }
  return 0;
}
