#pragma once
// The main window's one-line caption: the loaded file (or the product and version when none),
// its place in the playlist, the repeat mark, the pending end-of-playback action, the alarm and
// the player's own CPU figure. A pure rule over a record of inputs, so every case is testable
// without a window; TfrMain::UpdateCaption gathers the inputs and shows the result.
#include <QString>

#include <functional>

struct TCaptionInputs {
  QString text;         // the caller's text; used only while no file is loaded
  QString currentFile;  // the loaded file's path; empty when nothing is loaded
  bool loggingEnabled = false;
  QString versionText;  // the version template's expansion (without the logging note)
  QString cpuText;      // " [CPU: 07%]" while sampling runs, else empty

  // Name: the file-name part, or the playing entry's title when "FrontEnd.CaptionFromTags".
  bool captionFromTags = false;
  int playingIndex = -1;  // of the playlist; -1 none
  int entryCount = 0;
  QString playingTitle;  // the playing entry's display title from the tags

  bool repeat = false;            // the playlist repeats
  bool powerOffEnabled = false;   // "Scheduler.PowerOff.Enabled"
  bool onFileEnd = false;         // "Scheduler.PowerOff.OnFileEnd"
  int powerOffAction = 0;         // "Scheduler.PowerOff.Action"
  int onPlayListEnd = -1;         // "Playlist.OnPlayListEnd"
  bool sleepAtEnd = false;        // power off after the playlist (command 458)
  bool hibernateAtEnd = false;    // hibernate after the playlist (command 457)
  bool showPLEnd = true;          // "FrontEnd.ShowPLEnd"
  bool alarmEnabled = false;      // "Scheduler.Alarma.Enabled"
  bool showNumbers = true;        // "FrontEnd.CaptionShowNumbs"
  QString dxvaMark;               // "[DXVA]" or empty
};

// The caption line. `translate` gives the language text of a key.
QString BuildCaption(const TCaptionInputs &in, const std::function<QString(const QString &)> &translate);

// The end-of-playback mark alone (" [<text>]" pieces, or empty).
QString CaptionEndMark(const TCaptionInputs &in, const std::function<QString(const QString &)> &translate);
