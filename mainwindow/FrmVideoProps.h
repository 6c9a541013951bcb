#pragma once
// TfrVideoProps: the picture settings of the loaded video: brightness, contrast and
// saturation, the aspect request, the zoom in each direction and the picture shift, with a
// sketch of monitor, window, video panel and picture. It acts on the player's video model
// and the playback facade through TVideoPropsHooks; without a loaded video the handlers that
// need the model do nothing. While it lives it listens to "App.VideoProps.Geometry", so a
// zoom, aspect or shift change made elsewhere (a command, the wheel, a remote button) moves
// its bars and captions. Shown modally and freed after. GUI thread only.
#include <QDialog>
#include <QRect>

#include <functional>
#include <memory>

class CXMLPrefs;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QSlider;
class QTimer;
class TModelManager;
class TVCL2Model;
class TVideoPropsModel;

struct TVideoPropsHooks {
  std::function<TVideoPropsModel *()> model;  // nullptr without a loaded video
  std::function<void(int *, int *, int *)> getBCS;
  std::function<void(int, int, int)> setBCS;
  std::function<void(const QString &)> showOSD;
  // Screen rectangles of the sketch: monitor, main window, video panel, picture.
  std::function<QRect()> monitor, window, panel, picture;
  std::function<void()> reopen;  // plays the current entry again
  TModelManager *models = nullptr;  // the registry of "App.VideoProps.*"; may be null
};

// The aspect pair of a radio choice (0 as is, 1 "4:3", 2 "16:9", 3 custom, 4 height, 5 width);
// `custom` is the custom button's "X:Y" text, each side 1 when unreadable.
std::pair<int, int> AspectOfChoice(int choice, const QString &custom);
// The radio choice that shows an aspect pair (the last that fits of: as is, custom, 4:3, 16:9,
// height, width); -1 for none.
int ChoiceOfAspect(int x, int y);

class TfrVideoProps : public QDialog {
 public:
  TfrVideoProps(QWidget *parent, CXMLPrefs &prefs, TVideoPropsHooks hooks);
  ~TfrVideoProps() override;

  void UpdateControls();
  void UpdateZoomCaption();
  // Listener of "App.VideoProps.Geometry": the bars and captions follow the model.
  void GeometryChanged();
  QSlider *Bar(const char *name) const;
  QRadioButton *Choice(int i) const { return rb_[i]; }
  QCheckBox *FixedAspect() const { return cbAR_; }

 protected:
  void keyReleaseEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  void done(int result) override;

 private:
  void bcsChanged(int which);
  void aspectClicked();
  void zoomChanged(bool horizontal);
  void resetZoom();
  void drawPreview();
  // ApplyToVideo of the window's own change, which the geometry listener then skips.
  void apply(TVideoPropsModel *m);
  int zoomY() const;

  CXMLPrefs &prefs_;
  TVideoPropsHooks hooks_;
  QGroupBox *gbColors_, *gbZoom_;
  QSlider *tbBr_, *tbCo_, *tbSa_, *tbZx_, *tbZy_;
  QCheckBox *cbAR_, *cbHw_;
  QRadioButton *rb_[6];
  QWidget *imZoom_;
  QTimer *timer_;
  bool updating_ = false;
  bool creating_ = true;
  bool dragging_ = false;
  bool applying_ = false;
  std::unique_ptr<TVCL2Model> vcl2Model_;
  QPoint lastDrag_;
};
