// libFuzzer target: a CUE sheet as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start), beside two audio files its FILE lines may name. Every
// entry's bookmarks stay ordered and bounded.
#include "FuzzSupport.h"
#include "core/XMLPrefs.h"
#include "playlist/ForeignLists.h"
#include "playlist/PlayList.h"

#include <QDir>
#include <QFileInfo>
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
  static const bool media = [] {
    fuzz::WriteScratch(QStringLiteral("a.flac"), "x");
    fuzz::WriteScratch(QStringLiteral("b b.wav"), "x");
    return true;
  }();
  (void)media;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.cue"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromCUE(file)) std::abort();  // an existing file is always read
  for (int i = 0; i < list.Count(); ++i) {
    const auto &marks = list.Entries.At(i)->Bookmarks;
    if (int(marks.size()) > qx::playlist::kMaxCueTracks) std::abort();
    for (size_t k = 1; k < marks.size(); ++k)
      if (marks[k].Time < marks[k - 1].Time) std::abort();
  }
  return 0;
}
