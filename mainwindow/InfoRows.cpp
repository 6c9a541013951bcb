// The information window's rows from its text.
#include "mainwindow/InfoRows.h"

#include <QStringList>

QList<TInfoRow> ParseInfoText(const QString &text, const QString &streamWord) {
  QList<TInfoRow> rows;
  if (text.isEmpty()) return rows;
  // Empty pieces are kept: "A: 1" followed by CR LF gives two rows, the second one empty.
  for (const QString &line : text.split(QStringLiteral("\r\n"))) {
    TInfoRow row;
    // Only the first colon splits, so "Length: 01:20" keeps "01:20" whole as its value.
    const int colon = int(line.indexOf(QLatin1Char(':')));
    if (colon < 0) {
      row.value = line.trimmed();
    } else {
      row.name = line.left(colon);
      row.value = line.mid(colon + 1).trimmed();
    }
    row.bold = !streamWord.isEmpty() && line.contains(streamWord);
    rows << row;
  }
  return rows;
}

int InitialInfoRow(const QList<TInfoRow> &rows, const QString &codecWord) {
  int row = 0;
  if (!codecWord.isEmpty())
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].name.contains(codecWord)) {
        row = i;
        break;
      }
  // With 20 rows, a match at row 4 stays 4, and no match gives 15, the last valid index for 16
  // rows. With 10 rows even a match gives 0.
  if (row == 0 && rows.size() > 15) return 15;
  if (rows.size() < 15) return 0;
  return row;
}

QString AllRowsText(const QList<TInfoRow> &rows) {
  QString out;
  for (const TInfoRow &r : rows)
    out += (r.name.isEmpty() ? QString() : r.name + QLatin1Char(':')) + QLatin1Char(' ') + r.value +
           QStringLiteral("\r\n");
  return out;
}
