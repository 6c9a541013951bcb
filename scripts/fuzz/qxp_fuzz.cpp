// libFuzzer target: the own playlist format ".qxp" as the kept playlist is read at start
// (entries taken as listed, no file looked at). What the reader accepted must be written and
// read back with the same entries.
#include "FuzzSupport.h"
#include "core/XMLPrefs.h"
#include "playlist/PlayList.h"

#include <cstdlib>

namespace {

class TFuzzHost : public PlaylistHost {
public:
  TFuzzHost() {
    FPrefs.LoadFromData("<APP><Zarar><PL PlayListTypLoad=\"1\"/></Zarar><PlayList Separator=\"\"/></APP>");
  }
  CXMLPrefs *Prefs() override { return &FPrefs; }
  QString CurrentFileName() override { return {}; }
  int PlayerState() override { return 0; }
  void Alert(const QString &) override {}
  void ShowOSD(const QString &) override {}
  void ExecuteCommandNow(int) override {}
  void ExecuteCommand(int) override {}
  void SetModelInt(const QString &, int) override {}
  bool ButtonEnabled(int) override { return true; }
  void SetButtonEnabled(int, bool) override {}
  bool ButtonDown(int) override { return false; }
  void SetButtonDown(int, bool) override {}
  void UpdatePrevNextButtons() override {}
  void UpdateCaption(const QString &) override {}
  void AlertFileIsBroken(const QString &) override {}
  void RequestMissingCheck() override {}
  void MainPlay() override {}
  void MainPause() override {}
  int GridCursor() override { return -1; }
  void SetGridCursor(int) override {}
  void ScrollGridToCurrent() override {}
  void ProcessEvents() override {}
  bool StartupPlaylistLoaded() override { return false; }
  void Log(const QString &) override {}
  QString Translate(const QString &key) override { return key; }

private:
  CXMLPrefs FPrefs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TFuzzHost host;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.qxp"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromQXP(file)) return 0;
  list.PlayingIndex();
  list.TotalDuration();
  const QString out = fuzz::ScratchDir() + QStringLiteral("/out.qxp");
  if (!list.SaveToQXP(out)) std::abort();
  TPlayList back(host, nullptr);
  if (!back.AddFromQXP(out) || back.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (back.Entries.At(i)->FullPath != list.Entries.At(i)->FullPath) std::abort();
  return 0;
}
