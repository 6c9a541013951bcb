#pragma once
// TOptiBuilder: the current package skin. It loads a skin package into a TOptiResource and
// builds the skin description's containers ("CTLDEF" elements) into widgets: every element
// below a container becomes a control chosen by its "type" attribute through a registry of
// wrapper classes ("Dummy", "GfxBtn", "Panel", "Seeker", "Text", "Slider"; the last
// registration of a type name wins, names compare without regard to ASCII case; an unknown
// type becomes a red placeholder panel "PNL:<id>" whose children are still built).
//
// Placement ("pos", "size", pairs relative to the parent's client area, taken at build time):
// a negative x anchors the control to the parent's right edge (left = parent width + x); a
// negative width stretches it with the parent (width = parent width + w - left).
//
// Usage:   TOptiBuilder b;
//          b.Load(path);                                    // throws ESkinError
//          std::unique_ptr<TOptiWrapper> w = b.BuildCtlDef("CtlPanel", host->ControlPanel());
//
// The controls belong to their parent widgets; a container built without a parent belongs to
// the caller (delete its Control). The resource must outlive every control built from it.
#include "skin/SkinResources.h"

#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TModel;
class TOptiBuilder;

// One element being turned into a control.
class TOptiWrapper {
 public:
  virtual ~TOptiWrapper() = default;
  TXMLNode *Node = nullptr;
  TOptiResource *Resource = nullptr;
  QPointer<QWidget> Control;   // owned by its parent widget (or, without one, by the caller)
  QWidget *ParentControl = nullptr;

  // The base build: a red placeholder panel captioned "PNL:" + id.
  virtual void Build();
  // Applies "pos" and "size" to Control.
  void ApplyPosSize();

 protected:
  // Looks up an area attribute; an absent or unresolved reference gives an empty area.
  TOptiArea AreaAttr(const QString &attr) const;
};

// A control that tracks whether the pointer is over it.
class TOptiControl : public QWidget {
  Q_OBJECT
 public:
  explicit TOptiControl(QWidget *parent = nullptr);
  bool Hovered() const { return FHovered; }
  void SetHovered(bool v);

 protected:
  virtual void HoverChanged() {}  // controls that look the same hovered need nothing
  void mouseMoveEvent(QMouseEvent *e) override;
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;

 private:
  bool FHovered = false;
};

// A plain red panel (placeholders and panels without a background). Mouse input passes
// through it to the widget underneath.
class TOptiPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TOptiPanel(QWidget *parent = nullptr);
  TOptiArea Background;
  QPoint Split;
  QString Caption;  // drawn centred when set (placeholders)

 protected:
  void paintEvent(QPaintEvent *) override;
};

// A skin button; see TOptiButtonWrapper.
class TOptiButton : public TOptiControl {
  Q_OBJECT
 public:
  explicit TOptiButton(QWidget *parent = nullptr);
  ~TOptiButton() override;

  TOptiArea Picture;
  bool Pressed = false;
  QString Link;

  // Subscribes to the registry slot of Link and binds the model registered there.
  void Attach();
  // Binds the model registered under Link (called again whenever that slot changes).
  void Bind();
  TModel *Model() const { return FModel; }
  // Source rectangle of the look shown now (row by hover and press, column by model state).
  QRect SourceCell() const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void HoverChanged() override { update(); }

 private:
  void Unbind();
  TModel *FModel = nullptr;
  bool FAttached = false;
};

class TOptiPanelWrapper : public TOptiWrapper {
 public:
  void Build() override;
  TOptiPanel *Panel = nullptr;
};

class TOptiButtonWrapper : public TOptiWrapper {
 public:
  void Build() override;
  TOptiButton *Button = nullptr;
};

// The hint of a linked skin button: the language text of the link's key, followed by the key
// chord of its command in brackets when one is bound; empty for links without a key.
QString SkinButtonHint(const QString &link);
// The language key of a link ("Hint.Command.452"); empty when the link has none.
QString SkinButtonHintKey(const QString &link);

class TOptiBuilder {
 public:
  using Factory = std::function<std::unique_ptr<TOptiWrapper>()>;

  // Creates the resource and registers the six control types.
  TOptiBuilder();
  ~TOptiBuilder();

  void Register(const QString &typeName, Factory factory);
  // An existing folder: loads it as a folder package; otherwise opens Path as a ZIP archive.
  // Throws ESkinError when it cannot be read.
  void Load(const QString &path);
  // Loads a ZIP archive from `stream` (the caller keeps it).
  void LoadFromStream(QIODevice *stream);
  // Clears the resource (tree and pictures).
  void Clear();

  // Builds the first "CTLDEF" child of the root whose "id" is `id` onto `parent` (may be
  // null). Throws ESkinError when there is no such container.
  std::unique_ptr<TOptiWrapper> BuildCtlDef(const QString &id, QWidget *parent);
  // Builds `node` and, recursively, all its child elements.
  std::unique_ptr<TOptiWrapper> Build(TXMLNode *node, QWidget *parent);
  // A copy of the area `ref` ("image.area"). Throws ESkinError when it does not resolve.
  QImage GetBitmap(const QString &ref) const;

  TOptiResource &Resource() { return *FResource; }

 private:
  std::vector<std::pair<QString, Factory>> FRegistry;
  std::unique_ptr<TOptiResource> FResource;
};
