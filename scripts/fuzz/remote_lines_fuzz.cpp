// libFuzzer target: the remote-control client's line reader and line parser. The input is fed
// to the reader in pieces (their size taken from the first byte), as reads from the server
// arrive; every line is parsed under a filter setting taken from the second byte. A kept line
// never passes the length limit, and a line that runs names a button.
#include "FuzzSupport.h"
#include "core/RemoteLines.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const qsizetype piece = 1 + data[0] % 128;
  const int delayValue = data[1];
  const QByteArray bytes = fuzz::Bytes(data + 2, size - 2);
  TRemoteLineReader reader;
  int lines = 0;
  for (qsizetype at = 0; at < bytes.size(); at += piece) {
    for (const QString &line : reader.Feed(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)))) {
      ++lines;
      if (line.toUtf8().size() > 3 * TRemoteLineReader::kMaxLine) std::abort();
      const TRemoteLine r = ParseRemoteLine(line, (delayValue & 1) != 0, delayValue);
      if (r.kind != TRemoteLine::Malformed && (r.button.isEmpty() || r.button.contains(u' '))) std::abort();
    }
  }
  // Every line end gives a line or a dropped line.
  if (lines + reader.DroppedLines() < bytes.count('\n')) std::abort();
  return 0;
}
