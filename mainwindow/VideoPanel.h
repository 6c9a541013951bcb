#pragma once
// TVideoPanel: the video area of the main window. While no video is shown it paints a still
// picture centred on black: the skin's logo ("Logo.Splash"), else the built-in logo, or the
// cover picture of an audio file. The renderer's video widget is placed inside it as a child
// that fills it (SetVideoWidget); the on-screen display is a sibling above it.
//
// Wiring by the main form:
//   videoPanel_ = new TVideoPanel(this, hooks);  // client area between caption, panels, playlist
//   videoPanel_->SetOSD(osd_);                    // resize re-renders and re-places the display
//   the skin loader: SetSkinLogo(image or nullopt) then ShowLogo(); LoadCover: SetCover(image)
//     or ShowLogo(); RefreshVideoPanel (a file starts): ClearLogo(); StopPlayback: ShowLogo().
//   the renderer library's widget: SetVideoWidget(widget) once it exists.
//   the form's resize: LayoutCover() when a cover is shown and "OnOpen.CoverResize" is off.
//
// GUI thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "mainwindow/OSDManager.h"

class TVideoPanel : public QWidget {
 public:
  struct Hooks {
    // The playing entry has a video stream (false: the picture is painted).
    std::function<bool()> hasVideo;
    // Full screen is on (cover layout).
    std::function<bool()> fullScreen;
    // "OnOpen.CoverResize" (true: the window is sized to the cover, the cover keeps its size).
    std::function<bool()> coverResize;
    // Asks the renderer to move its message display (after every resize).
    std::function<void()> updateRendererMessage;
  };

  explicit TVideoPanel(QWidget *parent = nullptr, Hooks hooks = Hooks());

  void SetOSD(COSDManager *osd) { osd_ = osd; }
  // The skin's logo, or none (the built-in logo is used then).
  void SetSkinLogo(const std::optional<QImage> &logo) { skinLogo_ = logo; }
  // The skin logo when there is one, else the built-in logo; sets the logo mark.
  void ShowLogo();
  // Clears the logo mark (a file starts playing).
  void ClearLogo();
  // Sets or clears the logo mark, keeping the picture (a cover stays a cover).
  void SetLogoMark(bool drawn);
  void SetPicture(const QImage &image);
  // Takes a cover picture and lays it out.
  void SetCover(const QImage &image);
  void LayoutCover();
  // Places the renderer's widget inside the panel, filling it.
  void SetVideoWidget(QWidget *widget);
  QWidget *VideoWidget() const { return video_; }

  const QImage &Picture() const { return picture_; }
  bool LogoMark() const { return logoMark_; }
  bool HasCover() const { return !cover_.isNull(); }

  // The built-in logo (resource ":/skin/LogoDefault"; a dark placeholder when missing).
  static QImage BuiltinLogo();

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;

 private:
  Hooks hooks_;
  QImage picture_;
  QImage cover_;
  std::optional<QImage> skinLogo_;
  bool logoMark_ = true;
  QPointer<COSDManager> osd_;
  QPointer<QWidget> video_;
};
