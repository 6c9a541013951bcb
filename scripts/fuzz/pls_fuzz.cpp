// libFuzzer target: a PLS list as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start). What the reader accepted is written as PLS and read
// back with the same entries.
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


// Read back, each entry names the same file, or (for a name that does not exist) one of the
// same name beside the list, which a reader prefers.
bool samePath(const QString &back, const QString &orig) {
  return back == orig || (!QFileInfo::exists(orig) && QFileInfo(back).fileName() == QFileInfo(orig).fileName());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TFuzzHost host;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.pls"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromPLS(file)) std::abort();  // an existing file is always read
  const QString out = fuzz::ScratchDir() + QStringLiteral("/out/list.pls");
  QDir().mkpath(QFileInfo(out).absolutePath());
  if (!list.SaveToPLS(out)) std::abort();
  TPlayList back(host, nullptr);
  if (!back.AddFromPLS(out) || back.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (!samePath(back.Entries.At(i)->FullPath, list.Entries.At(i)->FullPath)) std::abort();
  return 0;
}
