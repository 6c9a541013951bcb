/*
 * Builds and runs the dialog for the mouse areas over the video. The constructor creates the
 * widgets without most of their texts; Open() fills in translated texts by object name and loads
 * every field from the settings, and Apply() writes the fields back and calls the `applied` hook.
 * Until then changes live only in the widgets, except for the expert switch, which is stored when
 * it is clicked. The window is hidden, not destroyed, when it is dismissed, and the `popupActive`
 * hook hears true from Open() and false from the hide event.
 */
#include "mainwindow/AreaSettingsWindow.h"

#include "core/CommandCatalogue.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace {

// The integer holds red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128,
// blue 255. QColor's own integer form has red and blue the other way round, so colours must pass
// through this pair of functions.
QColor qcolor(int tcolor) { return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF); }
// The inverse of qcolor; any transparency of the colour is dropped.
int tcolor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The frame's or zones' pen: a line in the colour and style.
class TPenShape : public QFrame {
 public:
  using QFrame::QFrame;
  // Changing these does not repaint by itself; whoever sets them calls update() afterwards.
  int Colour = 0, Style = 0;
  // A plain callback instead of a signal, since the class has no Q_OBJECT; it may be left empty.
  std::function<void()> clicked;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    QPen pen(qcolor(Colour), 3);
    // The numbers are the positions in the style boxes, so this order and that of the style texts
    // in Open() belong together. Any other value draws a solid line.
    pen.setStyle(Style == 0 ? Qt::DashLine : Style == 1 ? Qt::DotLine : Qt::SolidLine);
    p.setPen(pen);
    // The pen is 3 pixels wide and centred on the outline, so the rectangle is drawn inset. On the
    // 40 by 16 shape the line covers columns 1 to 38 and rows 1 to 14, and one pixel of background
    // stays free on each side.
    p.drawRect(rect().adjusted(2, 2, -3, -3));
  }
  void mousePressEvent(QMouseEvent *) override {
    if (clicked) clicked();
  }
};

QString checkRange(const QString &text, int lo, int hi, int notNumber) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  // Empty text and numbers too large for an int also end here, so a size of "99999999999" becomes
  // "10" and not the upper limit.
  if (!ok) return QString::number(notNumber);
  // A readable number is moved to the nearest limit: as a size, "3" becomes "5" and "25" becomes
  // "20".
  return QString::number(std::clamp(v, lo, hi));
}

QCheckBox *check(QWidget *parent, const char *name) {
  auto *c = new QCheckBox(parent);
  // The object name is more than a label: Open() finds the widget by it to set the text, so a
  // renamed box would stay without one.
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// A number box that corrects its text when left: a size, or a time or width.
QLineEdit *edit(QWidget *parent, const char *name, bool size) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaximumWidth(40);
  // The box itself is the context object, so the connection ends with it. Setting the text from
  // code does not emit editingFinished, so the handler does not call itself.
  QObject::connect(e, &QLineEdit::editingFinished, e, [e, size] {
    e->setText(size ? TAreaSettingsWindow::CheckSize(e->text()) : TAreaSettingsWindow::CheckSmall(e->text()));
  });
  return e;
}

}  // namespace

// Sizes are percentages from 5 to 20, with 10 for text that is no number.
QString TAreaSettingsWindow::CheckSize(const QString &text) { return checkRange(text, 5, 20, 10); }
// Widths and the delta run from 1 to 3, with 1 for text that is no number.
QString TAreaSettingsWindow::CheckSmall(const QString &text) { return checkRange(text, 1, 3, 1); }

TAreaSettingsWindow::TAreaSettingsWindow(Hooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frmSetingsAreaFRM"));
  setModal(true);
  auto *root = new QVBoxLayout(this);
  auto *pSetings = new QWidget(this);
  pSetings->setObjectName(QStringLiteral("PSetings"));
  root->addWidget(pSetings);
  auto *main = new QVBoxLayout(pSetings);

  auto *head = new QHBoxLayout;
  auto *lblSettings = new QLabel(pSetings);
  lblSettings->setObjectName(QStringLiteral("lblSettings"));
  sbExpert_ = new QPushButton(pSetings);
  sbExpert_->setObjectName(QStringLiteral("sbExpert"));
  sbExpert_->setFlat(true);
  head->addWidget(lblSettings, 1);
  head->addWidget(sbExpert_);
  main->addLayout(head);

  // The three builders run in the order in which their parts appear from top to bottom, since each
  // adds to the end of the same layout or returns a group that is added at once.
  buildAreaBands(pSetings, main);
  main->addWidget(buildSeekGroup(pSetings));
  buildExpertPanel(pSetings, main);

  auto *pBottom = new QWidget(this);
  pBottom->setObjectName(QStringLiteral("pBottom"));
  auto *bl = new QHBoxLayout(pBottom);
  bl->setContentsMargins(4, 0, 4, 0);
  auto *sbApply = new QPushButton(pBottom);
  sbApply->setObjectName(QStringLiteral("sbApply"));
  auto *sbClose = new QPushButton(pBottom);
  sbClose->setObjectName(QStringLiteral("sbClose"));
  bl->addStretch(1);
  bl->addWidget(sbApply);
  bl->addWidget(sbClose);
  root->addWidget(pBottom);

  // Applying leaves the window open, so several settings can be tried in a row.
  connect(sbApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(sbClose, &QPushButton::clicked, this, [this] { hide(); });
  connect(sbExpert_, &QPushButton::clicked, this, [this] { toggleExpert(); });
}

// The three area bands and the two switches under them.
void TAreaSettingsWindow::buildAreaBands(QWidget *pSetings, QVBoxLayout *main) {
  // `box` is a reference to the member pointer, so the helper both creates the combo box and
  // stores it in the class. The entries come later, from Open().
  auto band = [&](const char *group, const char *name, QComboBox *&box) {
    auto *g = new QGroupBox(pSetings);
    g->setObjectName(QString::fromLatin1(group));
    box = new QComboBox(g);
    box->setObjectName(QString::fromLatin1(name));
    (new QVBoxLayout(g))->addWidget(box);
    main->addWidget(g);
  };
  band("gbAreaTop", "cbAreaTop", cbAreaTop_);
  band("gbAreaLeft", "cbAreaLeft", cbAreaLeft_);
  band("gbAreaReight", "cbAreaReight", cbAreaReight_);
  cbAreaLeftTop_ = check(pSetings, "cbAreaLeftTop");
  cbRejimWheel_ = check(pSetings, "cbRejimWheel");
  main->addWidget(cbAreaLeftTop_);
  main->addWidget(cbRejimWheel_);
}

// The bottom area's seeking: its switch, the step kind and the scheme.
QGroupBox *TAreaSettingsWindow::buildSeekGroup(QWidget *pSetings) {
  auto *gbPeremotka = new QGroupBox(pSetings);
  gbPeremotka->setObjectName(QStringLiteral("gbPeremotka"));
  auto *pl = new QGridLayout(gbPeremotka);
  cbAreaBottom_ = check(gbPeremotka, "cbAreaBottom");
  rbAreaBottomFrame_ = new QRadioButton(gbPeremotka);
  rbAreaBottomFrame_->setObjectName(QStringLiteral("rbAreaBottomFrame"));
  rbAreaBottomMin_ = new QRadioButton(gbPeremotka);
  rbAreaBottomMin_->setObjectName(QStringLiteral("rbAreaBottomMin"));
  auto *rgShema = new QGroupBox(gbPeremotka);
  rgShema->setObjectName(QStringLiteral("rgShema"));
  auto *sl = new QHBoxLayout(rgShema);
  // This pair has its own group box as parent, which keeps its choice independent of the step kind
  // above it.
  for (int i = 0; i < 2; ++i) {
    rgShema_[i] = new QRadioButton(rgShema);
    rgShema_[i]->setObjectName(QStringLiteral("rgShema%1").arg(i));
    sl->addWidget(rgShema_[i]);
  }
  pl->addWidget(cbAreaBottom_, 0, 0, 1, 2);
  auto *modeBox = new QWidget(gbPeremotka);  // the two step kinds exclude each other
  auto *ml = new QHBoxLayout(modeBox);
  ml->setContentsMargins(0, 0, 0, 0);
  // Adding the buttons to this layout moves them from the group box to modeBox, and Qt's automatic
  // exclusion works among buttons with the same parent.
  ml->addWidget(rbAreaBottomFrame_);
  ml->addWidget(rbAreaBottomMin_);
  pl->addWidget(modeBox, 1, 0, 1, 2);
  pl->addWidget(rgShema, 2, 0, 1, 2);
  return gbPeremotka;
}

// The expert panel: the areas' sizes and the video frame.
void TAreaSettingsWindow::buildExpertPanel(QWidget *pSetings, QVBoxLayout *main) {
  // Must exist before the two groups are built, because buildSizeGroup and buildFrameGroup take it
  // as their parent. Hiding this one widget hides both groups.
  pExpert_ = new QWidget(pSetings);
  pExpert_->setObjectName(QStringLiteral("PExpert"));
  auto *el = new QVBoxLayout(pExpert_);
  el->setContentsMargins(0, 0, 0, 0);
  el->addWidget(buildSizeGroup());
  el->addWidget(buildFrameGroup());
  main->addWidget(pExpert_);
}

QGroupBox *TAreaSettingsWindow::buildSizeGroup() {
  auto *gbSizeArea = new QGroupBox(pExpert_);
  gbSizeArea->setObjectName(QStringLiteral("gbSizeArea"));
  auto *gl = new QGridLayout(gbSizeArea);
  // The order left, right, top, bottom is the index order of edSize_. Open() and Apply() address
  // the boxes by the same index, so a change here has to be made there too.
  const char *sizeNames[4] = {"edDxL", "edDxR", "edDyT", "edDyB"};
  const char *sizeLabels[4] = {"lbl1DxL", "lbl1DxR", "lbl1DyT", "lbl1DyB"};
  for (int i = 0; i < 4; ++i) {
    auto *l = new QLabel(gbSizeArea);
    l->setObjectName(QString::fromLatin1(sizeLabels[i]));
    edSize_[i] = edit(gbSizeArea, sizeNames[i], true);
    auto *unit = new QLabel(QStringLiteral("%"), gbSizeArea);
    unit->setObjectName(QStringLiteral("lbl2D%1").arg(i));
    // Two sizes share a row, each taking three columns: index 3 lands in row 1 with its label in
    // column 3, its edit in 4 and its unit in 5.
    gl->addWidget(l, i / 2, (i % 2) * 3);
    gl->addWidget(edSize_[i], i / 2, (i % 2) * 3 + 1);
    gl->addWidget(unit, i / 2, (i % 2) * 3 + 2);
  }
  return gbSizeArea;
}

// The video frame: its switch and delta, the hint boxes, the frame's and zones' pens.
QGroupBox *TAreaSettingsWindow::buildFrameGroup() {
  auto *gbFrame = new QGroupBox(pExpert_);
  gbFrame->setObjectName(QStringLiteral("gbMouseVideoFrame"));
  auto *fl = new QGridLayout(gbFrame);
  cbFrame_ = check(gbFrame, "cbFrame");
  auto *lblDelta1 = new QLabel(gbFrame);
  lblDelta1->setObjectName(QStringLiteral("lbl1DeltaShow"));
  edDeltaShow_ = edit(gbFrame, "edDeltaShow", false);
  auto *lblDelta2 = new QLabel(gbFrame);
  lblDelta2->setObjectName(QStringLiteral("lbl2DeltaShow"));
  fl->addWidget(cbFrame_, 0, 0, 1, 4);
  fl->addWidget(lblDelta1, 1, 0);
  fl->addWidget(edDeltaShow_, 1, 1);
  fl->addWidget(lblDelta2, 1, 2);
  // The six hint boxes round a small rectangle, placed like the areas.
  auto *hintBox = new QWidget(gbFrame);
  auto *hl = new QGridLayout(hintBox);
  // This order is the index order of hints_, which the tool tips and settings in Open() and the
  // writes in Apply() repeat.
  const char *hintNames[6] = {"cbHintLeft", "cbHintTop", "cbHintRight", "cbHintBottom", "cbHintLeftTop", "cbHintRightTop"};
  // Each point is column, then row: the left hint sits in column 0, row 1. The layout call below
  // wants the row first and therefore passes y before x.
  const QPoint hintCells[6] = {{0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 0}, {2, 0}};
  for (int i = 0; i < 6; ++i) {
    hints_[i] = check(hintBox, hintNames[i]);
    hl->addWidget(hints_[i], hintCells[i].y(), hintCells[i].x());
  }
  auto *shape1 = new QFrame(hintBox);
  shape1->setObjectName(QStringLiteral("Shape1"));
  shape1->setFrameShape(QFrame::Box);
  shape1->setFixedSize(24, 16);
  // The middle cell is the one that no hint box uses, so the boxes surround the shape.
  hl->addWidget(shape1, 1, 1);
  fl->addWidget(hintBox, 0, 4, 2, 1);

  // Builds one row of pen controls and hands the widgets back through the reference parameters.
  // `n` numbers the three captions, which lets Open() find them in a loop, and `labelKeyName` is
  // only tested for null.
  auto penRow = [&](int row, const char *label, const char *labelKeyName, const char *shape, TPenShape *&s,
                    const char *style, QComboBox *&styleBox, const char *width, QLineEdit *&widthEdit,
                    const char *on, QCheckBox *&onBox, int n) {
    auto *l = new QLabel(gbFrame);
    l->setObjectName(QString::fromLatin1(label));
    // A first text for the zones row; Open() replaces it with the translated one.
    if (!labelKeyName) l->setText(QStringLiteral("Zones"));
    s = new TPenShape(gbFrame);
    s->setObjectName(QString::fromLatin1(shape));
    s->setFixedSize(40, 16);
    styleBox = new QComboBox(gbFrame);
    styleBox->setObjectName(QString::fromLatin1(style));
    widthEdit = edit(gbFrame, width, false);
    onBox = check(gbFrame, on);
    auto *lc = new QLabel(gbFrame);
    lc->setObjectName(QStringLiteral("lblAreaColor%1").arg(n));
    auto *ls = new QLabel(gbFrame);
    ls->setObjectName(QStringLiteral("lblAreaStyle%1").arg(n));
    auto *lw = new QLabel(gbFrame);
    lw->setObjectName(QStringLiteral("lblAreaWidth%1").arg(n));
    fl->addWidget(l, row, 0);
    fl->addWidget(lc, row, 1);
    fl->addWidget(s, row, 2);
    fl->addWidget(ls, row, 3);
    fl->addWidget(styleBox, row, 4);
    fl->addWidget(lw, row, 5);
    fl->addWidget(widthEdit, row, 6);
    fl->addWidget(onBox, row, 7);
  };
  TPenShape *frameShape = nullptr, *zoneShape = nullptr;
  penRow(2, "lblRamka", "x", "sColorArea", frameShape, "cbStyleArea", cbStyleArea_, "edWidthArea", edWidthArea_,
         "cbRamkaArea", cbRamkaArea_, 1);
  penRow(3, "lblZoni", nullptr, "sColorZonaArea", zoneShape, "cbStyleZonaArea", cbStyleZonaArea_,
         "edWidthZonaArea", edWidthZonaArea_, "cbZonaArea", cbZonaArea_, 2);
  // The members hold plain QFrame pointers, so later uses cast back to TPenShape. Only these two
  // shapes may be stored in them.
  sColorArea_ = frameShape;
  sColorZonaArea_ = zoneShape;
  frameShape->clicked = [this] { pickColour(sColorArea_); };
  zoneShape->clicked = [this] { pickColour(sColorZonaArea_); };
  // Shows the new style in the sample straight away; the setting itself waits for Apply().
  connect(cbStyleArea_, &QComboBox::currentIndexChanged, this, [frameShape](int i) {
    frameShape->Style = i;
    frameShape->update();
  });
  connect(cbStyleZonaArea_, &QComboBox::currentIndexChanged, this, [zoneShape](int i) {
    zoneShape->Style = i;
    zoneShape->update();
  });
  cbShowAreaRC_ = check(gbFrame, "cbShowAreaRC");
  fl->addWidget(cbShowAreaRC_, 4, 0, 1, 8);
  return gbFrame;
}

void TAreaSettingsWindow::showPen(QFrame *shape, int colour, int style) {
  // The cast is unchecked, so the argument has to be one of the two shapes made in
  // buildFrameGroup.
  auto *s = static_cast<TPenShape *>(shape);
  s->Colour = colour;
  s->Style = style;
  s->update();
}

void TAreaSettingsWindow::pickColour(QFrame *shape) {
  auto *s = static_cast<TPenShape *>(shape);
  // The colour dialog blocks until someone answers it, so an unattended run with QX_DIALOGS set to
  // "auto" treats it as cancelled.
  if (qgetenv("QX_DIALOGS") == "auto") {
    LogMsg("colour dialog answered with Cancel (unattended)");
    return;
  }
  const QColor c = QColorDialog::getColor(qcolor(s->Colour), this);
  // A cancelled dialog returns an invalid colour, and the old one then stays. A new colour is kept
  // in the shape, from which Apply() reads it.
  if (c.isValid()) showPen(shape, tcolor(c), s->Style);
}

void TAreaSettingsWindow::Open() {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  auto tr = [this](const char *key) { return hooks_.translate ? hooks_.translate(QString::fromLatin1(key)) : QString(); };
  // The counterpart is in hideEvent, which the close button, Escape and the title bar all reach
  // through hide().
  if (hooks_.popupActive) hooks_.popupActive(true);
  setWindowTitle(tr("Config.Mouse.Area.SetingsAreaFRM"));
  // Sets the caption in the way the widget's kind needs: text for labels and buttons, including
  // check boxes and radio buttons, and a title for group boxes. A name that matches no widget is
  // skipped silently.
  auto text = [this](const char *name, const QString &t) {
    if (auto *w = findChild<QWidget *>(QString::fromLatin1(name))) {
      if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
      else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(t);
      else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(t);
    }
  };
  text("lblSettings", tr("Config.Mouse.Area.cbAreaRightTopLbl"));
  text("gbAreaTop", tr("Config.Mouse.Area.gbAreaTop"));
  text("gbAreaLeft", tr("Config.Mouse.Area.gbAreaLeft"));
  text("gbAreaReight", tr("Config.Mouse.Area.gbAreaReight"));
  // This box carries the text of a player command, so its key comes from the command catalogue and
  // not from the dialog's own keys.
  text("cbAreaLeftTop", hooks_.translate ? hooks_.translate(CommandLangKey(Cmd::Window100)) : QString());
  text("cbRejimWheel", tr("Config.Mouse.Area.cbRejimWheelMini"));
  cbRejimWheel_->setToolTip(tr("Config.Mouse.Area.cbRejimWheel.Hint"));
  text("gbPeremotka", tr("Config.Mouse.Area.gbPeremotka"));
  text("cbAreaBottom", tr("Config.Mouse.Area.cbAreaBottom"));
  text("rbAreaBottomFrame", tr("Config.Mouse.Area.rbAreaBottomFrame"));
  text("rbAreaBottomMin", tr("Config.Mouse.Area.rbAreaBottomMin"));
  text("rgShema", tr("Config.Mouse.Area.rgShema"));
  text("rgShema0", tr("Config.Mouse.Area.rgShema.0"));
  text("rgShema1", tr("Config.Mouse.Area.rgShema.1"));
  text("sbApply", tr("Buttons.Apply"));
  text("sbClose", tr("Buttons.Close"));
  text("gbSizeArea", tr("Config.Mouse.Area.gbSizeArea"));
  text("lbl1DxL", tr("Config.Mouse.Area.lbl1DxL"));
  text("lbl1DxR", tr("Config.Mouse.Area.lbl1DxR"));
  text("lbl1DyT", tr("Config.Mouse.Area.lbl1DyT"));
  text("lbl1DyB", tr("Config.Mouse.Area.lbl1DyB"));
  for (int i = 0; i < 4; ++i)
    if (auto *l = findChild<QLabel *>(QStringLiteral("lbl2D%1").arg(i))) l->setText(tr("Config.Mouse.Area.lbl2D"));
  text("gbMouseVideoFrame", tr("Config.Mouse.Area.gbMouseVideoFrame"));
  text("cbFrame", tr("Config.Mouse.Area.cbFrame"));
  text("lbl1DeltaShow", tr("Config.Mouse.Area.lbl1DeltaShow"));
  text("lbl2DeltaShow", tr("Config.Mouse.Area.lbl2DeltaShow"));
  const char *hintKeys[6] = {"Config.Mouse.Area.cbHintLeft",   "Config.Mouse.Area.cbHintTop",
                             "Config.Mouse.Area.cbHintRight",  "Config.Mouse.Area.cbHintBottom",
                             "Config.Mouse.Area.cbHintLeftTop", "Config.Mouse.Area.cbHintRightTop"};
  for (int i = 0; i < 6; ++i) hints_[i]->setToolTip(tr(hintKeys[i]));
  text("lblRamka", tr("Config.Mouse.Area.lblRamka"));
  text("lblZoni", tr("Config.Mouse.Area.lblZoni"));
  // Number 1 is the frame's row and 2 the zones' row, as given to penRow.
  for (int n = 1; n <= 2; ++n) {
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblAreaColor%1").arg(n))) l->setText(tr("Config.Mouse.Area.lblAreaColor"));
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblAreaStyle%1").arg(n))) l->setText(tr("Config.Mouse.Area.lblAreaStyle"));
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblAreaWidth%1").arg(n))) l->setText(tr("Config.Mouse.Area.lblAreaWidth"));
  }
  text("cbRamkaArea", tr("Config.Mouse.Area.cbRamkaArea"));
  text("cbZonaArea", tr("Config.Mouse.Area.cbZonaArea"));
  text("cbShowAreaRC", tr("Config.Mouse.Area.cbShowAreaRC"));

  // The position in this list is the number stored in the settings, because Apply() writes the
  // current index. Reordering the keys would change the meaning of saved values.
  const char *actionKeys[7] = {"Config.Mouse.Area.Deystvie.0", "Config.Mouse.Area.Deystvie.1",
                               "Config.Mouse.Area.Deystvie.2", "Config.Mouse.Area.Deystvie.3",
                               "Config.Mouse.Area.Deystvie.4", "Config.Mouse.Area.Deystvie.5",
                               "Config.Mouse.Area.Deystvie.6"};
  const char *styleKeys[3] = {"Config.Mouse.Area.cbStyleArea.0", "Config.Mouse.Area.cbStyleArea.1",
                              "Config.Mouse.Area.cbStyleArea.2"};
  auto fill = [&](QComboBox *box, const char *const *keys, int count, int value) {
    // Clearing and refilling a box changes its current index, which would run the style handlers
    // with passing values. The samples are therefore brought up to date by showPen further down.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int i = 0; i < count; ++i) box->addItem(tr(keys[i]));
    // A stored value outside the list selects the first entry: 9 among seven actions becomes 0.
    box->setCurrentIndex(value >= 0 && value < count ? value : 0);
  };
  // From here on every field is loaded again, so changes that were not applied are lost when the
  // window is opened anew.
  fill(cbAreaTop_, actionKeys, 7, S::Mouse_Area_AreaTop.orDefault(p));
  fill(cbAreaLeft_, actionKeys, 7, S::Mouse_Area_AreaLeft.orDefault(p));
  fill(cbAreaReight_, actionKeys, 7, S::Mouse_Area_AreaReight.orDefault(p));
  cbAreaLeftTop_->setChecked(S::Mouse_Area_AreaLeftTop.orDefault(p));
  cbRejimWheel_->setChecked(S::Mouse_Area_RejimWheel.orDefault(p));
  cbAreaBottom_->setChecked(S::Mouse_Area_AreaBottom.orDefault(p));
  const bool minutes = S::Mouse_AreaTL_MoveMin.orDefault(p);
  // Both buttons are set because unchecking the active one of an exclusive pair has no effect; the
  // call that checks its partner does the switching.
  rbAreaBottomMin_->setChecked(minutes);
  rbAreaBottomFrame_->setChecked(!minutes);
  // Any value other than 0 selects the second scheme, so the array index stays within its two
  // entries.
  rgShema_[S::Mouse_AreaTL_Shema.orDefault(p) != 0 ? 1 : 0]->setChecked(true);
  const S::Setting<int> *sizes[4] = {&S::Mouse_AreaSize_DxL, &S::Mouse_AreaSize_DxR, &S::Mouse_AreaSize_DyT,
                                     &S::Mouse_AreaSize_DyB};
  // Stored numbers pass the same check as typed ones, so a saved size of 30 is shown as 20.
  for (int i = 0; i < 4; ++i) edSize_[i]->setText(CheckSize(QString::number(sizes[i]->orDefault(p))));
  cbFrame_->setChecked(S::Mouse_Area_ShowFrame.orDefault(p));
  edDeltaShow_->setText(CheckSmall(QString::number(S::Mouse_Area_DeltaShow.orDefault(p))));
  const S::Setting<bool> *hintRows[6] = {&S::Mouse_AreaHint_HintLeft,   &S::Mouse_AreaHint_HintTop,
                                         &S::Mouse_AreaHint_HintRight,  &S::Mouse_AreaHint_HintBottom,
                                         &S::Mouse_AreaHint_HintLeftTop, &S::Mouse_AreaHint_HintRightTop};
  for (int i = 0; i < 6; ++i) hints_[i]->setChecked(hintRows[i]->orDefault(p));
  const int styleArea = S::Mouse_AreaStyle_StyleArea.orDefault(p), styleZona = S::Mouse_AreaStyle_StyleZonaArea.orDefault(p);
  fill(cbStyleArea_, styleKeys, 3, styleArea);
  fill(cbStyleZonaArea_, styleKeys, 3, styleZona);
  // Takes the style from the box and not from the setting, so that sample and box agree even when
  // the stored number was out of range.
  showPen(sColorArea_, S::Mouse_AreaStyle_ColorArea.orDefault(p), cbStyleArea_->currentIndex());
  showPen(sColorZonaArea_, S::Mouse_AreaStyle_ColorZonaArea.orDefault(p), cbStyleZonaArea_->currentIndex());
  edWidthArea_->setText(CheckSmall(QString::number(S::Mouse_AreaStyle_WidthArea.orDefault(p))));
  edWidthZonaArea_->setText(CheckSmall(QString::number(S::Mouse_AreaStyle_WidthZonaArea.orDefault(p))));
  cbRamkaArea_->setChecked(S::Mouse_AreaStyle_RamkaArea.orDefault(p));
  cbZonaArea_->setChecked(S::Mouse_AreaStyle_ZonaArea.orDefault(p));
  cbShowAreaRC_->setChecked(S::Mouse_Area_ShowAreaRC.orDefault(p));
  const bool expert = S::Mouse_Area_ExpertMode.orDefault(p);
  pExpert_->setVisible(expert);
  sbExpert_->setText(tr(expert ? "Buttons.Normal" : "Buttons.Expert"));
  // Comes after the texts and the expert panel are set, since both change the size the window
  // needs.
  adjustSize();
  // Opening a window that is already shown only reloads it and brings it to the front.
  if (isVisible()) {
    raise();
    activateWindow();
  } else {
    show();
  }
}

void TAreaSettingsWindow::toggleExpert() {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  // A child counts as visible only while its window is shown, so this test relies on being called
  // from the button in the open window.
  const bool expert = !pExpert_->isVisible();
  pExpert_->setVisible(expert);
  sbExpert_->setText(hooks_.translate ? hooks_.translate(expert ? QStringLiteral("Buttons.Normal")
                                                                : QStringLiteral("Buttons.Expert"))
                                      : QString());
  // Stored at once and not by Apply(), so the chosen view is kept even when the other changes are
  // abandoned.
  if (p) S::Mouse_Area_ExpertMode.set(p, expert);
  adjustSize();
}

void TAreaSettingsWindow::Apply() {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  // Without a settings store nothing is written and the `applied` hook is not called.
  if (!p) return;
  // The edits' exit rules, also for a value typed just before Apply.
  for (QLineEdit *e : edSize_) e->setText(CheckSize(e->text()));
  // Assigning the corrected text also means that the toInt() calls below always meet a number
  // within its limits.
  for (QLineEdit *e : {edDeltaShow_, edWidthArea_, edWidthZonaArea_}) e->setText(CheckSmall(e->text()));
  S::Mouse_Area_AreaLeft.set(p, cbAreaLeft_->currentIndex());
  S::Mouse_Area_AreaReight.set(p, cbAreaReight_->currentIndex());
  S::Mouse_Area_AreaTop.set(p, cbAreaTop_->currentIndex());
  S::Mouse_Area_AreaBottom.set(p, cbAreaBottom_->isChecked());
  S::Mouse_Area_AreaLeftTop.set(p, cbAreaLeftTop_->isChecked());
  S::Mouse_AreaSize_DxL.set(p, edSize_[0]->text().toInt());
  S::Mouse_AreaSize_DxR.set(p, edSize_[1]->text().toInt());
  S::Mouse_AreaSize_DyT.set(p, edSize_[2]->text().toInt());
  S::Mouse_AreaSize_DyB.set(p, edSize_[3]->text().toInt());
  S::Mouse_Area_ShowFrame.set(p, cbFrame_->isChecked());
  S::Mouse_Area_DeltaShow.set(p, edDeltaShow_->text().toInt());
  S::Mouse_AreaHint_HintLeft.set(p, hints_[0]->isChecked());
  S::Mouse_AreaHint_HintTop.set(p, hints_[1]->isChecked());
  S::Mouse_AreaHint_HintRight.set(p, hints_[2]->isChecked());
  S::Mouse_AreaHint_HintBottom.set(p, hints_[3]->isChecked());
  S::Mouse_AreaHint_HintLeftTop.set(p, hints_[4]->isChecked());
  S::Mouse_AreaHint_HintRightTop.set(p, hints_[5]->isChecked());
  // The colour has no input box of its own; the shape is where the choice is held.
  S::Mouse_AreaStyle_ColorArea.set(p, static_cast<TPenShape *>(sColorArea_)->Colour);
  S::Mouse_AreaStyle_StyleArea.set(p, cbStyleArea_->currentIndex());
  S::Mouse_AreaStyle_WidthArea.set(p, edWidthArea_->text().toInt());
  S::Mouse_AreaStyle_ColorZonaArea.set(p, static_cast<TPenShape *>(sColorZonaArea_)->Colour);
  S::Mouse_AreaStyle_StyleZonaArea.set(p, cbStyleZonaArea_->currentIndex());
  S::Mouse_AreaStyle_WidthZonaArea.set(p, edWidthZonaArea_->text().toInt());
  S::Mouse_AreaStyle_RamkaArea.set(p, cbRamkaArea_->isChecked());
  S::Mouse_AreaStyle_ZonaArea.set(p, cbZonaArea_->isChecked());
  // One button of the pair is enough, because the other is its opposite.
  S::Mouse_AreaTL_MoveMin.set(p, rbAreaBottomMin_->isChecked());
  S::Mouse_AreaTL_Shema.set(p, rgShema_[1]->isChecked() ? 1 : 0);
  S::Mouse_Area_ShowAreaRC.set(p, cbShowAreaRC_->isChecked());
  S::Mouse_Area_RejimWheel.set(p, cbRejimWheel_->isChecked());
  // Called after the last value is set, so the receiver sees the complete new settings.
  if (hooks_.applied) hooks_.applied();
}

void TAreaSettingsWindow::keyReleaseEvent(QKeyEvent *e) {
  // Escape goes through hide() like the other ways out, so the `popupActive` hook is told.
  if (e->key() == Qt::Key_Escape) hide();
  else QDialog::keyReleaseEvent(e);
}

void TAreaSettingsWindow::closeEvent(QCloseEvent *e) {
  // The close request is refused and the window only hidden, which keeps the widgets for the next
  // Open().
  e->ignore();
  hide();
}

void TAreaSettingsWindow::hideEvent(QHideEvent *e) {
  // Placed here and not in the separate handlers, so that each way of hiding the window reports
  // it.
  if (hooks_.popupActive) hooks_.popupActive(false);
  QDialog::hideEvent(e);
}
