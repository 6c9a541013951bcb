// A widget drawn straight into its window on a real X server: the screen shows what a repaint
// through Qt would show (the window's background around it included), and an exposure of the
// window afterwards shows it again rather than the older pixels Qt's backing store kept.
#include "mainwindow/DirectTextPainter.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A text on a dark box that leaves a rim of the window's background around it.
class Label : public QWidget {
 public:
  using QWidget::QWidget;
  QString text;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect().adjusted(3, 3, -3, -3), QColor(0, 0, 128));
    QFont f = p.font();
    f.setPixelSize(30);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text);
  }
};

// The pixels the screen shows where `widget` is.
QImage shownPixels(const QWidget *widget) {
  const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QWidget *solidWindow(const QColor &colour, const QRect &geometry, Qt::WindowFlags flags = {}) {
  auto *w = new QWidget(nullptr, Qt::FramelessWindowHint | flags);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  w->setGeometry(geometry);
  return w;
}

// A widget under the label that only repaints itself when its colour changes.
struct Backdrop : QWidget {
  using QWidget::QWidget;
  QColor colour{0, 160, 0};
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// A black window, shown, with a backdrop and a label ("12:34") over it.
struct LabelScene {
  std::unique_ptr<QWidget> window;
  Backdrop *backdrop;
  Label *label;
};
LabelScene labelOverBackdrop() {
  LabelScene scene{std::unique_ptr<QWidget>(solidWindow(QColor(0, 0, 0), QRect(40, 40, 320, 120))), nullptr, nullptr};
  scene.backdrop = new Backdrop(scene.window.get());
  scene.backdrop->setGeometry(20, 15, 220, 80);
  scene.label = new Label(scene.window.get());
  scene.label->setGeometry(30, 25, 200, 60);
  scene.label->text = QStringLiteral("12:34");
  scene.window->show();
  return scene;
}

TEST(DirectTextPainter, DrawsWhatARepaintWouldAndSurvivesAnExposure) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  std::unique_ptr<QWidget> window(solidWindow(QColor(0, 160, 0), QRect(40, 40, 320, 120)));
  auto *label = new Label(window.get());
  label->setGeometry(30, 25, 200, 60);
  label->text = QStringLiteral("12:34");
  window->show();
  ASSERT_TRUE(qxtest::spinUntil([&] { return window->windowHandle()->isExposed(); }));

  // The label's pixels on the screen, once two looks in a row agree.
  const auto screen = [&] { return shownPixels(label); };
  QImage shown;
  const auto settlesOn = [&](const std::function<bool(const QImage &)> &want) {
    return qxtest::spinUntil([&] {
      const QImage a = screen();
      qxtest::spin(30);
      shown = screen();
      return a == shown && want(shown);
    });
  };
  const auto nonBlank = [](const QImage &img) { return img.pixel(10, 10) == qRgb(0, 0, 128); };
  ASSERT_TRUE(settlesOn(nonBlank));
  const QImage before = shown;
  // Qt's own repaint of the new text, then the old text again (Qt's backing store holds it).
  label->text = QStringLiteral("12 35");
  label->update();
  ASSERT_TRUE(settlesOn([&](const QImage &img) { return nonBlank(img) && img != before; }));
  const QImage repainted = shown;
  label->text = QStringLiteral("12:34");
  label->update();
  ASSERT_TRUE(settlesOn([&](const QImage &img) { return img == before; }));

  TDirectTextPainter painter;
  label->text = QStringLiteral("12 35");
  ASSERT_TRUE(painter.Paint(label));
  EXPECT_TRUE(settlesOn([&](const QImage &img) { return img == repainted; }))
      << "the direct drawing differs from Qt's repaint";

  // Another window over it and away again: the window is exposed and must show the new text.
  std::unique_ptr<QWidget> cover(
      solidWindow(QColor(255, 0, 255), QRect(0, 0, 500, 300), Qt::X11BypassWindowManagerHint));
  cover->show();
  ASSERT_TRUE(settlesOn([](const QImage &img) { return img.pixel(10, 10) == qRgb(255, 0, 255); }));
  cover->hide();
  EXPECT_TRUE(settlesOn([&](const QImage &img) { return img.pixel(10, 10) != qRgb(255, 0, 255); }));
  EXPECT_TRUE(shown == repainted) << "the exposure brought back the text Qt had kept";

  // A hidden widget is left to Qt.
  label->hide();
  EXPECT_FALSE(painter.Paint(label));
}

TEST(DirectTextPainter, KeptLooksGiveWayToARepaintOfTheWindow) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  const LabelScene scene = labelOverBackdrop();
  ASSERT_TRUE(qxtest::spinUntil([&] { return scene.window->windowHandle()->isExposed(); }));
  QWidget *window = scene.window.get();
  Backdrop *backdrop = scene.backdrop;
  Label *label = scene.label;
  // A pixel of the label's rim, where the backdrop shows through, as the screen shows it.
  const auto rim = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(window->winId(), label->x() + 1, label->y() + 1, 1, 1)
        .toImage()
        .pixel(0, 0);
  };
  ASSERT_TRUE(qxtest::spinUntil([&] { return rim() == qRgb(0, 160, 0); }));

  TDirectTextPainter painter;
  // Both looks of a blinking clock, drawn and kept.
  ASSERT_TRUE(painter.Paint(label, label->text));
  label->text = QStringLiteral("12 34");
  ASSERT_TRUE(painter.Paint(label, label->text));
  // The backdrop changes and Qt repaints it; the next turns draw the new rim.
  backdrop->colour = QColor(160, 0, 0);
  backdrop->update();
  ASSERT_TRUE(qxtest::spinUntil([&] { return rim() == qRgb(160, 0, 0); })) << "Qt did not repaint";
  for (const char *look : {"12:34", "12 34", "12:34"}) {
    label->text = QLatin1String(look);
    ASSERT_TRUE(painter.Paint(label, label->text));
    EXPECT_TRUE(qxtest::spinUntil([&] {
      qxtest::spin(30);
      return rim() == qRgb(160, 0, 0);
    })) << "kept pixels of the old background came back with \"" << look << "\"";
  }
}

}  // namespace

// Looks put at their times by the painter's thread: they show on the screen without the GUI
// thread, and a change of the window (a repaint under the text, a resize) stops the turns still
// to come before Qt paints, so none of them brings back the older pixels around the text.
TEST(DirectTextPainter, TurnsOfItsThreadGiveWayToAChangeOfTheWindow) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  struct Case {
    const char *name;
    std::function<void(QWidget *window, Backdrop *backdrop)> change;
  };
  const Case cases[] = {
      {"a repaint under the text",
       [](QWidget *, Backdrop *backdrop) {
         backdrop->colour = QColor(160, 0, 0);
         backdrop->repaint();
       }},
      {"a resize of the window",
       [](QWidget *window, Backdrop *backdrop) {
         // Painted with the resize only: nothing else asks for a repaint.
         backdrop->colour = QColor(160, 0, 0);
         window->resize(window->width() + 40, window->height() + 20);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LabelScene scene = labelOverBackdrop();
    ASSERT_TRUE(qxtest::spinUntil([&] { return scene.window->windowHandle()->isExposed(); }));
    QWidget *window = scene.window.get();
    Backdrop *backdrop = scene.backdrop;
    Label *label = scene.label;
    const auto screen = [&] { return shownPixels(label); };
    const auto rim = [&] { return screen().pixel(1, 1); };
    ASSERT_TRUE(qxtest::spinUntil([&] { return rim() == qRgb(0, 160, 0) && screen().pixel(10, 10) == qRgb(0, 0, 128); }));
    const QImage colon = screen();

    TDirectTextPainter painter;
    int stopped = 0;
    painter.Stopped = [&] {
      ++stopped;
      label->text = QStringLiteral("12 34");
    };
    ASSERT_TRUE(painter.Keep(label, QStringLiteral("12:34")));
    label->text = QStringLiteral("12 34");
    ASSERT_TRUE(painter.Keep(label, QStringLiteral("12 34")));
    label->text = QStringLiteral("12:34");
    EXPECT_FALSE(painter.Run({{0, label, QStringLiteral("12:35")}})) << "ran a look it had not kept";

    // A turn due now: the thread puts the blank separator.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(painter.Run({{now, label, QStringLiteral("12 34")}}));
    ASSERT_TRUE(qxtest::spinUntil([&] { return screen() != colon; })) << "the thread's turn never showed";
    const QImage blank = screen();
    EXPECT_EQ(blank.pixel(1, 1), qRgb(0, 160, 0));

    // Turns to come, then the change: they must not show the green rim again. The looks are kept
    // again first: a repaint of the window while the first turn was awaited (an exposure the
    // window manager or the X server sent late, on a busy machine) lets them go, as it should.
    label->text = QStringLiteral("12 34");
    ASSERT_TRUE(painter.Keep(label, QStringLiteral("12 34")));
    label->text = QStringLiteral("12:34");
    ASSERT_TRUE(painter.Keep(label, QStringLiteral("12:34")));
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3000;
    ASSERT_TRUE(painter.Run({{later, label, QStringLiteral("12:34")}, {later + 300, label, QStringLiteral("12 34")}}));
    c.change(window, backdrop);
    ASSERT_TRUE(qxtest::spinUntil([&] { return rim() == qRgb(160, 0, 0); })) << "Qt did not repaint";
    EXPECT_EQ(stopped, 1) << "the owner was not told that the turns stopped";
    // Past the times of the stopped turns: the screen still shows Qt's paint of the current text.
    EXPECT_TRUE(qxtest::spinUntil([&] { return QDateTime::currentMSecsSinceEpoch() > later + 800; }, 15000));
    qxtest::spin(50);
    const QImage last = screen();
    EXPECT_EQ(last.pixel(1, 1), qRgb(160, 0, 0)) << "a stopped turn put the older pixels back";
    EXPECT_EQ(last.copy(6, 6, last.width() - 12, last.height() - 12), blank.copy(6, 6, blank.width() - 12, blank.height() - 12))
        << "the text shown is not the one the owner set when the turns stopped";
  }
}
