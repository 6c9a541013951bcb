#pragma once
// A minimal ZIP writer for skin packages: every member at the top level, deflated (or stored
// when that is smaller), sizes and CRC in the local header, no data descriptors, no ZIP64.
// Members carry a fixed time stamp so the output is reproducible.
#include <QByteArray>
#include <QString>
#include <vector>

class ZipWriter {
 public:
  void add(const QString &name, const QByteArray &data);
  QByteArray finish() const;

 private:
  struct Member {
    QByteArray name, data, packed;
    quint32 crc = 0;
    quint16 method = 0;
  };
  std::vector<Member> members_;
};
