#pragma once
// COSDManager: the player's own on-screen display. A borderless child widget of the main
// window that shows one short text (CR LF or a literal "\r\n" separates lines) over the video
// panel for a few seconds, in the user's font and colours: either glyph-shaped (the widget's
// mask is every pixel the text and its outline cover) or on a rounded box with an optional
// shadow; optional one-pixel outline and smoothing pass. Texts burst within 10 ms are drawn
// once; the text hides after "OSD.Info.Duration" + extra seconds.
//
// Wiring by the main form:
//   osd_ = new COSDManager(this, hooks);   // right after the brand border, before the frames
//   Core->OSDManager = osd_;               // TCore::ShowOSD reaches ShowOSDText
//   osd_->UpdatePosition(videoPanel_);     // and again whenever the playlist panel toggles
//   the options page "OSD" calls LoadSettings(); the skin loader calls ApplyColors().
// The video panel's resize calls PanelResized() (TVideoPanel does it itself when given the
// manager). The four colours live here (Colors()); the renderer's own message display reads
// them from the main form, which forwards to Colors().
//
// GUI thread only. Never throws out of ShowOSDText.
#include "core/MainWindowServices.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class CXMLPrefs;

// The four display colours as TColor values (0x00BBGGRR).
struct OSDColors {
  std::int32_t text = 14539042;  // 0xDDD922
  std::int32_t back = 0;
  std::int32_t shadow = 0;
  std::int32_t outline = 0;
};

// The colours from the skin's "Color.OSD" area (pixels (0,0)..(0,3): text, background,
// shadow, outline) when the skin has it and `useSkinColor` is on, else from the settings.
// Rows the area lacks keep the setting's colour (never an invalid colour).
OSDColors ResolveOSDColors(const CXMLPrefs *prefs, const std::optional<QImage> &skinArea);

class COSDManager : public QWidget, public OSDServices {
 public:
  // What the display asks of the rest of the player; empty members read as stated.
  struct Hooks {
    std::function<CXMLPrefs *()> prefs;               // nullptr: the table's defaults
    std::function<bool()> ready;                      // start-up command line handled (true)
    std::function<bool()> playlistBusy;               // playlist switching entries (false)
    std::function<QString()> currentFileName;         // loaded media ("")
    std::function<bool()> hasVideoEngine;             // the player has a video engine (false)
    std::function<void(const QString &)> rendererMessage;  // the renderer's message display
    std::function<std::optional<QImage>()> skinOSDArea;    // the skin's "Color.OSD" area
    std::function<bool()> fullScreen;                 // (false)
    std::function<bool()> captionVisible;             // skin caption visible (true)
    std::function<bool()> panelsShownOverFullScreen;  // control panel or caption hovered (false)
  };

  // The smallest font size the fit loop goes down to; a text still too wide there is broken
  // into lines that fit the panel (at spaces, else anywhere), so it is never cut off.
  static constexpr int kMinFontSize = 6;

  COSDManager(QWidget *parent, Hooks hooks = Hooks());
  ~COSDManager() override;

  // Re-reads the settings and the colours.
  void LoadSettings();
  // Sets the colours from the skin (the skin loader after every load).
  void ApplyColors();
  const OSDColors &Colors() const { return colors_; }

  // The public entry (OSDServices): dropped before start-up ended, while the playlist is busy,
  // with the display off or with a video panel of 100 pixels or less.
  void ShowOSDText(const QString &text, int extraSeconds, int sizeDelta) override;
  // The unconditional part: text, timers, renderer hand-over.
  void SetText(const QString &text, int extraSeconds, int sizeDelta);
  // Remembers the panel and moves the display to its place on it.
  void UpdatePosition(QWidget *videoPanel);
  // Takes `text` off the display now when it is the last text shown (the renderer's copy of
  // it too); a newer text stays.
  void Withdraw(const QString &text);
  // The panel changed size: a visible display hides and is drawn again for the new size.
  void PanelResized(QWidget *videoPanel);
  // Measures, draws and shapes for the current text.
  void Render();

  // --- State for the main form and tests ---
  QString Text() const { return text_; }
  const QImage &Bitmap() const { return bitmap_; }
  QRegion Shape() const { return shape_; }
  int CurrentFontSize() const { return fontSize_; }
  bool Busy() const { return busy_; }
  int HideInterval() const { return hideTimer_.interval(); }
  bool HideTimerActive() const { return hideTimer_.isActive(); }
  int Position() const { return pos_; }
  // Fires the pending show / hide now (tests, and the form when it must not wait).
  void FlushShow() { OnShowTimer(); }
  void FlushHide() { OnHideTimer(); }

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  void OnShowTimer();
  void OnHideTimer();
  QFont makeFont(int size) const;
  // The text's extent in `font`; with `wrapWidth` above 0 broken into lines that wide.
  QRect measure(const QFont &font, int wrapWidth = 0) const;
  void drawTextAround(QImage &img, int x, int y, int offset, std::int32_t color, const QFont &font);

  Hooks hooks_;
  QString text_;
  QString lastSet_;  // the last text SetText took, also when the renderer draws it
  QString lastRendered_ = QStringLiteral("0");
  QSize lastPanelSize_;
  QTimer hideTimer_, showTimer_;
  QImage bitmap_;
  QRegion shape_;
  bool busy_ = false;
  int sizeDelta_ = 0;
  int textWidth_ = 0, winHeight_ = 0;
  int fontSize_ = 18;
  int textFlags_ = 0;  // how the current text is measured and drawn (line breaking)
  int wrapWidth_ = 0;  // the width its lines were broken to (0: not broken)
  QPointer<QWidget> panel_;
  OSDColors colors_;
  // Cached settings.
  QString family_ = QStringLiteral("Arial Narrow");
  int size_ = 18;
  bool bold_ = true, boxMode_ = false, shadow_ = false, outline_ = true, smooth_ = false,
       enabled_ = true, withVideo_ = false;
  int duration_ = 3, pos_ = 1;
};

// The smoothing pass of the display: every neighbour (left, right, above, below; wrapping at
// the edges) whose colour differs from a pixel is pulled toward it by 50 / (k + 50), in place.
void SmoothOSDBitmap(QImage &image, int k);
