// What the skin editor's preview draws is what the player draws: the window border from the
// same picture gives the same frame pixels round windows of several sizes (so corners that
// look right in the editor look right in the player), and the seek bar puts the same time
// labels at the same places.
#include "skin/BrandBorder.h"
#include "skin/SeekBar.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewControls.h"
#include "skineditor/PreviewWindows.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A picture whose every pixel differs from its neighbours, so any other cut shows.
QImage borderPicture(int w, int h) {
  QImage pic(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.setPixel(x, y, qRgb(x * 6 & 0xff, y * 4 & 0xff, (x * 7 + y * 13) & 0xff));
  return pic;
}

TEST(BorderFrame, EditorPreviewDrawsTheSkinBorderAsThePlayerDoes) {
  const struct {
    QSize picture, window;
    int splitX, splitY;  // the container's split, which neither side uses for the frame
  } cases[] = {
      {{40, 60}, {300, 200}, 14, 24},
      {{40, 60}, {320, 240}, 3, 40},
      {{30, 52}, {400, 300}, 14, 24},
      {{64, 64}, {640, 480}, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 round %3x%4")
                     .arg(c.picture.width()).arg(c.picture.height()).arg(c.window.width()).arg(c.window.height())
                     .toStdString());
    const QImage pic = borderPicture(c.picture.width(), c.picture.height());
    QWidget form;
    form.resize(c.window);
    TBrandBorder border(&form);
    // The margins the player gives a skin's border.
    border.SetSkinPicture(pic, 4, 3, 4, 5);
    const QImage player = form.grab().toImage().convertToFormat(QImage::Format_RGB32);

    qx::skineditor::PreviewClock clock;
    qx::skineditor::TFormQxSkin preview(nullptr, &clock);
    preview.BorderBitmap = pic;
    preview.BorderSplitX = c.splitX;
    preview.BorderSplitY = c.splitY;
    preview.resize(c.window);
    const QImage editor = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(player.size(), editor.size());
    // Both place their inner panel at the same margins; everything outside it is the frame.
    EXPECT_EQ(preview.SkinMainPanel->geometry(), border.InnerPanel->geometry());
    const QRect inner = border.InnerPanel->geometry();
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < player.height(); ++y)
      for (int x = 0; x < player.width(); ++x)
        if (!inner.contains(x, y) && player.pixel(x, y) != editor.pixel(x, y)) {
          if (!differ) first = QPoint(x, y);
          ++differ;
        }
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
  }
}

TEST(SeekBarScale, EditorPreviewPutsTheLabelsWhereThePlayerDoes) {
  const int widths[] = {70, 104, 300, 551, 800, 1900};
  const qint64 seconds[] = {7, 30, 100, 599, 3600, 35999, 100000};
  for (int w : widths)
    for (qint64 secs : seconds) {
      SCOPED_TRACE(QStringLiteral("%1 px, %2 s").arg(w).arg(secs).toStdString());
      const qint64 player = TOptiSeeker::ScaleStep(secs * 10000000, w - 28, false);  // 100 ns units
      const qx::skineditor::SeekScale editor = qx::skineditor::seekScale(w, secs * 1000000);  // microseconds
      EXPECT_EQ(editor.step * 10, player);
      for (std::size_t j = 0; j < editor.labelX.size(); ++j) {
        const qint64 t = qint64(j) * player;
        EXPECT_EQ(editor.labelX[j], int(j * qint64(w - 28) * player / (secs * 10000000) + 14));
        EXPECT_EQ(qx::skineditor::seekLabel(t / 10), TOptiSeeker::LabelText(t, int(j), false));
      }
    }
}

}  // namespace
