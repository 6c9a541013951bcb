// The panel toggle of the real player (minimal mode, "`"): the control panel goes and comes back
// while the picture keeps its size, and the picture fills the window's client area after each
// toggle: the window shrinks and grows by the panel instead of the picture.
#include "XProgram.h"

using namespace xprogram;

namespace {

class PanelToggleProgram : public ProgramTest {};

// The size libmpv renders the picture at: the video panel's size.
QSize engineOSDSize(const QString &ipc) {
  const QJsonValue w = mpvProperty(ipc, QStringLiteral("osd-width"));
  const QJsonValue h = mpvProperty(ipc, QStringLiteral("osd-height"));
  return w.isDouble() && h.isDouble() ? QSize(w.toInt(), h.toInt()) : QSize();
}

TEST_F(PanelToggleProgram, PanelsComeAndGoAroundAPictureOfTheSameSize) {
  useEngineSocket();
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPlaying(ipc, true));
  ASSERT_TRUE(mpvCommand(ipc, QJsonArray{QStringLiteral("set"), QStringLiteral("pause"), QStringLiteral("yes")}));
  // The window and the picture once the window has taken the clip's size: both hold still over
  // a few looks, the picture inside the window (a busy machine shows the window first at its
  // start size).
  std::pair<QSize, QRect> seen;
  const bool settled = xsession::waitStill(
      seen, [&] { return std::make_pair(engineOSDSize(ipc), windowGeometry(w)); }, 3,
      [](const std::pair<QSize, QRect> &s) { return s.first.width() > 0 && s.second.width() >= s.first.width(); });
  const auto [video, withPanels] = seen;
  ASSERT_TRUE(settled) << "window " << withPanels.width() << "x" << withPanels.height() << ", picture " << video.width()
                       << "x" << video.height();
  // The picture spans the client area's width; the window's border lies around it on each side.
  const int border = withPanels.width() - video.width();
  ASSERT_GE(border, 0);
  // With the panels shown, the caption and the control panel take the window's height besides
  // the picture and the border.
  EXPECT_GT(withPanels.height() - border, video.height());
  // Drawn at that size once the window holds still.
  const QImage shown = grabStill(w, QStringLiteral("paneltoggle_shown"));

  key(w, QStringLiteral("grave"));
  ASSERT_TRUE(waitFor([&] { return windowGeometry(w).height() < withPanels.height(); }))
      << "the window kept its height " << withPanels.height() << " after the panels were hidden";
  QRect bare;
  QSize now;
  EXPECT_TRUE(waitFor([&] {
    bare = windowGeometry(w);
    now = engineOSDSize(ipc);
    return now == video && bare.width() - border == now.width() && bare.height() - border == now.height();
  })) << "without panels (border " << border << "): window " << bare.width() << "x" << bare.height() << ", picture " << now.width() << "x"
      << now.height() << ", before " << video.width() << "x" << video.height();
  // The picture moved up into the client area: the hidden window's client area shows the same
  // picture as some band of the shown window (its picture between caption and control panel).
  // The picture keeps its size, so the engine's answers are the same before the window has drawn
  // it anew: the window is looked at until it has (the last look's count is reported).
  int fewest = 0, allowed = 0;
  xsession::grabUntil(
      w, QString(), QStringLiteral("paneltoggle_hidden"),
      [&](const QImage &hidden) {
        const QRect client = QRect(QPoint(0, 0), hidden.size()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        allowed = client.width() * client.height() / 50;
        fewest = client.width() * client.height();
        for (int dy = 0; dy + client.height() <= shown.height(); ++dy) {
          int n = 0;
          for (int y = 0; y < client.height() && n < fewest; ++y)
            for (int x = 0; x < client.width(); ++x)
              if (diff(shown.pixel(client.left() + x, dy + y), hidden.pixel(client.left() + x, client.top() + y)) > 30) ++n;
          fewest = std::min(fewest, n);
        }
        return fewest < allowed;
      });
  EXPECT_LT(fewest, allowed) << "the picture does not fill the client area without panels: " << fewest << " pixels differ";

  key(w, QStringLiteral("grave"));
  QRect back;
  EXPECT_TRUE(waitFor([&] {
    back = windowGeometry(w);
    now = engineOSDSize(ipc);
    return back.size() == withPanels.size() && now == video;
  })) << "with panels again: window " << back.width() << "x" << back.height() << " (was " << withPanels.width()
      << "x" << withPanels.height() << "), picture " << now.width() << "x" << now.height();

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
