#pragma once
// TfrFilters: the filter graph window. Every stage of the renderer library's decode chain
// (source, demuxer, decoders, filters, outputs) as a coloured box in rows from the source
// downwards, with lines for the connections, and a text panel on the chosen stage. Made by
// the main window for one showing (modal) and freed afterwards; the graph is not refreshed
// while it is open. GUI thread only.
#include "playback/FilterGraph.h"

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QPlainTextEdit;

// Colour of a box by its pin counts: source, transform, renderer, splitter, mixer, other.
QColor FilterBoxColour(int inputs, int outputs);

// Places the boxes: rows by distance from the root (the last stage without inputs), stages no
// connection reaches beside the root in row 0. `textWidth` measures a name in the box font.
struct TFilterBoxLayout {
  std::vector<QRect> boxes;  // in the order of the stages
  int width = 0, height = 0;  // the extent of the laid-out rows
};
TFilterBoxLayout LayoutFilterBoxes(const std::vector<TGraphFilterInfo> &stages,
                                   const std::function<int(const QString &)> &textWidth, int w = 180, int h = 40);

// One stage's box: focusable; a click selects it, a double click asks for its property pages.
class TFilterControl : public QWidget {
 public:
  TFilterControl(QWidget *parent, TGraphFilterInfo info, int index);
  const TGraphFilterInfo &Info() const { return info_; }
  int Index() const { return index_; }
  std::function<void(TFilterControl *)> OnSelect, OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;

 private:
  TGraphFilterInfo info_;
  int index_;
};

// The drawing area: owns the boxes, lays them out and draws the connections.
class TFilterBox : public QWidget {
 public:
  explicit TFilterBox(QWidget *parent);
  void SetGraph(const std::vector<TGraphFilterInfo> &stages);
  const std::vector<TFilterControl *> &Controls() const { return controls_; }
  TFilterControl *Selected() const { return selected_; }
  TFilterControl *CurrentFilter() const;  // the focused box, else the last clicked one
  int GraphWidth() const { return graphWidth_; }
  int GraphHeight() const { return graphHeight_; }
  std::function<void()> OnSelect;
  std::function<void(TFilterControl *)> OnFilterDblClick;

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  void layoutBoxes();
  std::vector<TFilterControl *> controls_;
  TFilterControl *selected_ = nullptr;
  int graphWidth_ = 0, graphHeight_ = 0;
};

class TfrFilters : public QDialog {
 public:
  // `showProperties` asks the renderer for a stage's property pages (name, index).
  TfrFilters(QWidget *parent, std::function<void(const QString &, int)> showProperties);
  // Fills the window from the decode chain and sizes it to the graph within `workArea`.
  void ShowGraph(const std::vector<TGraphFilterInfo> &stages, const QRect &workArea);
  TFilterBox *Box() const { return box_; }
  QPlainTextEdit *Props() const { return mmProps_; }

 protected:
  void resizeEvent(QResizeEvent *e) override;

 private:
  void showFilterInfo();
  void placePanels();
  int memoWidth_ = 0;  // set once at creation: a wider window widens the diagram's panel alone
  QPlainTextEdit *mmProps_;
  QFrame *pnFltBox_;
  TFilterBox *box_;
  std::function<void(const QString &, int)> showProperties_;
};
