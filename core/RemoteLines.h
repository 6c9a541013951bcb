#pragma once
// The remote-control server's text protocol, without the socket: the server sends one line per
// decoded button event, four fields separated by blanks: the code (hexadecimal), the repeat
// count (two hexadecimal digits, "00" for the first event of a press), the button name and the
// remote's name ("0000000000000001 00 Vol_+ myremote"). The client sends nothing.
//
// The reader keeps what arrived after the last line end, so a line split over two reads is
// read once and several lines in one read are all read. Everything here reads untrusted bytes
// and never throws. Plain values; any thread.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class TRemoteLineReader {
 public:
  // Longest line kept (the servers send at most a few hundred bytes); a longer one is dropped
  // whole, up to its line end.
  static constexpr qsizetype kMaxLine = 1024;

  // The complete lines in `bytes` and what was kept before it, without their line ends
  // ("\n", "\r\n"), decoded as UTF-8; over-long lines left out and counted.
  QStringList Feed(QByteArrayView bytes);
  // Lines dropped for their length since the reader was made or reset.
  int DroppedLines() const { return dropped_; }
  // Forgets a partial line (a new connection starts clean).
  void Reset();

 private:
  QByteArray partial_;
  bool discarding_ = false;
  int dropped_ = 0;
};

struct TRemoteLine {
  enum Kind {
    Run,        // a button press to execute
    Repeat,     // an auto-repeat the repeat filter drops
    Malformed,  // not a button event (fewer than three fields, code or count not hexadecimal)
  };
  Kind kind = Malformed;
  QString button;
};

// Reads one line. With `repeatDelay` on, an event whose repeat count is "0" followed by a
// character from "1" up to the character with the code `repeatDelayValue` (letters compared
// as capitals) is a Repeat: with the default 50, counts 01 and 02 are dropped and 03 on run,
// as do counts of 10 (hex) and more.
TRemoteLine ParseRemoteLine(const QString &line, bool repeatDelay, int repeatDelayValue);
