// libFuzzer target: a plain ".lst" list as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start).
#include "FuzzSupport.h"
#include "core/XMLPrefs.h"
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
  const QString file = fuzz::WriteScratch(QStringLiteral("in.lst"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromLST(file)) std::abort();  // an existing file is always read
  list.TotalDuration();
  return 0;
}
