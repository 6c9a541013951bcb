#pragma once
// TMprisService: the player on the session bus as an MPRIS media player (names in
// MprisNames.h). It publishes PlaybackStatus, the title, URI and length of what plays, and
// whether previous, next, play and pause can be used, from the taskbar state (TaskbarState.h)
// and, while no file is loaded, from the list (Play starts its current entry, Next the one
// after); a change is announced with org.freedesktop.DBus.Properties.PropertiesChanged as soon
// as the window publishes it (at each change of the playback state, and each second). Its Player methods are the
// media keys, so they reach the player while its window has no focus: PlayPause, Play, Pause,
// Next and Previous run the media-key action of the same name (the `mediaKey` hook); Stop stops
// (the `stop` hook); Volume (0..1 for the volume bar's 0..100) and Rate are read and set;
// Seek and SetPosition move the playing position and Position reads it (the `position`,
// `duration` and `seek` hooks; a Seek past the end acts as Next; SetPosition only for the
// current track's id and within its length); Raise brings the window to the front; OpenUri of
// a local file's URI plays it as a hand-off of that file does (the `openFile` hook), other
// URIs do nothing. Each entry played gets a track id of its own ("mpris:trackid"), kept while
// it stays the current one. Without a usable session bus it logs once and does nothing. GUI
// thread; owned by the main window.
#include "mainwindow/TaskbarState.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class TMprisService : public QObject {
  Q_OBJECT
 public:
  explicit TMprisService(QObject *parent = nullptr);
  ~TMprisService() override;

  struct Hooks {
    std::function<void(int appCommand)> mediaKey;  // TMouseWheel::AppCommand numbers
    std::function<void()> raise;
    // The playing position and the file's length in milliseconds (-1: nothing loaded or
    // unknown), and a seek to a position.
    std::function<qint64()> position;
    std::function<qint64()> duration;
    std::function<void(qint64 ms)> seek;
    // Stop: the file is stopped, not paused.
    std::function<void()> stop;
    // The volume bar (0..100) and the playback speed (1 normal), read and set.
    std::function<int()> volume;
    std::function<void(int)> setVolume;
    std::function<double()> rate;
    std::function<void(double)> setRate;
    // A local file to add and play as a file handed to the running copy is; called from the
    // event loop after the D-Bus call was answered.
    std::function<void(const QString &path)> openFile;
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  const Hooks &GetHooks() const { return hooks_; }

  // Registers the service; false when there is no session bus. A name another process holds is
  // queued for: the bus gives it to this one once that process lets it go.
  bool Start();
  bool Started() const { return started_; }

  // Publishes a new state (`state` computed from `inputs`); announces only what changed.
  // `entry` tells the list's entries apart (only compared, never read): a file loaded from
  // another entry, or another file, is a new track.
  void Update(const TTaskbarState &state, const TTaskbarInputs &inputs, const QString &title, const QString &path,
              const void *entry = nullptr);

  // The values as published.
  QString PlaybackStatus() const { return status_; }
  QVariantMap Metadata() const;
  bool CanGoNext() const { return caps_.next; }
  bool CanGoPrevious() const { return state_.prevEnabled; }
  bool CanPlay() const { return caps_.play; }
  // Pausing is a property of the file: true while it plays and while it is paused.
  bool CanPause() const { return state_.playPauseEnabled && state_.overlay != TTaskbarState::Stopped; }
  // A file is loaded (playing or paused) and the position can be set.
  bool CanSeek() const { return status_ != QLatin1String("Stopped") && hooks_.seek; }
  // The position in microseconds, 0 when nothing is loaded.
  qlonglong Position() const;
  // Seek by `offsetUs` from the position (saturating): before the start goes to 0, past the
  // end of a file of known length acts as Next.
  void SeekBy(qlonglong offsetUs);
  // Seek to `positionUs`; past the end: nothing (the `seek` hook refuses it).
  void SeekTo(qlonglong positionUs);
  // The current track's id: an object path of its own for each entry played, NoTrack while
  // nothing is loaded.
  QString TrackId() const;
  // Seek to `positionUs` when `trackId` is the current track's and 0 <= position <= its length
  // (any length when unknown); nothing otherwise.
  void SetPosition(const QString &trackId, qlonglong positionUs);
  // The local path of a "file" URI (percent-decoded; no host or "localhost"); empty for any
  // other URI.
  static QString LocalFileOfUri(const QString &uri);
  // The percent-encoded URI of a played path or address ("xesam:url").
  static QString UriOf(const QString &path);
  // The longest "file" URI a path can give: "file://localhost" and every byte of the longest
  // path percent-encoded.
  static constexpr qsizetype LongestFileUri = 16 + 3 * 4096;
  // Plays the file of a "file" URI through the `openFile` hook, once the call is answered;
  // nothing for other URIs. A URI longer than LongestFileUri is refused at once with one short
  // log line.
  void OpenUri(const QString &uri);

  // Volume as MPRIS gives it: 1.0 is the bar's 100; values outside 0..1 are clamped.
  double Volume() const;
  void SetVolume(double volume);
  // Rate: the playback speed; 1.0 when unknown. Set within MinimumRate..MaximumRate.
  double Rate() const;
  void SetRate(double rate);
  static constexpr double MinimumRate = 0.25, MaximumRate = 4.0;

  // "Playing", "Paused" or "Stopped" for a taskbar state.
  static QString StatusOf(const TTaskbarState &state);

  // Whether a Play and a Next call act: as the taskbar's play/pause and next while a file is
  // loaded; without one, Play when the list has entries, Next when there is an entry after
  // the current one (or new files may be searched for).
  struct TCaps {
    bool play = false, next = false;
    bool operator==(const TCaps &) const = default;
  };
  static TCaps CapsOf(const TTaskbarState &state, const TTaskbarInputs &inputs);

 private:
  Hooks hooks_;
  TCaps caps_;
  bool started_ = false;
  TTaskbarState state_;
  QString status_ = QStringLiteral("Stopped");
  QString title_, path_;
  qlonglong lengthUs_ = 0;  // "mpris:length"; 0 while unknown
  // The current track's number, and the entry and file it was given to.
  quint64 trackNumber_ = 0;
  const void *trackEntry_ = nullptr;
  QString trackPath_;
};
