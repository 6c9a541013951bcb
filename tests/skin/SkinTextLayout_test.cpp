// A skin text drawn again keeps its last layout only while nothing it depends on changed: a
// text used through a series of changes (text, width, font style, top offset) draws exactly
// what a new text in the same state draws.
#include "skin/SkinHost.h"
#include "skin/SkinText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <functional>

namespace {

QImage picture(TOptiText &t) { return t.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(SkinTextLayout, RedrawsFollowEveryChange) {
  ResetSkinWindowState();
  TSkinWindowState &st = SkinWindowState();
  st.CaptionTextActive = QColor(255, 255, 0);
  QWidget form;
  form.resize(400, 60);
  TOptiText kept(&form);
  kept.setGeometry(0, 0, 300, 30);
  const auto same = [&](const char *step) {
    TOptiText fresh(&form);
    fresh.setGeometry(kept.geometry());
    fresh.Shown = kept.Shown;
    EXPECT_EQ(picture(kept), picture(fresh)) << step;
  };
  struct Step {
    const char *name;
    std::function<void()> change;
  } steps[] = {
      {"first text", [&] { kept.Shown = QStringLiteral("12:34"); }},
      {"same again", [] {}},
      {"another text", [&] { kept.Shown = QStringLiteral("12 34"); }},
      {"a long text, cut", [&] { kept.Shown = QStringLiteral("A rather long title that does not fit at all"); }},
      {"wider", [&] { kept.setGeometry(0, 0, 390, 30); }},
      {"narrower", [&] { kept.setGeometry(0, 0, 120, 30); }},
      {"larger font", [&] { st.SkinFontSize = QStringLiteral("12"); }},
      {"not bold", [&] { st.SkinFontBold = QStringLiteral("0"); }},
      {"lower", [&] { st.SkinTopDelta = QStringLiteral("6"); }},
  };
  for (const Step &s : steps) {
    s.change();
    same(s.name);
  }
  ResetSkinWindowState();
}

}  // namespace
