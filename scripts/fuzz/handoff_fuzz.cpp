// libFuzzer target: the single-instance channel's framing and the hand-off text. The input is
// fed to the frame splitter in pieces (their size taken from the first byte); every frame's
// text is split into stamp, folder and arguments. The command line must survive joining and
// splitting, and a hand-off text built from the arguments must read back the same.
#include "FuzzSupport.h"
#include "core/CmdLineHandoff.h"
#include "core/CmdParams.h"
#include "core/SingleInstance.h"

#include <cstdlib>

namespace {

void CheckText(const QString &text) {
  const std::optional<THandoff> h = ParseHandoffText(text);
  if (!h) return;
  if (SplitCommandLine(JoinCommandLine(h->args)) != h->args) std::abort();
  const QDateTime now(QDate(2024, 2, 29), QTime(23, 59, 58, 999));
  if (!h->folder.contains(QStringLiteral("|IgnorePlaylist|"))) {
    const std::optional<THandoff> back = ParseHandoffText(BuildHandoffText(now, h->folder, h->args));
    if (!back || back->folder != h->folder || back->args != h->args || back->stamp != HandoffStamp(now)) std::abort();
  }
  TCmdParams params;
  params.ParseArgs(h->args.isEmpty() ? QStringList{QStringLiteral("QX")} : h->args);
  params.HasSwitch(QStringLiteral("/NEW"));
  params.GetValue(QStringLiteral("/SKIN"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] % 64;
  const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
  THandoffFrames frames(1 << 16);
  bool refused = false;
  for (qsizetype at = 0; at < bytes.size() && !refused; at += piece) {
    QByteArrayView input(bytes.constData() + at, std::min(piece, bytes.size() - at));
    for (;;) {
      char kind = 0;
      QByteArray payload;
      const THandoffFrames::TResult r = frames.Feed(input, kind, payload);
      if (r == THandoffFrames::TResult::NeedMore) {
        if (!input.isEmpty()) std::abort();  // NeedMore takes all it was given
        break;
      }
      if (r == THandoffFrames::TResult::Refused) {
        refused = true;
        break;
      }
      if ((kind != 'H' && kind != 'X') || payload.size() > (1 << 16)) std::abort();
      CheckText(QString::fromUtf8(payload));
    }
  }
  // The same bytes as one text, as a sender's command line would be.
  CheckText(QString::fromUtf8(bytes));
  return 0;
}
