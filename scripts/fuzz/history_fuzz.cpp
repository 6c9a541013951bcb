// libFuzzer target: the play history "History.ini" and the media history "MH.txt" as the main
// window and the history window read them. What is written back must read as the same records.
#include "FuzzSupport.h"
#include "core/MediaHistory.h"
#include "core/PlayHistory.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);

  TPlayHistory history;
  if (history.LoadBytes(bytes)) {
    const auto records = history.Records();
    TPlayHistory again;
    if (!again.LoadBytes(history.ToBytes())) std::abort();
    if (again.Records().size() != records.size()) std::abort();
    for (int kind : {1, 2, 3, 5, 6}) MakeHistoryView(records, THistoryFilter::FileName, QStringLiteral("a"), kind);
    if (!records.empty()) {
      history.AddPlay(records.front().section, QStringLiteral("/x/y.mkv"), 30, QDateTime::currentDateTime());
      history.Remove(records.back().section);
    }
  }

  const QString file = fuzz::WriteScratch(QStringLiteral("MH.txt"), bytes);
  TMediaHistory media(file);
  media.Load(10);
  media.Add(QStringLiteral("/x/y.mkv"), true, 10, [](const QString &) { return true; });
  media.Save();
  return 0;
}
