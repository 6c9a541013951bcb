/*
 * Turns power requests into D-Bus calls or runs of xset and reports each outcome as a bool.
 * Callers go through powerControl(), which picks the replacement when one is set. Shutdown and
 * hibernation share callLogind(), while the screen-saver methods first check that the session bus
 * can be used. Inhibiting leaves lasting state: the cookie from the service is kept for the
 * matching release. Calls that wait for a reply block the calling thread.
 */
#include "core/PowerControl.h"
#include "platform/TerminationRequests.h"

#include "core/SessionLog.h"
#include "platform/Paths.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>

namespace {
PowerControl *g_replacement = nullptr;
}  // namespace

// The real object is built on the first call and stays alive while a replacement is in use, so an
// inhibition it holds can still be released later. A reference kept by a caller does not follow a
// later setPowerControl().
PowerControl &powerControl() {
  static LogindPowerControl real;
  return g_replacement ? *g_replacement : real;
}

void setPowerControl(PowerControl *replacement) { g_replacement = replacement; }

bool LogindPowerControl::callLogind(const QString &method) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    LogMsgW(QStringLiteral("!Power.") + method + QStringLiteral(": no system bus"));
    return false;
  }
  QDBusInterface logind(QStringLiteral("org.freedesktop.login1"),
                        QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), bus);
  // The argument is logind's `interactive` flag: false means no password prompt is raised, so a
  // missing permission comes back as an error reply.
  const QDBusMessage reply = logind.call(method, false);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    LogMsgW(QStringLiteral("!Power.") + method + QStringLiteral(": ") + reply.errorMessage());
    return false;
  }
  return true;
}

bool LogindPowerControl::powerOff() { return callLogind(QStringLiteral("PowerOff")); }

bool LogindPowerControl::hibernate() { return callLogind(QStringLiteral("Hibernate")); }

bool LogindPowerControl::setMonitorPower(bool on) {
  const QString xset = QStandardPaths::findExecutable(QStringLiteral("xset"));
  if (xset.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
    LogMsg("!Power.SetMonitorPower: no X display power control");
    return false;
  }
  // xset ends with success even where the display has no power control (DPMS): ask first.
  QProcess query;
  qx::platform::StartWithTerminationSignalsOpen(query);
  query.start(xset, {QStringLiteral("q")});
  // When xset does not start or takes over five seconds, the test is false and the switch is still
  // tried; its exit code then decides.
  if (query.waitForFinished(5000) &&
      QString::fromLocal8Bit(query.readAllStandardOutput()).contains(QLatin1String("does not have the DPMS"))) {
    LogMsg("!Power.SetMonitorPower: the display has no power control (DPMS)");
    return false;
  }
  const int rc = QProcess::execute(
      xset, {QStringLiteral("dpms"), QStringLiteral("force"),
             on ? QStringLiteral("on") : QStringLiteral("off")});
  if (rc != 0) LogMsgW(QStringLiteral("!Power.SetMonitorPower: xset failed (%1)").arg(rc));
  return rc == 0;
}

namespace {
// The session bus, only when the session names one (asking for it otherwise may start a bus of
// its own, autolaunch, on a bare X display) and it answers.
bool sessionBusUsable() {
  return qx::platform::sessionBusNamed() && QDBusConnection::sessionBus().isConnected();
}
}  // namespace

bool LogindPowerControl::resetIdleTimer() {
  if (!sessionBusUsable()) {
    // The flag is not cleared again, so repeated resets without a bus log one line in all.
    if (!noBusLogged_) LogMsg("!Power.ResetIdleTimer: no session bus");
    noBusLogged_ = true;
    return false;
  }
  // No reply is awaited: the countdown restarts when the screen saver service gets it.
  return QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity")));
}

bool LogindPowerControl::inhibitScreenSaver(bool inhibit) {
  // A second Inhibit would overwrite the first cookie, and the first inhibition could then not be
  // released.
  if (inhibit == inhibited_) return true;
  if (!sessionBusUsable()) {
    LogMsg("!Power.InhibitScreenSaver: no session bus");
    return false;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"),
                       QStringLiteral("/org/freedesktop/ScreenSaver"),
                       QStringLiteral("org.freedesktop.ScreenSaver"), bus);
  if (inhibit) {
    QDBusReply<unsigned> reply =
        saver.call(QStringLiteral("Inhibit"), QStringLiteral("QX"), QStringLiteral("Playing media"));
    if (!reply.isValid()) {
      LogMsgW(QStringLiteral("!Power.InhibitScreenSaver: ") + reply.error().message());
      return false;
    }
    inhibitCookie_ = reply.value();
  } else {
    const QDBusMessage reply = saver.call(QStringLiteral("UnInhibit"), inhibitCookie_);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      LogMsgW(QStringLiteral("!Power.InhibitScreenSaver: ") + reply.errorMessage());
      return false;
    }
  }
  // Reached after the service accepted the change, so a failed call leaves the old state and the
  // same request is tried again next time.
  inhibited_ = inhibit;
  return true;
}
