// The playback-bound skin controls: seek bar (scale, position, seeking), volume slider and
// texts with their templates.
#include "SkinFolderFixture.h"
#include "SkinTestHost.h"
#include "skin/SeekBar.h"
#include "skin/SkinSlider.h"
#include "skin/SkinText.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <map>
#include <set>

namespace {

// The scale functions take these units, while the fake player's position and duration are in
// milliseconds: ten minutes is 600 * kSec here and 600000 there.
constexpr qint64 kSec = 10000LL * 1000;  // one second in the seek bar's units

TEST(SeekBarScale, StepsAndLabels) {
  // The width 272 is the scale of the fixture's 300-pixel bar with 14 pixels left free at each
  // end. With large labels six fit, which makes five gaps: 600 s / 5 = 120 s, then raised to the
  // next step of the ladder, 300 s.
  struct Case {
    qint64 durationSec;
    int f;
    bool large;
    qint64 stepSec;
  } cases[] = {
      {600, 272, true, 300},  // 10 min: 2 min raised to 5 min
      {90, 272, true, 30},    // 90 s: 18 s raised to 30 s
      {90, 272, false, 15},   // 34-pixel labels: n = 8, 90/7 = 12.8 s -> 15 s
      {4, 272, true, 1},      // below a second -> 1 s
      {100000, 272, true, 100000 / 5},  // beyond the ladder: kept as computed
      {600, 60, true, 600},   // room for one label: the whole duration
  };
  for (const Case &c : cases)
    EXPECT_EQ(TOptiSeeker::ScaleStep(c.durationSec * kSec, c.f, c.large), c.stepSec * kSec)
        << c.durationSec << " s on " << c.f << " px";
  EXPECT_EQ(TOptiSeeker::LabelText(0, 0, true), "00:00");
  EXPECT_EQ(TOptiSeeker::LabelText(300 * kSec, 1, true), "05:00");
  // 3725 s is 1 h, 2 min and 5 s. The large form shows hours here but leaves them out at 300 s,
  // where the small form still writes "00:05:00".
  EXPECT_EQ(TOptiSeeker::LabelText(3725 * kSec, 2, true), "01:02:05");
  EXPECT_EQ(TOptiSeeker::LabelText(300 * kSec, 1, false), "00:05:00");
}

// Builds one box with a seek bar, a volume slider, a title text and a digit text from a single
// sheet. Each part of the sheet has its own colour, so a test can tell from one grabbed pixel
// which part was painted there.
class SkinControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSkinWindowState();
    // Track: grey with a dark groove; fill: the groove in green; thumb: solid magenta 8 x 10.
    QImage sheet(120, 40, QImage::Format_RGB32);
    sheet.fill(QColor(50, 50, 50));
    QPainter p(&sheet);
    p.fillRect(QRect(0, 0, 30, 20), QColor(80, 80, 80));
    p.fillRect(QRect(0, 14, 30, 4), QColor(20, 20, 20));
    p.fillRect(QRect(40, 0, 30, 20), QColor(80, 80, 80));
    p.fillRect(QRect(40, 14, 30, 4), QColor(0, 200, 0));
    p.fillRect(QRect(80, 0, 8, 10), QColor(255, 0, 255));
    // Font: "0123456789:" glyphs of 3 px, each in its own colour, over a marker row.
    for (int i = 0; i < 11; ++i) {
      // The red value names the glyph: 100 for "0", 110 for "1", up to 200 for ":", which is glyph
      // 10.
      p.fillRect(QRect(i * 3, 22, 3, 5), QColor(100 + i * 10, 10, 10));
      // Row 27 is the last of the 6 rows in the Font area. Its colour changes every 3 pixels, so
      // neighbouring glyphs differ in it and the glyph bounds can be told apart.
      p.fillRect(QRect(i * 3, 27, 3, 1), i % 2 ? Qt::blue : Qt::red);
    }
    // The painter would otherwise stay open on the sheet until SetUp returns, while the sheet is
    // copied and saved below.
    p.end();
    // SetUp picks the controls by their index in the box, so their order here has to match the
    // casts below.
    const QString xml = R"(<SKIN>
 <IMAGE id="S" file="s.bmp"><AREA id="Track" pos="0,0" size="30,20"/><AREA id="Fill" pos="40,0" size="30,20"/>
  <AREA id="Thumb" pos="80,0" size="8,10"/><AREA id="Font" pos="0,22" size="33,6"/></IMAGE>
 <FONT id="Dg" img="S.Font" chars="0123456789:"/>
 <CTLDEF id="Box" type="Panel" size="300,60">
  <CONTROL type="Seeker" pos="0,0" size="300,20" bg="S.Track" bgfill="S.Fill" bgsplit="15,10" thumb="S.Thumb" font="Dg"/>
  <CONTROL type="Slider" pos="0,25" size="110,20" bg="S.Track" bgfill="S.Fill" bgsplit="15,10" thumb="S.Thumb"/>
  <CONTROL type="Text" pos="0,48" size="120,12" text="{TITLE}" bg="S.Track"/>
  <CONTROL type="Text" pos="150,48" size="60,5" font="Dg" text="{POS}" bg="S.Track"/>
 </CTLDEF>
</SKIN>)";
    skinfx::WriteFolderSkin(dir, xml, {{"s.bmp", sheet}});
    builder.Load(dir);
    window.resize(300, 60);
    wrapper = builder.BuildCtlDef("Box", &window);
    window.show();
    const auto kids = wrapper->Control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A cast gives null if the control at that index has another type; the first fixture test
    // checks all four pointers.
    seeker = qobject_cast<TOptiSeeker *>(kids[0]);
    slider = qobject_cast<TOptiSlider *>(kids[1]);
    title = qobject_cast<TOptiText *>(kids[2]);
    digits = qobject_cast<TOptiText *>(kids[3]);
    // The tests use the name as the sign that a file is loaded, and clear it to unload. It is set
    // after the box is built, so the controls learn of it at a later paint or tick.
    services.fileName = "/m/clip.mkv";
    services.player = true;
    services.duration = 600000;
  }

  // The x of the first thumb-coloured pixel in the seek bar's bottom row, -1 when none.
  int ThumbX(QWidget *w, int row) {
    // Grabbing paints the widget anew, so a test can change a value in the services and look at
    // the result without a tick in between.
    const QImage img = w->grab().toImage();
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, row) & 0xffffff) == 0xff00ff) return x;
    return -1;
  }

  FakeSkinServices services;
  QString dir = qxtest::freshDir("ctl");
  TOptiBuilder builder;
  QWidget window;
  std::unique_ptr<TOptiWrapper> wrapper;
  // These point at children of the box and own nothing; they are valid as long as the wrapper's
  // control is.
  TOptiSeeker *seeker = nullptr;
  TOptiSlider *slider = nullptr;
  TOptiText *title = nullptr, *digits = nullptr;
};

TEST_F(SkinControlsTest, SeekBarFollowsThePosition) {
  ASSERT_TRUE(seeker && slider && title && digits);
  // The thumb's left edge is (300 - 29) * position / duration + 2: 2 at the start, 135 + 2 = 137
  // in the middle and 273 at the end.
  const struct {
    qint64 pos;
    int thumb;
  } cases[] = {{0, 2}, {300000, (300 - 29) / 2 + 2}, {600000, 300 - 29 + 2}};
  for (const auto &c : cases) {
    services.position = c.pos;
    EXPECT_EQ(ThumbX(seeker, 19), c.thumb) << "position " << c.pos;
  }
  services.position = 300000;
  // Row 15 lies in the groove, rows 14 to 17, where the track is dark and the fill is green. With
  // the thumb at 137, x 100 is before it and x 250 well after it.
  const QImage img = seeker->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(100, 15)), QColor(0, 200, 0)) << "filled left of the position";
  EXPECT_EQ(QColor(img.pixel(250, 15)), QColor(20, 20, 20)) << "empty right of it";
  services.fileName.clear();
  EXPECT_EQ(ThumbX(seeker, 19), -1) << "no file: background only";
}

TEST_F(SkinControlsTest, SeekBarClicksSeek) {
  // The target is (x - 12) * duration / 276, held between 0 and the duration: 138 / 276 is half of
  // 600000, x 0 gives 0, and x 500, beyond the bar, gives the end.
  const struct {
    int x;
    qint64 target;
  } cases[] = {{12, 0}, {0, 0}, {12 + 138, 300000}, {500, 600000}};
  for (const auto &c : cases) {
    services.seeks.clear();
    skinmouse::Press(seeker, QPoint(c.x, 10));
    skinmouse::Release(seeker, QPoint(c.x, 10));
    // Press and release together make one seek: the press has already done it, so the release must
    // not repeat it.
    ASSERT_EQ(services.seeks.size(), 1) << "x " << c.x;
    EXPECT_EQ(services.seeks[0], c.target) << "x " << c.x;
  }
  services.seeks.clear();
  skinmouse::Press(seeker, QPoint(40, 10));
  // A move on the spot adds no seek. The two counted below are the press at 40 and the move to
  // 150.
  skinmouse::Move(seeker, QPoint(40, 10));
  skinmouse::Move(seeker, QPoint(150, 10));
  skinmouse::Release(seeker, QPoint(150, 10));
  EXPECT_EQ(services.seeks.size(), 2) << "a drag seeks when the pointer moves";
  services.fileName.clear();
  services.seeks.clear();
  skinmouse::Click(seeker, QPoint(100, 10));
  EXPECT_TRUE(services.seeks.isEmpty()) << "no file: clicks do nothing";
}

// A click or a drag shows its time in the time texts at once, without waiting for the
// notifier's next tick.
TEST_F(SkinControlsTest, SeekBarSeeksShowTheirTimeAtOnce) {
  services.position = 0;
  // Brings the text to a known value first, so that the changes below can come only from the seek
  // bar.
  services.notifier.Notify();
  ASSERT_EQ(digits->Shown, QStringLiteral("00:00:00"));
  skinmouse::Press(seeker, QPoint(12 + 138, 10));
  EXPECT_EQ(digits->Shown, QStringLiteral("00:05:00")) << "after the click";
  // 69 is a quarter of the 276 pixels, and a quarter of ten minutes is 2:30.
  skinmouse::Move(seeker, QPoint(12 + 69, 10));
  EXPECT_EQ(digits->Shown, QStringLiteral("00:02:30")) << "after the first move of the drag";
  skinmouse::Release(seeker, QPoint(12 + 69, 10));
}

TEST_F(SkinControlsTest, SeekBarScaleUsesTheSkinFontAndMarksBookmarks) {
  services.position = 0;
  const QImage plain = seeker->grab().toImage();
  // The first label is centred on x 14. Its 8 glyphs of 3 pixels are 24 wide, so it begins 12 to
  // the left, at x 2.
  EXPECT_EQ(QColor(plain.pixel(14 - 12, 0)), QColor(100, 10, 10)) << "first label \"00:00:00\" starts with glyph 0";
  services.bookmarks = {300000};
  TOptiArea tick;
  ASSERT_TRUE(builder.Resource().GetArea("S.Thumb", tick));
  // The magenta thumb picture serves as the tick. The position is 0, so the real thumb stays at
  // the left end and cannot be taken for the bookmark.
  seeker->HighTick = tick;
  const QImage marked = seeker->grab().toImage();
  // The bookmark is at half the duration: 136 pixels along the scale plus the 14 before it, x 150.
  const int x = 272 / 2 + 14;
  EXPECT_EQ(marked.pixel(x - 1, 18) & 0xffffff, 0xff00ffu) << "bookmark tick at x - 1";
}

// Large-font labels use a system font that may be stood in for by a taller one: the label
// must neither lose its top rows above the bar nor run into the ticks at row 7.
TEST_F(SkinControlsTest, LargeFontLabelsStayBetweenTheTopAndTheTicks) {
  const QFont font = TOptiSeeker::LargeLabelFont();
  const int baseline = TOptiSeeker::LargeLabelBaseline(font);
  for (const char *text : {"00:00", "05:00", "01:02:05"}) {
    // The bounding rectangle is measured from the baseline, with the rows above it negative.
    // Moving it down by the baseline turns it into rows of the bar, where 0 is the top one.
    const QRect r = QFontMetrics(font).tightBoundingRect(QString::fromLatin1(text)).translated(0, baseline);
    EXPECT_GE(r.top(), 0) << text << ": top rows cut off";
    EXPECT_LT(r.bottom(), TOptiSeeker::kLabelBand) << text << ": runs into the ticks";
    EXPECT_GE(r.height(), 4) << text << ": still legible";
  }
  SkinWindowState().LargeFontTimeLine = true;
  // Nothing in the sheet is white, so every pure white pixel found below belongs to a label.
  SkinWindowState().TimeLabelColor = QColor(255, 255, 255);
  TOptiArea tick;
  ASSERT_TRUE(builder.Resource().GetArea("S.Thumb", tick));
  seeker->HighTick = tick;  // magenta, drawn at row 7 under every label
  services.position = 0;
  const QImage img = seeker->grab().toImage();
  int top = -1, bottom = -1, labelPixels = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xffffff) == 0xffffffu) {
        if (top < 0) top = y;
        // The rows are scanned downwards, so the last hit leaves the lowest label row here.
        bottom = y;
        ++labelPixels;
      }
  // Without this check a bar with no labels at all would pass the next one, since bottom would
  // still be -1.
  EXPECT_GT(labelPixels, 20);
  EXPECT_LT(bottom, 7) << "label pixels among the ticks";
  EXPECT_EQ(img.pixel(14, 7) & 0xffffff, 0xff00ffu) << "the tick under the first label stays whole";
}

TEST_F(SkinControlsTest, OneSkinMarksBookmarksWithItsOwnMarker) {
  services.position = 0;
  services.bookmarks = {300000};
  // Only the name changes and the fixture's pictures stay loaded: the marker is chosen by the
  // skin's name.
  SkinWindowState().CurrentSkinName = "xp_BlueM.qxs";
  const QImage img = seeker->grab().toImage();
  const int x = 272 / 2 + 14;
  EXPECT_EQ(img.pixel(x, 15) & 0xffffff, 0x00ffffu) << "aqua tip";
  EXPECT_EQ(img.pixel(x - 2, 15) & 0xffffff, 0u);
  // Row 16 lies in the groove, which is dark or green, so the grey 0x50 (80) found here must have
  // been drawn by the marker and is not the track showing through.
  EXPECT_EQ(img.pixel(x - 2, 16) & 0xffffff, 0x505050u) << "the bar's own first pixel";
  EXPECT_EQ(img.pixel(x - 2, 17) & 0xffffff, 0x00ffffu);
}

TEST_F(SkinControlsTest, VolumeSliderSetsTheVolume) {
  // The volume is x - 4, held between 0 and 100: the slider is 110 wide and the thumb has 100
  // pixels of travel, so x 104 is full and x 200 is still 100.
  const struct {
    int x, volume;
  } cases[] = {{4, 0}, {0, 0}, {110 - 6, 100}, {200, 100}, {4 + 50, 50}};
  for (const auto &c : cases) {
    skinmouse::Click(slider, QPoint(c.x, 5));
    EXPECT_EQ(services.volume, c.volume) << "x " << c.x;
  }
  services.volumes.clear();
  skinmouse::Press(slider, QPoint(30, 5));
  skinmouse::Move(slider, QPoint(30, 5));
  skinmouse::Move(slider, QPoint(80, 5));
  skinmouse::Release(slider, QPoint(80, 5));
  // 30 - 4 and 80 - 4. The move on the spot and the release set nothing.
  EXPECT_EQ(services.volumes, (QList<int>{26, 76}));
  // Set past the slider, which has to take the new value from the services when it paints.
  services.volume = 50;
  EXPECT_EQ(ThumbX(slider, 5), (110 - 10) * 50 / 100);
  const QImage img = slider->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(20, 15)), QColor(0, 200, 0)) << "filled up to the volume";
  EXPECT_EQ(QColor(img.pixel(90, 15)), QColor(20, 20, 20));
}

TEST_F(SkinControlsTest, TextsExpandTheirTemplatesOnEveryTick) {
  services.title = "first";
  services.notifier.Notify();
  EXPECT_EQ(title->Shown, "first");
  services.title = "second";
  // 62000 ms is 1 min 2 s.
  services.position = 62000;
  services.notifier.Notify();
  EXPECT_EQ(title->Shown, "second");
  EXPECT_EQ(digits->Shown, "00:01:02");
  const QImage img = digits->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(1, 2)), QColor(100, 10, 10)) << "skin-font glyph 0 at the left edge";
  // The third character starts at 2 * 3 = 6, so x 7 is inside it; the colon is glyph 10, whose red
  // is 100 + 10 * 10 = 200.
  EXPECT_EQ(QColor(img.pixel(3 * 2 + 1, 2)), QColor(200, 10, 10)) << "third glyph is ':'";
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(std::initializer_list<QWidget *> widgets) {
    for (QWidget *w : widgets) {
      w->installEventFilter(this);
      // Enters each widget with 0, so that reset() and the checks also cover one that has not
      // painted.
      counts[w] = 0;
    }
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++counts[static_cast<QWidget *>(o)];
    // Lets the event go on to the widget, which still paints as usual.
    return false;
  }
  void reset() {
    for (auto &c : counts) c.second = 0;
  }
  std::map<QWidget *, int> counts;
};

// The notifier ticks ten times a second whether or not anything moved: a control repaints only
// when what it shows changed, so an idle player draws nothing.
TEST_F(SkinControlsTest, TicksRepaintOnlyWhatChanged) {
  services.title = "film";
  services.position = 60000;
  services.volume = 40;
  // The first tick and its paints are finished before the counter is installed, so the "nothing"
  // row starts from controls that are up to date.
  services.notifier.Notify();
  QApplication::processEvents();
  PaintCounter paints{seeker, slider, title, digits};
  // The rows build on each other, each change being applied to the state the row before it left.
  // At 60000, 60500 and 61000 ms the thumb's travel is 27.1, 27.3 and 27.5 pixels, the same whole
  // pixel, so the seek bar rests while the digits move on at 61000.
  const struct {
    const char *change;
    std::function<void()> apply;
    std::set<QWidget *> repainted;
  } cases[] = {
      {"nothing", [] {}, {}},
      {"the position, by less than a pixel of the bar", [&] { services.position = 60500; }, {}},
      {"the position, past the next second", [&] { services.position = 61000; }, {digits}},
      {"the position, by several pixels", [&] { services.position = 120000; }, {seeker, digits}},
      {"the volume", [&] { services.volume = 60; }, {slider}},
      {"the title", [&] { services.title = "other film"; }, {title}},
      {"the loaded file", [&] { services.fileName.clear(); }, {seeker}},
  };
  for (const auto &c : cases) {
    c.apply();
    paints.reset();
    for (int tick = 0; tick < 3; ++tick) {
      services.notifier.Notify();
      // A repaint request is only queued, so the events have to run before the paints can be
      // counted.
      QApplication::processEvents();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{seeker, slider, title, digits}) {
      if (c.repainted.count(w))
        EXPECT_GE(paints.counts[w], 1) << c.change << ": " << w->metaObject()->className();
      else
        EXPECT_EQ(paints.counts[w], 0) << c.change << ": " << w->metaObject()->className();
    }
  }
}

TEST_F(SkinControlsTest, SystemFontTextIsCentredBoldTahomaByDefault) {
  EXPECT_EQ(SkinWindowState().SkinFontName, "Dg") << "a text's bitmap font id also names the system font";
  // The fixture's skin has already written its font into the shared state; the defaults show only
  // after a reset.
  ResetSkinWindowState();
  const QFont f = TOptiText::SystemFont();
  EXPECT_EQ(f.family(), "Tahoma");
  EXPECT_TRUE(f.bold());
  EXPECT_EQ(f.pointSize(), 8);
  SkinWindowState().SkinFontBold = "0";
  SkinWindowState().SkinFontSize = "11";
  EXPECT_FALSE(TOptiText::SystemFont().bold());
  EXPECT_EQ(TOptiText::SystemFont().pointSize(), 11);
  // The font was taken before the two settings changed, so this still measures bold at 8 points.
  const QFontMetrics fm(f);
  bool cut = false;
  EXPECT_EQ(TOptiText::Elide("short", fm, 500, &cut), "short");
  EXPECT_FALSE(cut);
  const QString longText(200, QLatin1Char('W'));
  const QString e = TOptiText::Elide(longText, fm, 91, &cut);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(e.endsWith("..."));
  // The limit covers the dots too, so the text has to be cut shorter to make room for them.
  EXPECT_LE(fm.horizontalAdvance(e), 91);
}

TEST(SkinTextStyle, FirstTextCarryingAnAttributeSetsTheStyle) {
  ResetSkinWindowState();
  FakeSkinServices services;
  const QString dir = skinfx::WriteFolderSkin(qxtest::freshDir("style"), R"(<SKIN>
 <CTLDEF id="Box" type="Panel" size="100,40">
  <CONTROL type="Text" text="a" fontsz="9"/>
  <CONTROL type="Text" text="b" font="Verdana" fontsz="12" bold="0"/>
  <CONTROL type="Text" text="c" font="Arial" top_delta="3"/>
 </CTLDEF></SKIN>)", {});
  TOptiBuilder b;
  b.Load(dir);
  QWidget w;
  auto wrapper = b.BuildCtlDef("Box", &w);
  const TSkinWindowState &st = SkinWindowState();
  // Each attribute is settled on its own by the first text that has it: size 9 from the first,
  // Verdana and bold 0 from the second, whose 12 comes too late, and top_delta from the third,
  // whose Arial does.
  EXPECT_EQ(st.SkinFontSize, "9");
  EXPECT_EQ(st.SkinFontName, "Verdana");
  EXPECT_EQ(st.SkinFontBold, "0");
  EXPECT_EQ(st.SkinTopDelta, "3");
}

}  // namespace
