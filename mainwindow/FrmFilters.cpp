/*
 * Draws a chain of processing stages as coloured boxes joined by lines, with a text panel for the
 * chosen box. ShowGraph hands the stages to SetGraph, which replaces the boxes and places them
 * through LayoutFilterBoxes, then sizes the window from the extent that results. A click travels
 * upwards through callbacks: the box takes the focus, the drawing area remembers it, and the
 * window asks CurrentFilter which stage to describe. Connections are matched by stage name, both
 * when rows are worked out and when lines are drawn.
 */
#include "mainwindow/FrmFilters.h"

#include "core/LanguageManager.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
// Level of a stage that no connection from the root has reached; it lies above kRows, so the
// placing loop never takes it for a row.
constexpr int kNoLevel = 99;
// Rows that are placed. A stage whose level is 20 or more keeps the single-column position it was
// given at the start.
constexpr int kRows = 20;

// Shared by the boxes and by the measuring in layoutBoxes; with two different fonts the widths
// would not fit the names.
QFont boxFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  return f;
}
}  // namespace

// The five tests exclude each other, so their order is free. Grey is left for the rest, such as 0
// in and 0 out, or 2 in and 2 out.
QColor FilterBoxColour(int i, int o) {
  if (i == 0 && o > 0) return QColor(0, 128, 0);      // source
  if (i == 1 && o == 1) return QColor(0, 128, 128);   // transform
  if (i > 0 && o == 0) return QColor(128, 0, 0);      // renderer
  if (i == 1 && o > 1) return QColor(128, 128, 0);    // splitter
  if (i > 1 && o == 1) return QColor(128, 0, 128);    // mixer
  return QColor(128, 128, 128);
}

TFilterBoxLayout LayoutFilterBoxes(const std::vector<TGraphFilterInfo> &stages,
                                   const std::function<int(const QString &)> &textWidth, int w, int h) {
  TFilterBoxLayout out;
  const int n = int(stages.size());
  if (n == 0) return out;
  // Start with one plain column, a box every h + 20 pixels. Without a root this is the final
  // result, and the extent stays 0 by 0.
  for (int k = 0; k < n; ++k) out.boxes.push_back(QRect(10, (h + 20) * k + 10, w, h));
  int root = -1;
  for (int k = 0; k < n; ++k)
    if (stages[size_t(k)].inputs == 0) root = k;
  if (root < 0) return out;

  std::vector<int> level(size_t(n), kNoLevel);
  level[size_t(root)] = 0;
  // A pass per level; a connection back upstream cannot make it run for ever.
  for (int l = 0; l < n + kRows; ++l) {
    bool set = false;
    for (int k = 0; k < n; ++k) {
      if (level[size_t(k)] != l) continue;
      for (const QString &to : stages[size_t(k)].downstream)
        for (int j = 0; j < n; ++j)
          if (stages[size_t(j)].name == to) {
            // A later pass may overwrite a level, so a stage ends below its longest path. With A
            // to B, A to C and B to C, pass 0 puts B and C on 1, and pass 1 moves C to 2.
            level[size_t(j)] = l + 1;
            set = true;
          }
    }
    // Levels are handed out only one step ahead, so a pass that sets none leaves nothing for the
    // next.
    if (!set) break;
  }

  int y = 10;
  for (int l = 0; l < kRows; ++l) {
    int x = 10;
    bool any = false;
    for (int k = 0; k < n; ++k) {
      if (level[size_t(k)] != l) continue;
      // A placed box is 10 wider than w, plus the part of the name beyond w rounded down to an
      // even number. With w = 180 a name of 211 pixels gives 180 + 10 + 30 = 220. The next box
      // starts w + 70 further on whatever the width.
      const int excess = textWidth(stages[size_t(k)].name) - w;
      out.boxes[size_t(k)] = QRect(x, y, w + 10 + (excess > 0 ? excess / 2 * 2 : 0), h);
      x += w + 70;
      any = true;
    }
    // Stages without a level go to the right of the root while x still points past it: with the
    // default sizes at 260, then 450.
    if (l == 0)
      for (int k = 0; k < n; ++k)
        if (level[size_t(k)] == kNoLevel) {
          out.boxes[size_t(k)] = QRect(x, y, w, h);
          x += w + 10;
        }
    // y moves on for empty rows too, but only rows with a box count towards the height. A plain
    // chain of three stages with the default sizes gives a width of 260 and a height of 190.
    y += h + 20;
    out.width = std::max(out.width, x);
    if (any) out.height = std::max(out.height, y);
  }
  return out;
}

// ---- one box ----

TFilterControl::TFilterControl(QWidget *parent, TGraphFilterInfo info, int index)
    : QWidget(parent), info_(std::move(info)), index_(index) {
  setObjectName(QStringLiteral("FilterControl%1").arg(index));
  // Boxes can be reached by Tab as well as by click; CurrentFilter relies on the focus.
  setFocusPolicy(Qt::StrongFocus);
  setFont(boxFont());
  resize(180, 40);
  setToolTip(info_.name);
}

void TFilterControl::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), FilterBoxColour(info_.inputs, info_.outputs));
  if (hasFocus()) {
    // White for a stage with property pages; none has them here, so maroon.
    p.setPen(QColor(128, 0, 0));
    // Two nested outlines make a frame two pixels thick.
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.drawRect(1, 1, width() - 3, height() - 3);
  }
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, info_.name);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  // Pins split the edge evenly: two on a box 190 wide sit at 63 and 126. Their centres lie on the
  // top or bottom edge, so the widget clips the outer half of each circle.
  auto pins = [&](int count, int y, const QColor &colour) {
    p.setBrush(colour);
    for (int k = 0; k < count; ++k) p.drawEllipse(QPoint((k + 1) * (width() / (count + 1)), y), 5, 5);
  };
  pins(info_.inputs, 0, QColor(0, 0, 255));
  pins(info_.outputs, height() - 1, QColor(255, 0, 0));
}

void TFilterControl::mousePressEvent(QMouseEvent *e) {
  QWidget::mousePressEvent(e);
  // The focus moves before OnSelect runs, because the handler ends in CurrentFilter, which prefers
  // the focused box over the remembered one.
  setFocus(Qt::MouseFocusReason);
  if (OnSelect) OnSelect(this);
}

// The base handler is left out, as it would treat the double click as another press; the first
// press has already selected the box.
void TFilterControl::mouseDoubleClickEvent(QMouseEvent *) {
  if (OnDoubleClick) OnDoubleClick(this);
}

// Repaints because the frame in paintEvent depends on the focus.
void TFilterControl::focusInEvent(QFocusEvent *e) {
  QWidget::focusInEvent(e);
  update();
}

void TFilterControl::focusOutEvent(QFocusEvent *e) {
  QWidget::focusOutEvent(e);
  update();
}

// ---- the drawing area ----

TFilterBox::TFilterBox(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FilterBox"));
  // paintEvent draws only the lines; the grey behind them comes from this automatic fill with the
  // Window colour.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(pal);
}

// The old boxes are deleted at once, so pointers taken from Controls() or CurrentFilter() end
// here. Do not call it from a box's own callback, which would delete the box while its event
// handler is still running.
void TFilterBox::SetGraph(const std::vector<TGraphFilterInfo> &stages) {
  for (TFilterControl *c : controls_) delete c;
  controls_.clear();
  selected_ = nullptr;
  for (size_t k = 0; k < stages.size(); ++k) {
    auto *c = new TFilterControl(this, stages[k], int(k));
    c->OnSelect = [this](TFilterControl *chosen) {
      selected_ = chosen;
      if (OnSelect) OnSelect();
      update();
    };
    c->OnDoubleClick = [this](TFilterControl *chosen) {
      if (OnFilterDblClick) OnFilterDblClick(chosen);
    };
    // Children added to a parent that is already visible stay hidden until shown.
    c->show();
    controls_.push_back(c);
  }
  layoutBoxes();
  update();
}

// Tab moves the focus without touching selected_, so the two can differ. The result is null when
// no box has the focus and none was clicked since the last SetGraph.
TFilterControl *TFilterBox::CurrentFilter() const {
  for (TFilterControl *c : controls_)
    if (c->hasFocus()) return c;
  return selected_;
}

// The stages are gathered in the order of controls_, which is what lets box k of the layout go to
// control k.
void TFilterBox::layoutBoxes() {
  std::vector<TGraphFilterInfo> stages;
  for (TFilterControl *c : controls_) stages.push_back(c->Info());
  const QFontMetrics metrics(boxFont());
  const TFilterBoxLayout l = LayoutFilterBoxes(stages, [&](const QString &s) { return metrics.horizontalAdvance(s); });
  for (size_t k = 0; k < controls_.size() && k < l.boxes.size(); ++k) controls_[k]->setGeometry(l.boxes[k]);
  // With no root the extent stays as it was.
  if (l.width || l.height) {
    graphWidth_ = l.width;
    graphHeight_ = l.height;
  }
}

void TFilterBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QPen(Qt::black, 3));
  for (TFilterControl *from : controls_) {
    const QStringList &down = from->Info().downstream;
    if (down.isEmpty()) continue;
    const QRect r = from->geometry();
    // Line starts are spread along the lower edge from right to left: two connections on a box 190
    // wide leave at 127 and 64 from its left side. Each ends at the middle of the target's upper
    // edge.
    const int step = r.width() / (int(down.size()) + 1);
    for (int c = 0; c < down.size(); ++c) {
      const QPoint start(r.left() + r.width() - (c + 1) * step, r.top() + r.height());
      for (TFilterControl *to : controls_)
        if (to->Info().name == down[c]) {
          const QRect t = to->geometry();
          p.drawLine(start, QPoint(t.left() + t.width() / 2, t.top()));
        }
    }
  }
}

// ---- the window ----

TfrFilters::TfrFilters(QWidget *parent, std::function<void(const QString &, int)> showProperties)
    : QDialog(parent), showProperties_(std::move(showProperties)) {
  setObjectName(QStringLiteral("frFilters"));
  setWindowTitle(Translate("Video.Filters"));
  setMinimumSize(500, 300);
  resize(640, 400);
  // Taken after the resize above: 35 percent of 640 is 224.
  memoWidth_ = width() * 35 / 100;
  mmProps_ = new QPlainTextEdit(this);
  mmProps_->setObjectName(QStringLiteral("mmProps"));
  mmProps_->setReadOnly(true);
  mmProps_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  mmProps_->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmProps_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmProps_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmProps_->setFont(QFont(QStringLiteral("Tahoma")));
  pnFltBox_ = new QFrame(this);
  pnFltBox_->setObjectName(QStringLiteral("pnFltBox"));
  pnFltBox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  box_ = new TFilterBox(pnFltBox_);
  box_->OnSelect = [this] { showFilterInfo(); };
  box_->OnFilterDblClick = [this](TFilterControl *c) {
    if (c && !c->Info().name.isEmpty() && showProperties_) showProperties_(c->Info().name, c->Index());
    raise();
    activateWindow();
  };
  // Needed here although resizeEvent does the same: ShowGraph reads the diagram panel's position,
  // possibly before the window has been shown and received its first resize event.
  placePanels();
}

void TfrFilters::placePanels() {
  mmProps_->setGeometry(4, 8, memoWidth_ - 4, height() - 16);
  const int left = memoWidth_ + 8;
  pnFltBox_->setGeometry(left, 8, std::max(0, width() - left - 12), height() - 16);
  box_->setGeometry(pnFltBox_->contentsRect());
}

void TfrFilters::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  placePanels();
}

// Clearing comes first, so the panel is empty when there is no current box.
void TfrFilters::showFilterInfo() {
  mmProps_->clear();
  TFilterControl *c = box_->CurrentFilter();
  if (!c) return;
  const TGraphFilterInfo &f = c->Info();
  // Class identifiers, merits, makers and property pages belong to the system's filter
  // registry, which the decode chain does not have: they show as unknown.
  const QString unknown = QStringLiteral("?");
  const QStringList lines{QStringLiteral("Name: ") + f.name,
                          QStringLiteral("CLSID: ") + unknown,
                          QStringLiteral("FriendlyName: ") + (f.description.isEmpty() ? unknown : f.description),
                          QStringLiteral("Merit: ") + unknown,
                          QStringLiteral("FileName: ") + unknown,
                          QStringLiteral("Module: ") + (f.module.isEmpty() ? unknown : f.module),
                          QStringLiteral("Manufacturer: ") + unknown,
                          QString(),
                          QStringLiteral("Properties: No")};
  mmProps_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrFilters::ShowGraph(const std::vector<TGraphFilterInfo> &stages, const QRect &workArea) {
  mmProps_->clear();
  box_->SetGraph(stages);
  const int panelLeft = pnFltBox_->x(), panelTop = pnFltBox_->y();
  // The width follows the graph, while the height only grows from its present value. For a graph
  // of 260 by 190 the width is 232 + 260 + 15 = 507, and 8 + 190 + 50 = 248 leaves a height of 400
  // alone.
  const int w = std::min(panelLeft + box_->GraphWidth() + 15, workArea.width());
  int h = height();
  if (h < panelTop + box_->GraphHeight() + 50) h = panelTop + box_->GraphHeight() + 50;
  h = std::min(h, workArea.height() - 100);
  // The minimum size wins over a smaller work area. The move below uses the size really reached,
  // and centres vertically in the work area less its lowest 100 pixels.
  resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
  move(workArea.left() + (workArea.width() - width()) / 2, workArea.top() + (workArea.height() - 100 - height()) / 2);
}
