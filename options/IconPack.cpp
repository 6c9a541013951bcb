/*
 * Reads the XML description of an icon pack into a name-to-id list and turns a file type into a
 * picture. The path is parse, then iconIndex with the parsed info, then icon with the resulting
 * number. Nothing is kept between calls: the info travels with the caller, and failure shows as an
 * empty result, 0 or a null image. programIcon needs no pack at all.
 */
#include "options/IconPack.h"

#include "platform/Files.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <optional>

#include <pugixml.hpp>

namespace qx::options {

namespace {

// Letter case of the name is ignored, and the first match wins. A missing attribute reads as
// empty, so callers test both cases with isEmpty.
QString attr(const pugi::xml_node &node, const char *name) {
  for (const pugi::xml_attribute &a : node.attributes())
    if (QString::fromUtf8(a.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return QString::fromUtf8(a.value());
  return QString();
}

// Returns a null node when nothing matches; it tests false and has no children, so parse can loop
// over a missing ICONS without a check.
pugi::xml_node child(const pugi::xml_node &node, const char *name) {
  for (const pugi::xml_node &c : node.children())
    if (c.type() == pugi::node_element && QString::fromUtf8(c.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return c;
  return {};
}

// The whole trimmed text must be a number: " 3 " gives 3, "3a" and "" give nothing. "-1" passes,
// and icon then answers it with a null image.
std::optional<int> number(const QString &text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// The pointer leads into `info` and lives only as long as that list is unchanged. Of duplicate
// names the first entry counts.
const QString *valueOf(const QString &name, const IconPackInfo &info) {
  for (const auto &entry : info.indexes)
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return &entry.second;
  return nullptr;
}

}  // namespace

QStringList IconPack::list(const QString &iconsDir) { return platform::listFolder(iconsDir, false, true); }

IconPackInfo IconPack::parse(const QByteArray &xml) {
  IconPackInfo info;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return info;
  const pugi::xml_node root = child(doc, "ICONLIB");
  if (!root) return info;
  if (const pugi::xml_node a = child(root, "AUTHOR")) {
    const QString name = attr(a, "name"), icq = attr(a, "ICQ"), mail = attr(a, "email"),
                  home = attr(a, "homepage"), comments = attr(a, "comments");
    if (!name.isEmpty()) info.author << name;
    if (!icq.isEmpty()) info.author << QStringLiteral("ICQ: ") + icq;
    if (!mail.isEmpty()) info.author << QStringLiteral("Email: ") + mail;
    if (!home.isEmpty()) info.author << QStringLiteral("HomePage: ") + home;
    if (!comments.isEmpty()) info.author << comments;
  }
  for (const pugi::xml_node &icon : child(root, "ICONS").children()) {
    if (icon.type() != pugi::node_element || QString::fromUtf8(icon.name()).compare(QLatin1String("ICON"), Qt::CaseInsensitive) != 0)
      continue;
    const QString id = attr(icon, "id"), ext = attr(icon, "Ext"), type = attr(icon, "type");
    // "Ext" wins over "type" when both are present. id="3" Ext="AVI,MKV" appends AVI=3 and MKV=3.
    if (!ext.isEmpty()) {
      for (const QString &e : ext.split(QLatin1Char(','))) info.indexes.append({e, id});
    } else if (!type.isEmpty()) {
      info.indexes.append({type, id});
    }
  }
  return info;
}

int IconPack::iconIndex(const QString &ext, const QString &typeLetter, const IconPackInfo &info) {
  const QString *own = valueOf(ext, info);
  if (!own) return 0;
  // With AVI=x and Video=1, "AVI" of type "V" fails here and gets 1 below.
  if (const auto n = number(*own)) return *n;
  const QString typeName = typeLetter == QLatin1String("V")   ? QStringLiteral("Video")
                           : typeLetter == QLatin1String("A") ? QStringLiteral("Sound")
                           : typeLetter == QLatin1String("P") ? QStringLiteral("PlayList")
                                                              : QString();
  if (const QString *byType = typeName.isEmpty() ? nullptr : valueOf(typeName, info))
    if (const auto n = number(*byType)) return *n;
  return 0;
}

QImage IconPack::icon(const QString &packDir, int index, int size) {
  if (index < 0) return {};
  const QString path = platform::findFileNoCase(packDir, QString::number(index) + QStringLiteral(".png"));
  if (path.isEmpty()) return {};
  QImage img(path);
  if (img.isNull()) return {};
  // The aspect ratio is kept, so a 64x32 picture asked for at 32 comes back as 32x16.
  return img.convertToFormat(QImage::Format_ARGB32).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage IconPack::programIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the corners must be cleared before drawing.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, QColor(0x3a, 0x6e, 0xc8));
  g.setColorAt(1, QColor(0x12, 0x2c, 0x5e));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.18, s * 0.18);
  QPainterPath play;
  play.moveTo(s * 0.38, s * 0.28);
  play.lineTo(s * 0.74, s * 0.5);
  play.lineTo(s * 0.38, s * 0.72);
  play.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(play);
  return img;
}

}  // namespace qx::options
