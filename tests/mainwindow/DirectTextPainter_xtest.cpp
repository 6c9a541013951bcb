// A widget drawn straight into its window on a real X server: the screen shows what a repaint
// through Qt would show (the window's background around it included), and an exposure of the
// window afterwards shows it again rather than the older pixels Qt's backing store kept.
#include "mainwindow/DirectTextPainter.h"
#include "support/TestEnv.h"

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

QWidget *solidWindow(const QColor &colour, const QRect &geometry, Qt::WindowFlags flags = {}) {
  auto *w = new QWidget(nullptr, Qt::FramelessWindowHint | flags);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  w->setGeometry(geometry);
  return w;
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
  const auto screen = [&] {
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId(), label->x(), label->y(), label->width(), label->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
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
  // A widget under the label that only repaints itself when its colour changes.
  struct Backdrop : QWidget {
    using QWidget::QWidget;
    QColor colour{0, 160, 0};
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
  };
  std::unique_ptr<QWidget> window(solidWindow(QColor(0, 0, 0), QRect(40, 40, 320, 120)));
  auto *backdrop = new Backdrop(window.get());
  backdrop->setGeometry(20, 15, 220, 80);
  auto *label = new Label(window.get());
  label->setGeometry(30, 25, 200, 60);
  label->text = QStringLiteral("12:34");
  window->show();
  ASSERT_TRUE(qxtest::spinUntil([&] { return window->windowHandle()->isExposed(); }));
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
