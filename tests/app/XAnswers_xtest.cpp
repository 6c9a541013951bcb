// The X questions the tests answer through their own connection (support/XNative.h) must get
// the answers xdotool and ImageMagick's `import` give, or every window test waits on wrong ones.
#include "support/XNative.h"
#include "support/XSession.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Blocks until the real program ends, at most 20 seconds. Only its standard output counts: a
// program that fails or does not start shows up as whatever it printed, usually an empty string.
QString tool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A refusal to answer fails the test but does not stop it. The trimming matches tool()'s, so a
// final newline never counts as a difference.
QString native(const QString &program, const QStringList &args) {
  QString out;
  EXPECT_TRUE(xnative::answer(program, args, &out)) << args.join(u' ').toStdString();
  return out.trimmed();
}

// The probed windows belong to this very process, so they are mapped, painted and focused only
// while its events are handled; every wait below calls this before it asks.
void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QApplication::sync();
}

}  // namespace

TEST(XAnswers, SameAsXdotoolAndImport) {
  QLabel shown(QStringLiteral("A window to look at"));
  shown.setWindowTitle(QStringLiteral("Native Probe \u00dcber (shown)"));
  shown.setStyleSheet(QStringLiteral("background: #2040c0; color: white; font-size: 20px"));
  shown.setGeometry(130, 90, 320, 200);
  // A named window inside it, and a second top-level one: search answers list all in order.
  QWindow *inner = new QWindow(shown.windowHandle() ? shown.windowHandle() : (shown.winId(), shown.windowHandle()));
  inner->setTitle(QStringLiteral("Native Probe inner"));
  inner->setGeometry(10, 10, 50, 40);
  inner->show();
  QLabel second(QStringLiteral("second"));
  second.setWindowTitle(QStringLiteral("Native Probe second"));
  second.setGeometry(600, 90, 200, 100);
  second.show();
  QLabel hidden(QStringLiteral("never shown"));
  hidden.setWindowTitle(QStringLiteral("Native Probe hidden"));
  hidden.winId();  // an unmapped X window of that title
  shown.show();
  // Three titles must match: the outer window, the one inside it and the second one. Their ids
  // come one per line and the last newline is trimmed, so three lines hold two newlines.
  ASSERT_TRUE(xsession::waitFor([&] {
    settle();
    return tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "Native Probe"}).count(u'\n') == 2;
  }));
  shown.activateWindow();
  const QString id = QString::number(shown.winId());
  // Focus arrives some time after the request, and getwindowfocus is among the questions below, so
  // it has to rest on a known window first.
  ASSERT_TRUE(xsession::waitFor([&] {
    settle();
    return tool(QStringLiteral("xdotool"), {"getwindowfocus"}) == id;
  })) << "the window never took the focus";

  // Answers are compared as whole text, so the order of the ids found counts too.
  const QList<QStringList> asked = {
      {"search", "--onlyvisible", "--name", "Native Probe"},
      {"search", "--onlyvisible", "--name", "native probe"},  // case does not matter
      {"search", "--name", "Native Probe"},                   // the unmapped one too
      {"search", "--onlyvisible", "--name", "Probe.*\\(shown"},
      {"search", "--onlyvisible", "--name", "no such window anywhere"},
      {"getwindowgeometry", "--shell", id},
      {"getwindowname", id},
      {"getwindowfocus"},
      {"getdisplaygeometry"},
  };
  for (const QStringList &args : asked)
    EXPECT_EQ(native(QStringLiteral("xdotool"), args), tool(QStringLiteral("xdotool"), args)) << args.join(u' ').toStdString();

  const QTemporaryDir dir;
  const QString mine = dir.filePath(QStringLiteral("native.png")), theirs = dir.filePath(QStringLiteral("import.png"));
  native(QStringLiteral("import"), {"-window", id, mine});
  tool(QStringLiteral("import"), {"-window", id, theirs});
  const QImage a = QImage(mine).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(theirs).convertToFormat(QImage::Format_RGB32);
  // Two unreadable images would have equal sizes and no differing pixels, and so pass.
  ASSERT_FALSE(b.isNull());
  ASSERT_EQ(a.size(), b.size());
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
  EXPECT_EQ(differing, 0);
  // Equal pictures could still both be wrong. This point is plain background, outside the inner
  // window that starts at (10, 10), so the colour from the style sheet must be there.
  EXPECT_EQ(a.pixel(5, 5), qRgb(0x20, 0x40, 0xc0));

  // What is not answered here runs the program.
  QString out;
  // These come close to answered forms: a search, but by class; an import, but cropped.
  EXPECT_FALSE(xnative::answer(QStringLiteral("xdotool"), {"search", "--class", "probe"}, &out));
  EXPECT_FALSE(xnative::answer(QStringLiteral("xdotool"), {"key", "Escape"}, &out));
  EXPECT_FALSE(xnative::answer(QStringLiteral("import"), {"-window", "root", "-crop", "10x10+0+0", mine}, &out));
}
