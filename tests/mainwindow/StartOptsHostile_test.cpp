// The first-start dialog's skin list over a skin folder whose information file and preview are
// FIFOs: the list is made at once, without them.
#include "mainwindow/FrmStartOpts.h"

#include "TestEnv.h"

#include <QDir>
#include <QListWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST(StartOptsHostile, FifosInASkinFolderDoNotHangTheList) {
  const QString dir = qxtest::freshDir(QStringLiteral("prog"));
  const QString skin = dir + QStringLiteral("/Skins/piped");
  qxtest::writeFile(skin + QStringLiteral("/interface.xml"), "<x/>");
  const QStringList fifos = {skin + QStringLiteral("/SkinInfo.txt"), skin + QStringLiteral("/preview.png")};
  for (const QString &f : fifos) ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0);

  // Should the list wait on a FIFO, a watchdog opens their other ends after 15 s so the test
  // ends (and fails) instead of hanging.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> hung{false};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(15), [&] { return done; })) return;
    hung = true;
    while (!done) {
      for (const QString &f : fifos) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
      cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
    }
  });
  TfrmStartOpts dlg;
  dlg.FillSkins(false, true, QString(), dir);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_FALSE(hung) << "the list waited on a FIFO";
  EXPECT_EQ(dlg.SkinNames(), (QStringList{QStringLiteral("<DX-47>"), QStringLiteral("piped")}));
}
