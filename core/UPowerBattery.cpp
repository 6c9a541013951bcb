#include "core/UPowerBattery.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <cmath>

namespace {
QVariant upowerProperty(const QString &path, const QString &interface, const QString &name, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return QVariant();
  QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UPower"), path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << interface << name;
  const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QVariant();
  return reply.arguments().first().value<QDBusVariant>().variant();
}
}  // namespace

std::optional<int> UPowerBatteryPercent(int timeoutMs) {
  const QVariant onBattery = upowerProperty(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.UPower"),
                                            QStringLiteral("OnBattery"), timeoutMs);
  if (!onBattery.isValid()) return std::nullopt;
  if (!onBattery.toBool()) return -1;
  const QString device = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
  const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
  const QVariant present = upowerProperty(device, deviceInterface, QStringLiteral("IsPresent"), timeoutMs);
  const QVariant percentage = upowerProperty(device, deviceInterface, QStringLiteral("Percentage"), timeoutMs);
  bool ok = false;
  const double value = percentage.toDouble(&ok);
  // A charge that is not a number, out of range or of an absent battery is no charge.
  if ((present.isValid() && !present.toBool()) || !ok || !std::isfinite(value) || value < 0 || value > 100) return -1;
  return int(std::lround(value));
}
