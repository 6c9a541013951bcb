#pragma once
// The main window as the skin engine sees it. The main window implements ISkinHost and hands
// it to the skin loader; the skin engine builds its controls onto the places it offers and
// writes the shared skin state (TSkinWindowState) that the main window reads back.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <memory>

class QWidget;
class TQXCaption;
class TBrandBorder;
class TTimeTrackBar;
class TVolumeTrackBar;
class TOptiWrapper;

// X, Y from the skin's "pos"; width and height from the control's client area at each paint.
struct TSkinGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Program-wide state of the current skin, written by the skin engine and read by the main
// window, the playlist grid and the on-screen display. One instance per process
// (SkinWindowState()); ResetSkinWindowState() restores the start values.
struct TSkinWindowState {
  // The built-in button picture (from "DefaultSkin" or a legacy colour skin), 32 bpp.
  QImage ButtonPicture;
  // File name of the current package skin, "<DX-47>" for the built-in one.
  QString CurrentSkinName;
  // The last LoadSkin applied a package skin (the built-in one included).
  bool PackageSkinInUse = false;

  // Text style for texts drawn with a system font; each empty until a skin text sets it.
  QString SkinFontSize, SkinFontName, SkinTopDelta, SkinFontBold;
  // Where the skin's position text sits in the control panel.
  QRect PosTextRect;
  TSkinGeometry SeekBarGeometry, VolumeSliderGeometry;
  // Raised while the right mouse button is held on the seek bar / the volume slider.
  bool SeekBarRightButton = false, SliderRightButton = false;

  // Colours from the skin's colour areas (defaults when the skin has none).
  QColor SplitterColor = QColor(192, 192, 192);
  QColor TimeLabelColor = QColor(255, 255, 255);
  QColor PlayListColor;  // invalid: unchanged
  QColor CaptionTextActive = QColor(255, 255, 255);
  QColor CaptionTextInactive = QColor(192, 192, 192);
  std::array<QColor, 4> OSDColors;  // text, background, shadow, outline
  // Text of playlist entries whose files are missing or could not be opened.
  QColor GridMissingColor = QColor(0, 255, 255);
  bool OSDColorsFromSkin = false;   // the skin's "Color.OSD" area gave OSDColors
  // The skin's "Color.PL" area and "Menu.Bookmark" picture (null when the skin has none).
  QImage PlayListArea, BookmarkPicture;
  // The context menu's colour column ("Color.Menu") and check mark ("Menu.Checked"); null
  // images when the skin has none.
  QImage MenuColorArea, MenuCheckedPicture;

  // Colours read from the button picture's fixed pixels.
  QColor ControlPanelColor, VideoPanelColor, GridColor, GridTextColor, GridPlayingColor;
  QColor BorderTintActive, BorderTintInactive;

  // Settings cached by the main window (the skin controls read them while painting).
  bool LargeFontTimeLine = false;
  bool MinAudioList = false;
  QString AudioSkinName;  // "Zarar.Skin.SkinA"
  bool ControlPanelVisible = true;
  bool BrandBorderActive = true;  // the border's active state (true without a border)
  bool HasBrandBorder = false;
  // "FrontEnd.HideLogo" and "FrontEnd.ShowSkinLogo" as cached by the main window.
  bool HideLogo = true;
  bool ShowSkinLogo = false;
};

TSkinWindowState &SkinWindowState();
void ResetSkinWindowState();

// The video panel's logo operations.
class ISkinVideoPanel {
 public:
  virtual ~ISkinVideoPanel() = default;
  // The skin's logo (null image: none).
  virtual void SetSkinLogo(const QImage &logo) = 0;
  // Shows the skin logo when one is set, else the built-in picture "LogoDefault".
  virtual void ShowLogo() = 0;
  // Shows a cover picture.
  virtual void SetCover(const QImage &picture) = 0;
  // Clears the logo-drawn flag and repaints (the next paint shows video).
  virtual void ClearLogo() = 0;
  virtual void SetLogoDrawn(bool drawn) = 0;
};

// The main window's places and operations used by the skin engine.
class ISkinHost {
 public:
  virtual ~ISkinHost() = default;

  virtual QWidget *Window() = 0;
  virtual TQXCaption *CaptionBar() = 0;       // may be null
  virtual QWidget *ControlPanel() = 0;        // pnControl
  virtual QWidget *StandardRow() = 0;         // pnStandard (may be null)
  virtual QWidget *AdvancedRow() = 0;         // pnAdvanced (may be null)
  virtual QWidget *PlayListBottom() = 0;      // pnPlayListBottom
  virtual TTimeTrackBar *TimeBar() = 0;        // may be null
  virtual TBrandBorder *BrandBorder() = 0;     // may be null
  virtual ISkinVideoPanel *VideoPanel() = 0;   // may be null
  virtual bool IsFullScreen() = 0;

  // The playlist panel's width as remembered by the window, and setting it.
  virtual int PlayListWidth() = 0;
  virtual void SetPlayListWidth(int width) = 0;
  // Colours of the window's parts changed (TSkinWindowState holds them): repaint panels,
  // reload the grid's font and colours.
  virtual void SkinColorsChanged() = 0;
  // The context menu's skin pictures ("Menu.BG", "Menu.Pics"; null images: none).
  virtual void SetMenuPictures(const QImage &background, const QImage &icons) = 0;
  // A package skin is missing or cannot be used and the built-in skin stands in: the user is
  // told `message` (which names the skin, and the reason when the user can act on it).
  virtual void SkinNotLoaded(const QString &message) = 0;
  virtual void RepaintAll();
};
