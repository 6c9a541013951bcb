#pragma once
// The hover panels of full screen: while the full-screen picture covers the monitor, the
// control panel shows while the mouse rests in the monitor's bottom band (the panel's height),
// the caption in its top band (with the panel when "Mouse.HoverCCaption" is on, else on its own
// while the panel is hidden), and the playlist panel at the right edge
// ("Playlist.ShowOnMouseEnter"); they go again when the mouse leaves. A playlist that was open
// when full screen began is taken over by the hover rule: hidden once the mouse is left of it
// (unless the panels were left shown at the last exit, "FrontEnd.PanelsState"), and handled as
// a hovered one once the mouse has been over it. The 200 ms tick asks
// THoverPanels::Update with what it sees and applies the answer.
//
// Pure logic over the cursor, the monitor and the window's panels; no widgets. GUI thread only.
#include <QPoint>
#include <QRect>

#include <optional>
#include <utility>

struct THoverInput {
  QPoint cursor;
  QRect monitor;  // the monitor holding the window
  QRect window;
  int captionHeight = 20, panelHeight = 99;
  bool fullScreen = false;     // the full-screen button is down
  bool minimalMode = false;    // minimal mode (panels toggled off by command 200)
  bool panelVisible = false;   // the control panel shows now
  bool playlistVisible = false;
  int playlistWidth = 160, playlistBottomWidth = 160, minWidthPL = 160;
  // Settings.
  bool hoverCPanel = true, hoverCCaption = true, neverFullScrCaption = false;
  bool showOnMouseEnter = false;
  // "Playlist.SaveWidthOnMouseEnter": a playlist shown by hovering keeps its last width;
  // otherwise it shows at the least width ("Zarar.Size.MinWidthPL").
  bool saveWidthOnMouseEnter = false;
  // "Video.DoubleMonitor": a cursor beside the monitor (on another one) never shows the playlist.
  bool doubleMonitor = true;
  // The playlist was opened by command 201: the mouse leaves it alone. `playlistPartner` is
  // the second of the two flags command 201 swaps (on while not pinned).
  bool playlistPinned = false, playlistPartner = true;
  // The playlist showed when full screen began (cleared through THoverResult).
  bool playlistBeforeFullScreen = false;
  // "FrontEnd.PanelsState": the panels were shown at the last exit.
  bool panelsState = true;
  // Frames of the screen areas: on (and active in this mode) and shown now.
  bool areasActive = false, framesShown = false;
};

struct THoverResult {
  bool hideFrames = false;
  // Show the control panel (first) and the caption (second) over the picture.
  std::optional<std::pair<bool, bool>> panels;
  std::optional<bool> playlist;
  // With `playlist` true: show it at the least width.
  bool playlistAtMinWidth = false;
  // After the playlist was hidden with the cursor in the bottom band: show the control panel
  // (and the caption, second) again, as hiding the playlist may have passed over it.
  std::optional<std::pair<bool, bool>> panelsAfterPlaylist;
  // Clear the pinned mark of the playlist (its partner flag on again).
  bool unpinPlaylist = false;
  // Clear the playlist-before-full-screen flag.
  bool clearPlaylistBeforeFullScreen = false;
  // The before-full-screen playlist is seen for the first time in this full screen: log it.
  bool logPlaylistBeforeFullScreen = false;
};

class THoverPanels {
 public:
  THoverResult Update(const THoverInput &in);
  void Reset() { last_ = false, playlistShownByHover_ = false, captionAlone_ = false, beforeLogged_ = false; }

 private:
  bool last_ = false;
  bool playlistShownByHover_ = false;
  // The caption shown alone by the top band (the caption does not come with the control panel).
  bool captionAlone_ = false;
  bool beforeLogged_ = false;
};
