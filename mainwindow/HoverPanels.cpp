#include "mainwindow/HoverPanels.h"

THoverResult THoverPanels::Update(const THoverInput &in) {
  THoverResult r;
  const QPoint c = in.cursor;
  const QRect m = in.monitor;
  // Frames of the screen areas go when the mouse left the window.
  if (in.areasActive && in.framesShown && !in.window.contains(c)) r.hideFrames = true;
  if (!in.fullScreen) Reset();
  if (!in.fullScreen || in.minimalMode) return r;

  const int right = m.left() + m.width(), bottom = m.top() + m.height();
  const bool insideH = c.x() > m.left() && c.x() < right - 1;
  const bool inTop = c.y() >= m.top() && c.y() < m.top() + in.captionHeight;
  const bool inBottom = c.y() >= bottom - in.panelHeight && c.y() < bottom;
  const int windowRight = in.window.left() + in.window.width();

  if (in.hoverCPanel) {
    bool wanted = inTop && in.hoverCCaption && !in.neverFullScrCaption && insideH;
    if (inBottom && insideH) wanted = true;
    if (wanted != last_) {
      last_ = wanted;
      captionAlone_ = false;
      // Over the playlist panel's bottom row the panels are left as they are.
      const bool overPlaylist = in.playlistVisible && c.x() >= windowRight - in.playlistBottomWidth &&
                                c.y() - in.window.top() >= in.window.height() - in.panelHeight;
      if (!overPlaylist) r.panels = std::make_pair(wanted, inTop && insideH);
    } else if (!in.hoverCCaption && !in.neverFullScrCaption && !in.panelVisible &&
               (!in.playlistVisible || c.x() < windowRight - in.playlistWidth - 10)) {
      // The caption alone follows the top band; told only when it changes.
      const bool caption = inTop && c.x() > in.window.left() && c.x() < windowRight - 1;
      if (caption != captionAlone_) {
        captionAlone_ = caption;
        r.panels = std::make_pair(false, caption);
      }
    }
  }

  if (in.showOnMouseEnter) {
    const bool pinned = in.playlistPinned;
    const bool before = in.playlistBeforeFullScreen;
    if (before && !beforeLogged_) {
      beforeLogged_ = true;
      r.logPlaylistBeforeFullScreen = true;
    }
    if ((!pinned && in.playlistPartner) || before) {
      // A playlist open before full screen and pinned by command: both marks go, the hover
      // rule takes it over.
      if (pinned && before) {
        r.unpinPlaylist = r.clearPlaylistBeforeFullScreen = true;
      }
      const bool inV = c.y() >= m.top() && c.y() <= bottom;
      // Past the monitor's right edge the cursor is on the next monitor, not at this one's edge.
      const bool onThisMonitor = !in.doubleMonitor || (c.x() >= m.left() && c.x() < right);
      const bool inBand = inV && onThisMonitor && (in.playlistVisible ? (c.x() > right - in.playlistWidth - 10 ||
                                                        c.x() > right - in.playlistBottomWidth - 10)
                                                     : c.x() > right - in.minWidthPL);
      const bool leftOfPlaylist = c.x() <= windowRight - in.playlistWidth - 10 &&
                                  c.x() <= windowRight - in.playlistBottomWidth - 10;
      if (inBand && (!in.playlistVisible || before)) {
        if (!in.playlistVisible) {
          r.playlist = true;
          r.playlistAtMinWidth = !in.saveWidthOnMouseEnter;
        }
        // From now on the playlist open before full screen is an ordinary hovered one.
        playlistShownByHover_ = true;
        if (before) r.clearPlaylistBeforeFullScreen = true;
      } else if (!inBand && in.playlistVisible && (playlistShownByHover_ || before) && leftOfPlaylist &&
                 !(before && in.panelsState)) {
        r.playlist = false;
        playlistShownByHover_ = false;
        // With the panel rule off, nothing would hide a panel shown here.
        if (in.hoverCPanel && inBottom && insideH) r.panelsAfterPlaylist = std::make_pair(true, inTop && insideH);
      }
    }
  }
  return r;
}
