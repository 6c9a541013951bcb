// Skin texts inside the branded border take the inactive caption colour while the window is
// inactive, and the active one again when it is active; without a border they stay active.
#include "skin/BrandBorder.h"
#include "skin/SkinHost.h"
#include "skin/SkinText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <memory>

namespace {

// How many pixels of the text's picture have exactly `c`.
int pixelsOf(QWidget *w, const QColor &c) {
  const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c.rgb();
  return n;
}

TEST(BorderTextColour, TextsDimWhileTheBorderIsInactive) {
  ResetSkinWindowState();
  TSkinWindowState &st = SkinWindowState();
  const QColor active(255, 255, 0), inactive(0, 255, 255);
  st.CaptionTextActive = active;
  st.CaptionTextInactive = inactive;
  QWidget form;
  form.resize(400, 120);
  auto border = std::make_unique<TBrandBorder>(&form);
  auto *text = new TOptiText(border->InnerPanel);
  text->setGeometry(0, 0, 300, 30);
  text->Shown = QStringLiteral("WWWW MMMM");
  EXPECT_TRUE(st.HasBrandBorder);

  struct Step {
    bool active;
    bool activeInk;
  } steps[] = {{true, true}, {false, false}, {true, true}};
  for (const Step &s : steps) {
    border->SetActive(s.active);
    EXPECT_EQ(pixelsOf(text, active) > 10, s.activeInk) << "window active " << s.active;
    EXPECT_EQ(pixelsOf(text, inactive) > 10, !s.activeInk) << "window active " << s.active;
  }

  // Unframed, or without a border, the texts keep the active colour.
  border->SetActive(false);
  border->SetFramed(false);
  EXPECT_FALSE(st.HasBrandBorder);
  EXPECT_GT(pixelsOf(text, active), 10);
  border->SetFramed(true);
  EXPECT_GT(pixelsOf(text, inactive), 10);
  border.reset();
  EXPECT_FALSE(st.HasBrandBorder);
  EXPECT_GT(pixelsOf(text, active), 10);
  ResetSkinWindowState();
}

}  // namespace
