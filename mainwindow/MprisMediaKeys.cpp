/*
 * Exports two adaptors on the session bus and passes their method calls to the owner's hooks. The
 * constructor creates the adaptors, Register publishes the object and claims a name, and the
 * destructor withdraws both. service_ is the record of success: it stays empty until both
 * registrations are done, and the destructor relies on that. The adaptor classes sit in an unnamed
 * namespace, and since they use Q_OBJECT in a source file, the moc output is included at the end.
 */
#include "mainwindow/MprisMediaKeys.h"

#include "core/SessionLog.h"
#include "mainwindow/MouseWheel.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

namespace {

const char kPath[] = "/org/mpris/MediaPlayer2";

// org.mpris.MediaPlayer2: the player's identity.
class TMprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  TMprisRoot(TMprisMediaKeys *owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}
  bool CanQuit() const { return false; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Velvane"); }
  QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
  QStringList SupportedMimeTypes() const { return {}; }

 public Q_SLOTS:
  void Raise() {
    // Without a hook the call is accepted and does nothing, although CanRaise answers true.
    if (owner_->GetHooks().raise) owner_->GetHooks().raise();
  }
  void Quit() {}

 private:
  TMprisMediaKeys *owner_;
};

// org.mpris.MediaPlayer2.Player: the transport methods, which are the media keys.
class TMprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(bool CanControl READ CanControl)
  Q_PROPERTY(bool CanPlay READ CanControl)
  Q_PROPERTY(bool CanPause READ CanControl)
  Q_PROPERTY(bool CanGoNext READ CanControl)
  Q_PROPERTY(bool CanGoPrevious READ CanControl)
  Q_PROPERTY(bool CanSeek READ CanSeek)

 public:
  TMprisPlayer(TMprisMediaKeys *owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}
  QString PlaybackStatus() const {
    // Without a hook the status is "Stopped", so a client still reads a value that MPRIS defines.
    return owner_->GetHooks().playbackStatus ? owner_->GetHooks().playbackStatus() : QStringLiteral("Stopped");
  }
  bool CanControl() const { return true; }
  // Matches the slots below, which offer no Seek or SetPosition.
  bool CanSeek() const { return false; }

 public Q_SLOTS:
  void PlayPause() { key(TMouseWheel::acPlayPause); }
  void Play() { key(TMouseWheel::acPlay); }
  void Pause() { key(TMouseWheel::acPause); }
  // Sent as a media key like the others, and TMouseWheel::MediaCommand answers acStop with a
  // pause.
  void Stop() { key(TMouseWheel::acStop); }
  void Next() { key(TMouseWheel::acNext); }
  void Previous() { key(TMouseWheel::acPrevious); }

 private:
  // Calls the hook directly, so the D-Bus caller gets its answer after the hook has returned; a
  // slow hook keeps it waiting.
  void key(int command) {
    LogMsgW(QStringLiteral("MPRIS %1").arg(command));
    if (owner_->GetHooks().mediaKey) owner_->GetHooks().mediaKey(command);
  }
  TMprisMediaKeys *owner_;
};

}  // namespace

TMprisMediaKeys::TMprisMediaKeys(Hooks hooks, QObject *parent) : QObject(parent), hooks_(std::move(hooks)) {
  // Not leaked: the constructor passes this object on as the parent, which deletes the adaptors,
  // and ExportAdaptors finds them among its children.
  new TMprisRoot(this);
  new TMprisPlayer(this);
}

TMprisMediaKeys::~TMprisMediaKeys() {
  // Empty means that Register was not called or failed, and a failed Register leaves nothing
  // behind to withdraw.
  if (service_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kPath));
  bus.unregisterService(service_);
}

bool TMprisMediaKeys::Register() {
  // Without a named session bus Qt would try to start one (X11 autolaunch), which can hold up
  // the start for long.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    LogMsg("MPRIS: no session bus; media keys work only while the window has the focus");
    return false;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    LogMsg("MPRIS: no session bus; media keys work only while the window has the focus");
    return false;
  }
  // The object goes up before the name is claimed, so a client that sees the name appear finds the
  // player already there.
  if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors)) {
    LogMsg("!MPRIS: the player object could not be registered");
    return false;
  }
  QString name = QStringLiteral("org.mpris.MediaPlayer2.qx");
  // Fails when another process owns the name. The process id then makes a distinct one: process
  // 4242 asks for the name ending in ".instance4242".
  if (!bus.registerService(name)) {
    name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
      LogMsg("!MPRIS: no service name");
      // Has to be undone here, because service_ is still empty and the destructor would skip it.
      bus.unregisterObject(QString::fromLatin1(kPath));
      return false;
    }
  }
  // Keeps the name actually obtained, since the destructor must release that one and not the plain
  // name of another copy.
  service_ = name;
  LogMsgW(QStringLiteral("MPRIS: ") + name);
  return true;
}

#include "MprisMediaKeys.moc"
