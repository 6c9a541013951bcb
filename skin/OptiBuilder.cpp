/*
 * Turns the nodes of a loaded skin description into live Qt widgets and keeps skin buttons tied to
 * the model registry. Loading fills one shared resource from a folder or an archive, so it has to
 * come before any container is built. Building goes depth first: a factory picked by type name
 * makes a wrapper, the wrapper creates and places its widget, and that widget becomes the parent
 * of the child nodes. Wrappers only serve construction; the widgets live on under their Qt
 * parents. A button then follows its registry slot by itself, redraws when the model changes and
 * executes its link on a left click.
 */
#include "skin/OptiBuilder.h"

#include "platform/Files.h"

#include "core/ModelManager.h"
#include "core/ModelNames.h"
#include "skin/SeekBar.h"
#include "skin/SkinAnchor.h"
#include "skin/SkinLog.h"
#include "skin/SkinPackage.h"
#include "skin/SkinServices.h"
#include "skin/SkinSlider.h"
#include "skin/SkinText.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <exception>

// --- Wrapper base -------------------------------------------------------------------------

namespace {

void makeRedPanel(QWidget *w) {
  // With auto fill off, Qt paints nothing beneath the widget; the red goes into the palette, where
  // the panel's paintEvent picks it up.
  w->setAutoFillBackground(false);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Qt::red);
  w->setPalette(pal);
}

}  // namespace

TOptiArea TOptiWrapper::AreaAttr(const QString &attr) const {
  TOptiArea a;
  if (Resource && Node) {
    const QString ref = Node->GetAttr(attr);
    if (!ref.isEmpty()) Resource->GetArea(ref, a);
  }
  return a;
}

// Node must be set before this runs, as it is read unchecked. Control is assigned before
// ApplyPosSize, which returns at once without it.
void TOptiWrapper::Build() {
  auto *panel = new TOptiPanel(ParentControl);
  panel->Caption = QStringLiteral("PNL:") + Node->GetAttr(u"id");
  Control = panel;
  ApplyPosSize();
}

void TOptiWrapper::ApplyPosSize() {
  if (!Control || !Node) return;
  const int pw = ParentControl ? ParentControl->width() : 0;
  QRect g = Control->geometry();
  bool anchorRight = false, stretch = false;
  int x = 0, w = g.width();
  const QString pos = Node->GetAttr(u"pos");
  // Position is settled before size because a stretched width is computed from g.left(). A missing
  // attribute leaves that part of the current geometry as it is.
  if (!pos.isEmpty()) {
    const QPoint p = ParseSkinPoint(pos);
    // In a parent 200 wide, x = -30 puts the left edge at 170.
    g.moveLeft(p.x() < 0 ? pw + p.x() : p.x());
    anchorRight = p.x() < 0;
    x = p.x();
    g.moveTop(p.y());
  }
  const QString size = Node->GetAttr(u"size");
  if (!size.isEmpty()) {
    const QPoint s = ParseSkinPoint(size);
    // A negative width is the gap left at the parent's right edge: parent 200, left 10, width -20
    // gives 170, so the control ends at 180. If the parent is too narrow, the width stops at 0.
    g.setWidth(s.x() < 0 ? std::max(0, pw + s.x() - g.left()) : s.x());
    stretch = s.x() < 0;
    w = s.x();
    // Height has no stretch form; a negative value becomes 0.
    g.setHeight(std::max(0, s.y()));
  }
  Control->setGeometry(g);
  // The anchors keep the distances the rules give, also when the parent is still narrower
  // than the control at build time (a container built before it is laid out).
  if (ParentControl) {
    // Stretch wins over the right anchor when both x and width are negative. The right anchor
    // takes the gap to the parent's edge: x = -50 with width 30 gives 20, whatever the parent's
    // width is.
    if (stretch)
      AnchorStretch(Control, -w);
    else if (anchorRight)
      AnchorRight(Control, -x - g.width());
  }
}

// --- Controls -----------------------------------------------------------------------------

TOptiControl::TOptiControl(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

// HoverChanged runs only on a real change, so the stream of mouse moves causes no needless
// repaints.
void TOptiControl::SetHovered(bool v) {
  if (FHovered == v) return;
  FHovered = v;
  HoverChanged();
}

// While a mouse button is held, Qt keeps sending moves to the pressed widget even when the pointer
// is outside it. Testing the rectangle here lets the hover state follow such a drag.
void TOptiControl::mouseMoveEvent(QMouseEvent *e) {
  QWidget::mouseMoveEvent(e);
  SetHovered(rect().contains(e->position().toPoint()));
}

void TOptiControl::enterEvent(QEnterEvent *) { SetHovered(true); }

void TOptiControl::leaveEvent(QEvent *) {
  SetHovered(false);
}

TOptiPanel::TOptiPanel(QWidget *parent) : QWidget(parent) { makeRedPanel(this); }

// A background picture replaces both the fill and the caption.
void TOptiPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!Background.IsEmpty()) {
    DrawAreaNineSlice(Background, p, rect(), Split);
    return;
  }
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (!Caption.isEmpty()) {
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, Caption);
  }
}

// --- Buttons ------------------------------------------------------------------------------

TOptiButton::TOptiButton(QWidget *parent) : TOptiControl(parent) { makeRedPanel(this); }

// Both subscriptions hold callbacks that capture this, so the model and the registry slot must be
// released before the object goes.
TOptiButton::~TOptiButton() {
  Unbind();
  if (FAttached)
    if (TModelManager *mm = SkinServices().Models()) mm->UnsubscribeObject(this);
}

// Link must be set before this call and stay unchanged afterwards, because Bind and Unbind look
// the slot up by it again. The slot subscription carries tag 1 and the model subscription tag 2.
// The closing Bind picks up a model that is already registered.
void TOptiButton::Attach() {
  TModelManager *mm = SkinServices().Models();
  if (Link.isEmpty() || !mm) return;
  mm->Subscribe(Link, TBlindHandler(this, [this] { Bind(); }, 1));
  FAttached = true;
  Bind();
}

void TOptiButton::Unbind() {
  TModelManager *mm = SkinServices().Models();
  // Only a model that is still registered is touched: a model taken out of the registry may
  // already be gone.
  if (FModel && mm && mm->FindProxy(Link)->Model == FModel)
    FModel->Unsubscribe(TBlindHandler(this, {}, 2));
  FModel = nullptr;
}

void TOptiButton::Bind() {
  TModelManager *mm = SkinServices().Models();
  if (!mm) return;
  TModel *current = mm->FindProxy(Link)->Model;
  if (current != FModel) {
    // The slot changed (registered, replaced or taken out): follow it.
    if (FModel && current) FModel->Unsubscribe(TBlindHandler(this, {}, 2));
    FModel = current;
    if (FModel) FModel->Subscribe(TBlindHandler(this, [this] { update(); }, 2));
  }
  // Repaints even when the model is the same, since the slot itself reported a change.
  update();
}

QRect TOptiButton::SourceCell() const {
  const int w = width(), h = height();
  int x = Picture.Left;
  // Rows are h + 1 apart, leaving one pixel between cells. The row is 0 at rest, 1 when hovered or
  // pressed and 2 when both: with h = 20, the last starts 42 pixels below Top.
  const int y = Picture.Top + (h + 1) * (int(Hovered()) + int(Pressed));
  // The second column is used only for an integer model with a value above 0; any other model
  // type, or none, stays in the first.
  if (auto *m = dynamic_cast<TSInt32Model *>(FModel); m && m->GetValue() > 0) x += w + 1;
  return QRect(x, y, w, h);
}

void TOptiButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!Picture.Bitmap || Picture.Bitmap->isNull()) {
    p.fillRect(rect(), Qt::red);
    return;
  }
  p.drawImage(QPoint(0, 0), *Picture.Bitmap, SourceCell());
}

// The base handler is not called, so the event stays accepted and the press does not travel on to
// the parent. The right button shows the pressed look too, but only the left one runs a command.
void TOptiButton::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  Pressed = true;
  update();
}

void TOptiButton::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  // The look is reset before the command runs, so it does not depend on how the command ends.
  Pressed = false;
  update();
  if (e->button() != Qt::LeftButton) return;
  // The button under the pointer runs, which need not be the one pressed.
  QWidget *top = window();
  // Qt delivers the release to the widget that took the press, so the target has to be looked up
  // from the window by global position.
  QWidget *under = top->childAt(top->mapFromGlobal(e->globalPosition().toPoint()));
  auto *target = qobject_cast<TOptiButton *>(under);
  if (!target || target->Link.isEmpty()) return;
  TModelManager *mm = SkinServices().Models();
  if (!mm) return;
  try {
    mm->Execute(target->Link);
  } catch (...) {
    // A failing command must not take the window down with it.
  }
}

void TOptiPanelWrapper::Build() {
  Panel = new TOptiPanel(ParentControl);
  Control = Panel;
  Panel->Background = AreaAttr(QStringLiteral("bg"));
  if (Node->HasAttr(u"bgsplit") && !Node->GetAttr(u"bgsplit").isEmpty())
    Panel->Split = ParseSkinPoint(Node->GetAttr(u"bgsplit"));
  ApplyPosSize();
}

void TOptiButtonWrapper::Build() {
  Button = new TOptiButton(ParentControl);
  Control = Button;
  Button->Picture = AreaAttr(QStringLiteral("img"));
  ApplyPosSize();
  // Attach does nothing on an empty Link, so Link is filled in first.
  Button->Link = Node->GetAttr(u"link");
  if (!Button->Link.isEmpty()) {
    Button->Attach();
    if (Button->toolTip().isEmpty()) Button->setToolTip(SkinButtonHint(Button->Link));
  }
}

// --- Hints --------------------------------------------------------------------------------

QString SkinButtonHintKey(const QString &link) { return ModelHintKey(link); }

QString SkinButtonHint(const QString &link) {
  const QString key = ModelHintKey(link);
  if (key.isEmpty()) return {};
  // The empty-key return above has to stay ahead of this line: the row is dereferenced directly,
  // relying on a link with a hint key also having a model row.
  const int command = FindModelRow(link)->command;
  ISkinServices &s = SkinServices();
  const QString text = s.Translate(key);
  const QString chord = s.KeyOf(command);
  return chord.isEmpty() ? text : text + QStringLiteral(" (") + chord + QStringLiteral(")");
}

// --- Builder ------------------------------------------------------------------------------

TOptiBuilder::TOptiBuilder() : FResource(std::make_unique<TOptiResource>()) {
  Register(QStringLiteral("Dummy"), [] { return std::make_unique<TOptiWrapper>(); });
  Register(QStringLiteral("GfxBtn"), [] { return std::make_unique<TOptiButtonWrapper>(); });
  Register(QStringLiteral("Panel"), [] { return std::make_unique<TOptiPanelWrapper>(); });
  Register(QStringLiteral("Seeker"), [] { return std::make_unique<TOptiSeekerWrapper>(); });
  Register(QStringLiteral("Text"), [] { return std::make_unique<TOptiTextWrapper>(); });
  Register(QStringLiteral("Slider"), [] { return std::make_unique<TOptiSliderWrapper>(); });
}

TOptiBuilder::~TOptiBuilder() = default;

void TOptiBuilder::Register(const QString &typeName, Factory factory) {
  FRegistry.emplace_back(typeName, std::move(factory));
}

void TOptiBuilder::Load(const QString &path) {
  if (QFileInfo(path).isDir()) {
    TDirStrPack pack(path);
    FResource->Load(pack);
    return;
  }
  // A regular file only: a FIFO, a device or a /proc file would block the read for good.
  QFile f;
  QString why;
  // The reason filled in by the failed open is appended to the error text.
  if (!qx::platform::openRegularFile(f, path, &why))
    throw ESkinError(QStringLiteral("Cannot open skin package ") + path + QLatin1Char(' ') + why);
  const qint64 limit = TZipLimits().MaxArchiveSize;
  // Checked before anything is read from the archive; a file of exactly the limit still passes.
  if (f.size() > limit) {
    SkinLog(QStringLiteral("!skin archive: %1 bytes, over the limit of %2 bytes").arg(f.size()).arg(limit));
    throw ESkinError(QStringLiteral("The skin package is over the limit of %1 bytes").arg(limit),
                     ESkinError::Fault::TooLarge, QFileInfo(path).fileName(), limit);
  }
  LoadFromStream(&f);
}

void TOptiBuilder::LoadFromStream(QIODevice *stream) {
  TZIPStrPack pack(stream);
  FResource->Load(pack);
}

void TOptiBuilder::Clear() { FResource->Clear(); }

std::unique_ptr<TOptiWrapper> TOptiBuilder::BuildCtlDef(const QString &id, QWidget *parent) {
  TXMLNode *root = FResource->Root();
  TXMLNode *node = root ? root->FindChild(u"CTLDEF", id) : nullptr;
  if (!node) throw ESkinError(QStringLiteral("Skin container not found: ") + id);
  return Build(node, parent);
}

std::unique_ptr<TOptiWrapper> TOptiBuilder::Build(TXMLNode *node, QWidget *parent) {
  const QString type = node->GetAttr(u"type");
  const Factory *chosen = nullptr;
  // There is no break, so a later matching entry replaces an earlier one.
  for (const auto &entry : FRegistry)
    if (SameSkinName(entry.first, type)) chosen = &entry.second;
  std::unique_ptr<TOptiWrapper> w = chosen ? (*chosen)() : std::make_unique<TOptiWrapper>();
  // These three fields must be filled before Build, which reads them to create and place the
  // control.
  w->Node = node;
  w->Resource = FResource.get();
  w->ParentControl = parent;
  w->Build();
  // Qt keeps a child added to an already visible parent hidden until it is shown. A control
  // without a parent is left hidden for the caller to show.
  if (w->Control && parent) w->Control->show();
  // Each child's wrapper is dropped as soon as it returns; its widget stays, owned by this
  // control.
  for (const auto &child : node->Children()) Build(child.get(), w->Control);
  return w;
}

QImage TOptiBuilder::GetBitmap(const QString &ref) const {
  TOptiArea a;
  if (!FResource->GetArea(ref, a) || a.IsEmpty())
    throw ESkinError(QStringLiteral("Skin area not found: ") + ref);
  return AreaImage(a);
}
