// The real editor's snapshot of the preview, taken from the skin information dialog and saved
// as the package's preview.png: the caption's {TITLE} text shows in the skin's active caption
// colour, though the dialog, not the editor's main window, is active while it is taken.
// Screenshots: skineditor_snapshot_*.png.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

#include <gtest/gtest.h>

namespace snapshot {

using namespace xsession;
using namespace skinfixture;

constexpr QRgb kActive = qRgb(255, 0, 0), kInactive = qRgb(0, 255, 0);

// Pixels in `r` of the text's red (or green) blended with any dark or grey background.
int leaning(const QImage &s, const QRect &r, bool red) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom() && y < s.height(); ++y)
    for (int x = r.left(); x <= r.right() && x < s.width(); ++x) {
      const QRgb c = s.pixel(x, y);
      const int mine = red ? qRed(c) : qGreen(c), other = red ? qGreen(c) : qRed(c);
      n += mine > 150 && other < 80 && qBlue(c) < 80;
    }
  return n;
}
int reddish(const QImage &s, const QRect &r) { return leaning(s, r, true); }
int greenish(const QImage &s, const QRect &r) { return leaning(s, r, false); }

TEST(Snapshot, CaptionTextTakesTheActiveColour) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  // The template skin: its caption holds a {TITLE} text; the caption colours become red
  // (active) and green (inactive). The main window is the preview picture's size, so the
  // snapshot is kept pixel for pixel. No preview yet.
  SkinModel m;
  ASSERT_TRUE(SkinPackageReader(m, englishLng())
                  .loadArchive(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"))
                  .ok);
  ASSERT_TRUE(m.FindImageArea(QStringLiteral("Color"), QStringLiteral("QXCaption")));
  const st_InputArea &set = m.Areas[std::size_t(m.CurArea)];
  const Bitmap colors = m.Images[std::size_t(m.CurImage)].bitmap;
  *colors = colors->convertToFormat(QImage::Format_RGB32);
  colors->setPixel(set.PosX, set.PosY, kActive);
  colors->setPixel(set.PosX, set.PosY + 1, kInactive);
  m.WndDefMain.Width = 200;
  m.WndDefMain.Height = 150;
  m.PreviewStream.clear();
  m.SkinInfoData.Preview.clear();
  const QString skin = qxtest::freshDir(QStringLiteral("snap")) + QStringLiteral("/Snap.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();
  ASSERT_FALSE(archiveMembers(skin).count(QStringLiteral("preview.png")));

  editorprocess::Editor ed({skin});
  const quint64 e = findWindow(QStringLiteral("Snap.qxs"));
  ASSERT_NE(e, 0u);
  focusedKey(e, QStringLiteral("ctrl+i"));
  const quint64 d = focusedWindow(QStringLiteral("^Skin information$"));
  ASSERT_NE(d, 0u) << "no information dialog";
  // From the name field back to Snapshot, then forward to OK.
  xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("shift+Tab"),
       QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
       QStringLiteral("space")});
  // The dialog shows the snapshot: the red title among its pixels.
  grabUntil(d, QStringLiteral("skineditor_snapshot_"), QStringLiteral("dialog"),
            [](const QImage &s) { return reddish(s, s.rect()) > 10; });
  xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("Tab"), QStringLiteral("Tab"),
       QStringLiteral("Tab"), QStringLiteral("space")});
  ASSERT_TRUE(waitForGone(QStringLiteral("^Skin information$")));
  focusedKey(e, QStringLiteral("ctrl+s"));
  std::map<QString, QByteArray> members;
  ASSERT_TRUE(waitFor([&] {
    members = archiveMembers(skin);
    return members.count(QStringLiteral("preview.png")) > 0;
  }, 20000)) << ed.output().toStdString();
  QImage preview;
  ASSERT_TRUE(preview.loadFromData(members.at(QStringLiteral("preview.png")), "PNG"));
  preview = preview.convertToFormat(QImage::Format_RGB32);
  preview.save(QStringLiteral("skineditor_snapshot_preview.png"));

  // The caption's strip: the text's pixels lean to red, none to green.
  const QRect caption(0, 0, preview.width(), 22);
  EXPECT_GT(reddish(preview, caption), 10) << "no text in the active colour";
  EXPECT_EQ(greenish(preview, caption), 0) << "text in the inactive colour";
}

}  // namespace snapshot
