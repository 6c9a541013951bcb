/*
 * Translates D-Bus property reads and method calls into calls on TMprisService and its hooks,
 * keeping no playback state of its own. Properties, seeks and OpenUri go straight to the service.
 * The transport methods pass through key(), which turns them into media-key numbers and chooses
 * between running now and running from the event loop. Stop and Raise have hooks of their own.
 * Hooks are tested before each call, so an unset one makes its method do nothing.
 */
#pragma once
// The two MPRIS adaptors of TMprisService: the root interface (identity, raise) and the
// player interface (state properties, the media-key methods, seeks, OpenUri). Only
// MprisService.cpp includes this.
#include "core/SessionLog.h"
#include "core/VersionInfo.h"
#include "mainwindow/MouseWheel.h"
#include "mainwindow/MprisService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace qx::mpris {

class TMprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
 public:
  // The service is the parent as well as the target: Qt exports adaptors as children of the
  // registered object and deletes them with it, so s_ stays valid while calls can arrive.
  explicit TMprisRoot(TMprisService *service) : QDBusAbstractAdaptor(service), s_(service) {}
  // The name the program shows for itself (its window titles, the about box).
  QString Identity() const { return ProgramVersion().Expand(QStringLiteral("{P}")); }
  // Goes together with the empty Quit below: a client is told that quitting is not offered, and a
  // call made all the same has no effect.
  bool CanQuit() const { return false; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
  QStringList SupportedMimeTypes() const { return {}; }

 public Q_SLOTS:
  void Raise() {
    if (s_->GetHooks().raise) s_->GetHooks().raise();
  }
  void Quit() {}

 private:
  TMprisService *s_;
};

class TMprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ MinimumRate)
  Q_PROPERTY(double MaximumRate READ MaximumRate)
 public:
  // CanControl is fixed at true, while the other Can properties ask the service at each read and
  // so follow its present state.
  TMprisPlayer(TMprisService *service) : QDBusAbstractAdaptor(service), s_(service) {}
  QString PlaybackStatus() const { return s_->PlaybackStatus(); }
  QVariantMap Metadata() const { return s_->Metadata(); }
  bool CanGoNext() const { return s_->CanGoNext(); }
  bool CanGoPrevious() const { return s_->CanGoPrevious(); }
  bool CanPlay() const { return s_->CanPlay(); }
  bool CanPause() const { return s_->CanPause(); }
  bool CanSeek() const { return s_->CanSeek(); }
  bool CanControl() const { return true; }
  qlonglong Position() const { return s_->Position(); }
  double Volume() const { return s_->Volume(); }
  void SetVolume(double v) { s_->SetVolume(v); }
  double Rate() const { return s_->Rate(); }
  void SetRate(double r) { s_->SetRate(r); }
  double MinimumRate() const { return TMprisService::MinimumRate; }
  double MaximumRate() const { return TMprisService::MaximumRate; }

 public Q_SLOTS:
  void PlayPause() { key(TMouseWheel::acPlayPause); }
  void Play() { key(TMouseWheel::acPlay); }
  void Pause() { key(TMouseWheel::acPause); }
  // Does not use key(): TMouseWheel::MediaCommand treats acStop as a pause, whereas this method
  // has a separate stop hook.
  void Stop() {
    LogMsgW(QStringLiteral("MPRIS Stop"));
    if (s_->GetHooks().stop) s_->GetHooks().stop();
  }
  void Next() { key(TMouseWheel::acNext); }
  void Previous() { key(TMouseWheel::acPrevious); }
  void Seek(qlonglong offset) { s_->SeekBy(offset); }
  void OpenUri(const QString &uri) { s_->OpenUri(uri); }
  // The service takes the track as plain text, so the D-Bus path type ends here.
  void SetPosition(const QDBusObjectPath &track, qlonglong position) { s_->SetPosition(track.path(), position); }

 private:
  void key(int command) {
    LogMsgW(QStringLiteral("MPRIS %1").arg(command));
    // Captures the service pointer and the number, not the adaptor. The hook is looked up when the
    // command runs, so a queued one uses the hook set at that moment.
    const auto run = [s = s_, command] {
      if (s->GetHooks().mediaKey) s->GetHooks().mediaKey(command);
    };
    // A command that opens a file (another entry, or play from a stop) runs once the caller has
    // its answer: the open may take seconds. A pause or play of the file loaded is announced
    // before the answer.
    const bool opens = command == TMouseWheel::acNext || command == TMouseWheel::acPrevious ||
                       s_->PlaybackStatus() == QLatin1String("Stopped");
    // The status is read at the time of the call: Play while "Paused" runs at once, Play while
    // "Stopped" is queued. The service is the context object, so a queued command is dropped if
    // the service is destroyed first.
    if (opens)
      QMetaObject::invokeMethod(s_, run, Qt::QueuedConnection);
    else
      run();
  }
  TMprisService *s_;
};

}  // namespace qx::mpris
