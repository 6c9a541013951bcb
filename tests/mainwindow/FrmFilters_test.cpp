// The filter graph window's rules: box colours by pins, the rows of the layout, the reading of
// the renderer's record, and the info panel of a chosen box.
#include "mainwindow/FrmFilters.h"
#include "renderer/KMRendererApi.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

TGraphFilterInfo stage(const char *name, int in, int out, QStringList down = {}) {
  return {QString::fromLatin1(name), QString(), QString(), QString(), in, out, std::move(down)};
}

int fits(const QString &) { return 50; }

}  // namespace

TEST(FrmFilters, ColourByPins) {
  const struct {
    int i, o;
    QColor colour;
  } cases[] = {{0, 1, QColor(0, 128, 0)},     {0, 3, QColor(0, 128, 0)},     {1, 1, QColor(0, 128, 128)},
               {1, 0, QColor(128, 0, 0)},     {2, 0, QColor(128, 0, 0)},     {1, 2, QColor(128, 128, 0)},
               {2, 1, QColor(128, 0, 128)},   {2, 2, QColor(128, 128, 128)}, {0, 0, QColor(128, 128, 128)}};
  for (const auto &c : cases) EXPECT_EQ(FilterBoxColour(c.i, c.o), c.colour) << c.i << "," << c.o;
}

// Source, splitter, two decoders, two renderers: three rows below the source. Listed the way
// a graph enumerates (outputs first); the root is the last stage without inputs.
TEST(FrmFilters, RowsFollowTheConnections) {
  const std::vector<TGraphFilterInfo> g{stage("vout", 1, 0),
                                        stage("aout", 1, 0),
                                        stage("vdec", 1, 1, {"vout"}),
                                        stage("adec", 1, 1, {"aout"}),
                                        stage("split", 1, 2, {"vdec", "adec"}),
                                        stage("file", 0, 1, {"split"})};
  const TFilterBoxLayout l = LayoutFilterBoxes(g, fits);
  ASSERT_EQ(l.boxes.size(), g.size());
  EXPECT_EQ(l.boxes[5], QRect(10, 10, 190, 40));   // row 0
  EXPECT_EQ(l.boxes[4], QRect(10, 70, 190, 40));   // row 1
  EXPECT_EQ(l.boxes[2], QRect(10, 130, 190, 40));  // row 2, in list order
  EXPECT_EQ(l.boxes[3], QRect(260, 130, 190, 40));
  EXPECT_EQ(l.boxes[0], QRect(10, 190, 190, 40));  // row 3
  EXPECT_EQ(l.boxes[1], QRect(260, 190, 190, 40));
  EXPECT_EQ(l.width, 510);
  EXPECT_EQ(l.height, 250);
}

TEST(FrmFilters, UnreachedStagesSitBesideTheRootAndLongNamesWiden) {
  // "extra" is a second source (listed before the root), "lost" has no connection to it.
  const std::vector<TGraphFilterInfo> g{stage("extra", 0, 1, {"dec"}), stage("lost", 1, 1), stage("dec", 1, 0),
                                        stage("file", 0, 1, {"dec"})};
  const TFilterBoxLayout l = LayoutFilterBoxes(g, [](const QString &s) { return s == QLatin1String("dec") ? 215 : 50; });
  EXPECT_EQ(l.boxes[3].topLeft(), QPoint(10, 10));
  EXPECT_EQ(l.boxes[0], QRect(260, 10, 180, 40));
  EXPECT_EQ(l.boxes[1], QRect(450, 10, 180, 40));
  EXPECT_EQ(l.boxes[2], QRect(10, 70, 190 + 34, 40));  // excess 35, halved and doubled
  EXPECT_EQ(l.width, 640);

  // Two stages of one name share a level and both receive the line's target.
  const std::vector<TGraphFilterInfo> twins{stage("dec", 1, 0), stage("dec", 1, 0), stage("file", 0, 1, {"dec"})};
  const TFilterBoxLayout t = LayoutFilterBoxes(twins, fits);
  EXPECT_EQ(t.boxes[0].top(), 70);
  EXPECT_EQ(t.boxes[1].top(), 70);
}

TEST(FrmFilters, WithoutRootOrWithLoopsTheLayoutEnds) {
  const std::vector<TGraphFilterInfo> noRoot{stage("a", 1, 1, {"b"}), stage("b", 1, 1, {"a"})};
  const TFilterBoxLayout l = LayoutFilterBoxes(noRoot, fits);
  EXPECT_EQ(l.boxes[0], QRect(10, 10, 180, 40));
  EXPECT_EQ(l.boxes[1], QRect(10, 70, 180, 40));
  EXPECT_EQ(l.width, 0);
  EXPECT_EQ(l.height, 0);
  EXPECT_TRUE(LayoutFilterBoxes({}, fits).boxes.empty());
  // A connection back to the source does not keep the levels growing for ever.
  const std::vector<TGraphFilterInfo> loop{stage("b", 1, 1, {"a"}), stage("a", 0, 1, {"b"})};
  const TFilterBoxLayout looped = LayoutFilterBoxes(loop, fits);
  EXPECT_EQ(looped.boxes.size(), 2u);
}

TEST(FrmFilters, ReadsTheRendererRecord) {
  EXPECT_TRUE(ReadFilterGraph(nullptr).empty());
  const int32_t toDecoder[] = {1};
  const int32_t wild[] = {7, -1, 0};
  const TGraphFilter filters[] = {{u"clip.mkv", u"Source", u"/m/clip.mkv", u"libavformat", 0, 1, 1, toDecoder},
                                  {u"Video decoder: h264", u"Video decoder", u"H.264", u"libavcodec", 1, 1, 3, wild}};
  const TGraph g{2, filters};
  const std::vector<TGraphFilterInfo> read = ReadFilterGraph(&g);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].downstream, QStringList{QStringLiteral("Video decoder: h264")});
  EXPECT_EQ(read[1].downstream, QStringList{QStringLiteral("clip.mkv")});  // out-of-range links dropped
  EXPECT_EQ(read[1].description, QStringLiteral("H.264"));
  EXPECT_EQ(read[1].inputs, 1);
}

TEST(FrmFilters, ChosenBoxFillsTheInfoPanel) {
  QString asked;
  int askedIndex = -1;
  TfrFilters w(nullptr, [&](const QString &name, int index) {
    asked = name;
    askedIndex = index;
  });
  std::vector<TGraphFilterInfo> g{stage("Video output: libmpv", 1, 0), stage("clip.mkv", 0, 1, {"Video output: libmpv"})};
  g[0].module = QStringLiteral("libmpv");
  w.ShowGraph(g, QRect(0, 0, 1280, 1024));
  EXPECT_GE(w.width(), 500);
  EXPECT_LE(w.height(), 1024 - 100);
  ASSERT_EQ(w.Box()->Controls().size(), 2u);
  TFilterControl *out = w.Box()->Controls()[0];
  out->OnSelect(out);
  const QString text = w.Props()->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Name: Video output: libmpv\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Module: libmpv"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("CLSID: ?"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Properties: No"))) << text.toStdString();
  out->OnDoubleClick(out);
  EXPECT_EQ(asked, QStringLiteral("Video output: libmpv"));
  EXPECT_EQ(askedIndex, 0);
}
