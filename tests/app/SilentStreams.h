// A player test beside an HTTP server on 127.0.0.1 that takes connections and never answers:
// streams from it open until the player gives them up.
#pragma once

#include "XProgram.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace xprogram {

class SilentStreamTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    // Connections wait in the listen queue: the player's request is taken and never answered.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  }
  void TearDown() override {
    ProgramTest::TearDown();
    qDeleteAll(sockets);
    sockets.clear();
  }
  // The connections the player made so far.
  int connections() {
    server.waitForNewConnection(0);
    while (server.hasPendingConnections()) sockets << server.nextPendingConnection();
    return int(sockets.size());
  }
  // Waits until the player has made `n` connections; false when it did not within `ms`.
  bool waitForConnections(int n, int ms = 20000) {
    return waitFor([&] {
      server.waitForNewConnection(100);
      return connections() >= n;
    }, ms);
  }
  // The path the player asked for over connection `i` (from 0); empty when it sent none.
  QString requested(int i) {
    QTcpSocket *s = sockets.value(i);
    if (!s) return QString();
    waitFor([&] { return s->bytesAvailable() > 0 || s->waitForReadyRead(100) || s->state() != QAbstractSocket::ConnectedState; }, 10000);
    const QList<QByteArray> words = s->peek(4096).split(' ');
    return words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
  }
  // A list of the silent streams 1..n, then `last` when given.
  QString silentList(int n, const QString &last = QString()) {
    QStringList lines;
    for (int i = 1; i <= n; ++i) lines << silentUrl(i);
    if (!last.isEmpty()) lines << last;
    return qxtest::writeFile(qxtest::freshDir(QStringLiteral("streams")) + QStringLiteral("/streams.m3u"), lines.join(u'\n').toUtf8());
  }
  QString silentUrl(int n) const {
    return QStringLiteral("http://127.0.0.1:%1/silent%2.mp3").arg(server.serverPort()).arg(n);
  }
  QTcpServer server;
  QList<QTcpSocket *> sockets;
};

}  // namespace xprogram
