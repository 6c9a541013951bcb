// libFuzzer target: the media information window's rows made from the information text (its
// values come from the media file's tags). The first line is the word that marks a stream row
// (and the codec word); the rest is the text.
#include "mainwindow/InfoRows.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nl = input.indexOf(QLatin1Char('\n'));
  const QString word = nl < 0 ? QString() : input.left(nl);
  const QString text = nl < 0 ? input : input.mid(nl + 1);
  const QList<TInfoRow> rows = ParseInfoText(text, word);
  if (!text.isEmpty() && rows.size() != text.count(QStringLiteral("\r\n")) + 1) std::abort();
  const int first = InitialInfoRow(rows, word);
  if (first < 0 || (first > 0 && first >= rows.size())) std::abort();
  const QString all = AllRowsText(rows);
  if (all.count(QStringLiteral("\r\n")) < rows.size()) std::abort();
  return 0;
}
