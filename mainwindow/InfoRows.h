#pragma once
// The rows of the media information window made from the information text: plain functions
// over text (the text comes from the media file's tags, so it is untrusted).
#include <QList>
#include <QString>

// One row of the information text.
struct TInfoRow {
  QString name, value;
  bool bold = false;
  bool operator==(const TInfoRow &o) const { return name == o.name && value == o.value && bold == o.bold; }
};

// Splits the text at CR LF (a last piece without one counts): the name is what stands before
// the first ':', the value what follows it, trimmed; a line without ':' is all value. A row is
// bold when its line contains `streamWord` (an empty word marks none).
QList<TInfoRow> ParseInfoText(const QString &text, const QString &streamWord);
// The row selected when the window opens: the first whose name contains `codecWord`, else 0;
// then row 15 when that is 0 and there are more than 15 rows, and 0 when there are fewer than 15.
int InitialInfoRow(const QList<TInfoRow> &rows, const QString &codecWord);
// "name: value" CR LF for every row ("value" alone after an empty name).
QString AllRowsText(const QList<TInfoRow> &rows);
