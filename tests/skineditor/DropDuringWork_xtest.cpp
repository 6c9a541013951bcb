// The real editor on an X server takes a skin dragged onto it from another program while it
// writes a package beside the window only after that save: the dropped skin then opens under
// its own name, and the next save writes it to its own file, never over the package just saved.
// The save is made long by a large picture of noise; the editor's trace log (log.txt in its
// working folder) tells when it writes.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace drop_during_work {

using namespace xsession;
using namespace skinfixture;

// Drags `file` from a small window of this test process onto the screen point `to`, as a file
// manager does: the button goes down on the source, the drag starts, the pointer moves onto the
// target (xdotool, from a thread, while the drag's own loop runs here) and the button comes up
// once the target takes the drop. The source stays until `received` holds.
bool dragFile(const QString &file, const QPoint &to, const std::function<bool()> &received) {
  QWidget source;
  source.setWindowTitle(QStringLiteral("drag source"));
  source.setGeometry(0, 0, 80, 80);
  source.show();
  if (!waitFor([&] { return source.isVisible() && findWindow(QStringLiteral("drag source"), 1000) != 0; }, 10000))
    return false;
  QApplication::processEvents();
  const QPoint from = source.mapToGlobal(source.rect().center());
  const auto move = [](const QPoint &p) {
    xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  };
  xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()), QString::number(from.y())});
  xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  auto *drag = new QDrag(&source);
  auto *mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(file)});
  drag->setMimeData(mime);
  std::atomic<bool> started{false}, accepted{false};
  QObject::connect(drag, &QDrag::actionChanged, drag, [&](Qt::DropAction a) {
    accepted = a != Qt::IgnoreAction && !source.geometry().contains(QCursor::pos());
  });
  std::thread mover([&] {
    while (!started) std::this_thread::yield();
    for (int i = 1; i <= 10; ++i) move(from + (to - from) * i / 10);
    // Small moves over the target until it answers (bounded).
    for (int i = 0; i < 400 && !accepted; ++i) move(to + QPoint(i % 2, 0));
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  });
  QTimer::singleShot(0, &source, [&] { started = true; });
  const Qt::DropAction done = drag->exec(Qt::CopyAction);
  mover.join();
  return done != Qt::IgnoreAction && qxtest::spinUntil(received, 20000);
}

TEST(EditorDropDuringWork, SkinDroppedDuringSaveAsOpensAfterItAndIsNotSavedOverThePackage) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString builtIn = qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs");
  SkinModel big;
  ASSERT_TRUE(SkinPackageReader(big, englishLng()).loadArchive(builtIn).ok);
  // Noise does not compress: a picture of 27 MB makes a save of a few seconds.
  const int slot = big.firstFree(KindImage);
  ASSERT_GE(slot, 0);
  auto noise = std::make_shared<QImage>(3000, 3000, QImage::Format_RGB32);
  auto *bits = reinterpret_cast<quint32 *>(noise->bits());
  QRandomGenerator(7).fillRange(bits, qsizetype(noise->sizeInBytes() / 4));
  big.Images[std::size_t(slot)] = {KindImage, 1, QStringLiteral("Noise"), QStringLiteral("noise.bmp"), noise};
  const QString dir = qxtest::freshDir(QStringLiteral("drop"));
  const QString first = dir + QStringLiteral("/Big.qxs"), saved = dir + QStringLiteral("/Saved.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(big).SaveSkin(first, false, &error)) << error.toStdString();
  const QString dropped = qxtest::freshDir(QStringLiteral("other")) + QStringLiteral("/Drop.qxs");
  ASSERT_TRUE(QFile::copy(builtIn, dropped));
  QFile::setPermissions(dropped, QFile::permissions(dropped) | QFileDevice::WriteOwner);

  const QString work = qxtest::freshDir(QStringLiteral("work"));
  const QString log = qxtest::writeFile(work + QStringLiteral("/log.txt"), QByteArray());
  const auto trace = [&] { return QString::fromUtf8(qxtest::readFile(log)); };
  editorprocess::Editor ed({first}, qxtest::binDir(), qxtest::freshDir(QStringLiteral("home")), false, work);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Big.qxs"));
  ASSERT_NE(e, 0u) << ed.output().toStdString();

  // Save As, in the program's file chooser.
  focusedKey(e, QStringLiteral("ctrl+shift+s"));
  const quint64 chooser = focusedWindow(QStringLiteral("^Save As$"));
  ASSERT_NE(chooser, 0u) << "no file chooser";
  xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), saved});
  xdo({QStringLiteral("key"), QStringLiteral("Return")});
  ASSERT_TRUE(waitFor([&] { return trace().contains(QStringLiteral("+TFormMain::writeSkin()")); }, 20000))
      << trace().toStdString();

  // The other skin dropped onto the editor while it writes.
  const QRect er = windowGeometry(e);
  // Taken once the editor holds it or opens it (the start's opening is the first).
  ASSERT_TRUE(dragFile(dropped, er.center(), [&] {
    const QString t = trace();
    return t.contains(QStringLiteral("Dropped during the work")) || t.count(QStringLiteral("+TFormMain::LoadFile()")) > 1;
  })) << "the editor did not take the drop\n" << trace().toStdString();
  const bool duringSave = !trace().contains(QStringLiteral("-TFormMain::writeSkin()"));
  // The save's length grows with the machine's load: its end is waited for as long as a test may run.
  ASSERT_TRUE(waitFor([&] { return trace().contains(QStringLiteral("-TFormMain::writeSkin()")); }, 120000))
      << trace().toStdString();

  // The dropped skin opens after the save, under its own name.
  EXPECT_NE(findWindow(QStringLiteral("Skin Editor \\[Drop\\.qxs\\]$"), 30000), 0u) << trace().toStdString();
  const QString t = trace();
  const qsizetype saveEnd = t.indexOf(QStringLiteral("-TFormMain::writeSkin()"));
  EXPECT_TRUE(saveEnd >= 0 && saveEnd < t.lastIndexOf(QStringLiteral("+TFormMain::LoadFile()")))
      << "the drop was opened in the middle of the save\n" << t.toStdString();

  // Changed and saved: the change goes to the dropped skin's file; the package saved before
  // holds the skin that was saved there.
  ASSERT_TRUE(editorprocess::setMainWindowSize(e, 640, 480)) << "no size dialog";
  ASSERT_NE(findWindow(QStringLiteral("Skin Editor \\[[^]]*\\]\\*$"), 10000), 0u) << "no unsaved change";
  focusedKey(e, QStringLiteral("ctrl+s"));
  ASSERT_NE(findWindow(QStringLiteral("Skin Editor \\[[^]]*\\]$"), 30000), 0u) << ed.output().toStdString();
  EXPECT_NE(findWindow(QStringLiteral("Skin Editor \\[Drop\\.qxs\\]$"), 500), 0u) << "not open under its own name";
  SkinModel inSaved, inDropped;
  ASSERT_TRUE(SkinPackageReader(inSaved, englishLng()).loadArchive(saved).ok);
  ASSERT_TRUE(SkinPackageReader(inDropped, englishLng()).loadArchive(dropped).ok);
  EXPECT_GE(inSaved.findImage(QStringLiteral("Noise")), 0) << "the package saved was overwritten by the dropped skin";
  EXPECT_EQ(inSaved.WndDefMain.Width, big.WndDefMain.Width);
  EXPECT_EQ(inDropped.WndDefMain.Width, 640);
  EXPECT_EQ(inDropped.WndDefMain.Height, 480);
  // Said last: a drop that came after the save shows nothing of the fault this test is for.
  EXPECT_TRUE(duringSave) << "the save ended before the drop came; the test's noise picture is too small here";
}

}  // namespace drop_during_work
