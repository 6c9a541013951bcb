/*
 * Reads the battery charge from the UPower daemon with up to three blocking property calls on the
 * system D-Bus: whether the machine runs on battery, whether the display device is present, and
 * its percentage. The reads share one `late` flag, which a timeout sets and nothing clears again.
 * The public function looks at that flag last and lets it override whatever charge was worked out.
 */
#include "core/UPowerBattery.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <cmath>

namespace {
// A property's value; invalid when there is none, with `late` set when the call timed out.
QVariant upowerProperty(const QString &path, const QString &interface, const QString &name, int timeoutMs, bool &late) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return QVariant();
  QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UPower"), path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << interface << name;
  const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    const QDBusError::ErrorType error = QDBusError(reply).type();
    late = late || error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QVariant();
  // The reply to Get carries the value wrapped in a D-Bus variant, so it is unwrapped here to the
  // plain value.
  return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<int> chargeFromUPower(int timeoutMs, bool &late) {
  const QVariant onBattery = upowerProperty(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.UPower"),
                                            QStringLiteral("OnBattery"), timeoutMs, late);
  if (!onBattery.isValid()) return std::nullopt;
  if (!onBattery.toBool()) return -1;
  const QString device = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
  const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
  const QVariant present = upowerProperty(device, deviceInterface, QStringLiteral("IsPresent"), timeoutMs, late);
  if (late) return std::nullopt;  // no second wait on a daemon that is busy
  const QVariant percentage = upowerProperty(device, deviceInterface, QStringLiteral("Percentage"), timeoutMs, late);
  bool ok = false;
  // A failed read gives an invalid variant, for which `ok` becomes false, so it is not taken for 0
  // percent.
  const double value = percentage.toDouble(&ok);
  // A charge that is not a number, out of range or of an absent battery is no charge.
  if ((present.isValid() && !present.toBool()) || !ok || !std::isfinite(value) || value < 0 || value > 100) return -1;
  return int(std::lround(value));
}
}  // namespace

std::optional<int> UPowerBatteryPercent(int timeoutMs, bool *lateOut) {
  bool late = false;
  const std::optional<int> charge = chargeFromUPower(timeoutMs, late);
  if (lateOut) *lateOut = late;
  // The last read can time out too, and the charge is then -1; without this test a busy daemon
  // would look like a missing battery.
  return late ? std::nullopt : charge;
}
