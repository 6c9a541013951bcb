#pragma once
// TBrandBorder: the picture frame round the frameless main window. It moves the window's
// child widgets into InnerPanel, paints a five-pixel frame from its picture (the program's
// own "MainBrd", a tinted copy of it, or the skin's "WndBorder" picture) and turns presses
// on the frame into system resize moves.
#include <QImage>
#include <QObject>
#include <QString>

class QWidget;

class TBrandBorder : public QObject {
  Q_OBJECT
 public:
  // Hit-test answers (the Windows codes, so callers can compare with them).
  enum HitCode {
    HTCLIENT = 1, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14,
    HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17
  };

  // Takes over `form`'s child widgets and paints its frame; `form` outlives the border.
  explicit TBrandBorder(QWidget *form);
  ~TBrandBorder() override;

  QWidget *InnerPanel = nullptr;
  QWidget *Form = nullptr;
  QImage SourcePicture, ActivePicture, InactivePicture;
  int MarginLeft = 4, MarginTop = 4, MarginRight = 4, MarginBottom = 4;
  QString Title;

  bool Active() const { return FActive; }
  void SetActive(bool active);

  // "MainBrd" becomes source, active and inactive picture; margins 4, 4, 4, 4.
  void ResetPicture();
  // A copy of `bitmap` becomes all three pictures; InnerPanel placed at the margins.
  void SetSkinPicture(const QImage &bitmap, int left, int top, int right, int bottom);
  // Active picture := source tinted with `active`, window colour := `active`, inactive
  // picture := source tinted with `inactive`.
  void Tint(const QColor &active, const QColor &inactive);
  // Framed: InnerPanel at the margins; else InnerPanel covers the whole window.
  void SetFramed(bool framed);
  bool Framed() const;
  // (picture width - 10) x 20 strips of the two pictures from (5, 5).
  void GetCaptionBitmaps(QImage &activeOut, QImage &inactiveOut) const;
  // Which part of a W x H window the point (x, y) is over.
  static int HitTest(int x, int y, int w, int h);
  // The picture coloured by `color` through a grey ramp.
  static QImage Tinted(const QImage &source, const QColor &color);
  // The size-specific touch-ups of the caption zone (29x52 and 24x53 pictures).
  void Retouch(QImage &active, QImage &inactive) const;
  // The main window's "ThemesActive" flag, the control panel state and "FrontEnd.AlwaysWindowCaption".
  bool ThemesActive = true;
  bool ControlPanelVisible = true;
  bool ControlPanelEnabled = true;
  bool AlwaysWindowCaption = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void PlaceInner();
  void Paint();

  bool FActive = true;
  bool FFramed = true;
};
