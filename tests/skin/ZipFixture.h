#pragma once
// Test fixtures for skin packages: a small sample skin as a folder, archives of it made by the
// real peers (Info-ZIP zip, Python's zipfile), and a hand-made ZIP writer for archives no
// well-behaved tool writes (hostile names, lying sizes, damaged data).
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <random>
#include <vector>

namespace skintest {

inline QByteArray RawDeflate(const QByteArray &data, int level = 6) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(int(zs.total_out));
  deflateEnd(&zs);
  return out;
}

inline quint32 ZCrc(const QByteArray &d) {
  return quint32(crc32(0, reinterpret_cast<const Bytef *>(d.constData()), uInt(d.size())));
}

inline QByteArray BmpBytes(const QImage &img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  return bytes;
}

// The members of the sample skin: a description, two pictures, a text of more than one 32 KiB
// window, an empty member, incompressible bytes and the information file.
inline std::map<QString, QByteArray> SampleSkinMembers() {
  std::map<QString, QByteArray> m;
  m["interface.xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKIN id=\"Sample\" preview=\"\" ver=\"1\">\n"
      " <AUTHOR name=\"t\" hp=\"\" comments=\"\"/>\n"
      " <IMAGE id=\"CP\" file=\"Main.bmp\">\n  <AREA id=\"BtnPlay\" pos=\"0,0\" size=\"20,62\"/>\n </IMAGE>\n"
      " <IMAGE id=\"Color\" file=\"Color.bmp\">\n  <AREA id=\"PL\" pos=\"0,0\" size=\"1,12\"/>\n </IMAGE>\n"
      "</SKIN>\n";
  QImage main(64, 64, QImage::Format_RGB32);
  QPainter p(&main);
  QLinearGradient g(0, 0, 64, 64);
  g.setColorAt(0, Qt::red);
  g.setColorAt(1, Qt::blue);
  p.fillRect(main.rect(), g);
  p.end();
  m["Main.bmp"] = BmpBytes(main);
  QImage color(1, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y) color.setPixel(0, y, qRgb(y * 20, 255 - y * 20, 7));
  m["Color.bmp"] = BmpBytes(color);
  QByteArray text;
  for (int i = 0; text.size() < 100000; ++i) text += "line " + QByteArray::number(i * 7919 % 1000) + " of the skin\n";
  m["big.txt"] = text;
  m["empty.txt"] = QByteArray();
  std::mt19937 rng(5);
  QByteArray rnd(20000, '\0');
  for (char &c : rnd) c = char(rng());
  m["rand.bin"] = rnd;
  m["SkinInfo.txt"] = "SkinTitle=Sample\r\nSkinAuthor=t\r\n";
  return m;
}

inline QString WriteFolder(const std::map<QString, QByteArray> &members, const QString &dir) {
  QDir().mkpath(dir);
  for (const auto &[name, data] : members) qxtest::writeFile(dir + "/" + name, data);
  return dir;
}

// Runs a shell command line; true when it exits with 0.
inline bool Shell(const QString &command, const QString &workDir = QString()) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
  if (!p.waitForFinished(60000)) return false;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << command.toStdString() << ": " << p.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// A member for MakeZip. Declared values default to the true ones.
struct TZipMember {
  TZipMember(const QByteArray &name, const QByteArray &data, int method = 8, bool descriptor = false,
             std::optional<QByteArray> payload = std::nullopt)
      : Name(name), Data(data), Method(method), Descriptor(descriptor), Payload(std::move(payload)) {}
  QByteArray Name;
  QByteArray Data;
  int Method = 8;
  bool Descriptor = false;            // sizes and CRC after the data (flag bit 3)
  std::optional<QByteArray> Payload;  // data as stored (default: Data deflated or stored)
  std::optional<quint32> Crc, CompressedSize, UncompressedSize;
};

inline void Put16(QByteArray &b, quint32 v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
inline void Put32(QByteArray &b, quint32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

inline void Put64(QByteArray &b, quint64 v) {
  Put32(b, quint32(v & 0xFFFFFFFF));
  Put32(b, quint32(v >> 32));
}

// A ZIP archive of `members`, with or without its central directory. With `zip64` the central
// directory keeps its sizes and offsets in ZIP64 extra fields and ends with the ZIP64 end
// record and locator.
inline QByteArray MakeZip(const std::vector<TZipMember> &members, bool centralDirectory = true,
                          bool zip64 = false) {
  QByteArray out, cd;
  for (const TZipMember &m : members) {
    const QByteArray payload = m.Payload ? *m.Payload : (m.Method == 8 ? RawDeflate(m.Data) : m.Data);
    const quint32 crc = m.Crc.value_or(ZCrc(m.Data));
    const quint32 csize = m.CompressedSize.value_or(quint32(payload.size()));
    const quint32 usize = m.UncompressedSize.value_or(quint32(m.Data.size()));
    const quint32 offset = quint32(out.size());
    const quint32 flags = m.Descriptor ? 8 : 0;
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, quint32(m.Method));
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, m.Descriptor ? 0 : crc);
    Put32(out, m.Descriptor ? 0 : csize);
    Put32(out, m.Descriptor ? 0 : usize);
    Put16(out, quint32(m.Name.size()));
    Put16(out, 0);
    out += m.Name;
    out += payload;
    if (m.Descriptor) {
      Put32(out, 0x08074B50);
      Put32(out, crc);
      Put32(out, csize);
      Put32(out, usize);
    }
    Put32(cd, 0x02014B50);
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, flags);
    Put16(cd, quint32(m.Method));
    Put16(cd, 0);
    Put16(cd, 0x21);
    Put32(cd, crc);
    Put32(cd, zip64 ? 0xFFFFFFFF : csize);
    Put32(cd, zip64 ? 0xFFFFFFFF : usize);
    Put16(cd, quint32(m.Name.size()));
    Put16(cd, zip64 ? 4 + 4 + 24 : 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0x20);
    Put32(cd, zip64 ? 0xFFFFFFFF : offset);
    cd += m.Name;
    if (zip64) {
      Put16(cd, 0x5455);  // an unrelated extra field first
      Put16(cd, 0);
      Put16(cd, 1);
      Put16(cd, 24);
      Put64(cd, usize);
      Put64(cd, csize);
      Put64(cd, offset);
    }
  }
  if (centralDirectory) {
    const quint32 cdOffset = quint32(out.size());
    out += cd;
    if (zip64) {
      const quint64 end64 = quint64(out.size());
      Put32(out, 0x06064B50);
      Put64(out, 44);
      Put16(out, 45);
      Put16(out, 45);
      Put32(out, 0);
      Put32(out, 0);
      Put64(out, members.size());
      Put64(out, members.size());
      Put64(out, quint64(cd.size()));
      Put64(out, cdOffset);
      Put32(out, 0x07064B50);
      Put32(out, 0);
      Put64(out, end64);
      Put32(out, 1);
    }
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, zip64 ? 0xFFFF : quint32(members.size()));
    Put16(out, zip64 ? 0xFFFF : quint32(members.size()));
    Put32(out, zip64 ? 0xFFFFFFFF : quint32(cd.size()));
    Put32(out, zip64 ? 0xFFFFFFFF : cdOffset);
    Put16(out, 0);
  }
  return out;
}

}  // namespace skintest
