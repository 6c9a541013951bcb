#pragma once
// The imitation of the player's windows that the preview builder lays out: the main window
// (border, caption, control panel, playlist with its bottom panel, logo, on-screen display
// line) and the About window. They live inside the editor's preview area as child widgets,
// owned by it; GUI thread only.
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace qx::skineditor {

class PreviewClock;
class PreviewMenuStyle;
class TLng;

// A picture shown at the top-left of its widget; presses go to the owner's handler.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget *parent, bool centred = false);
  void setPicture(const QImage &img) {
    m_img = img;
    update();
  }
  const QImage &picture() const { return m_img; }
  std::function<void(QWidget *, Qt::MouseButton, const QPoint &)> onPress;
  std::function<void(QWidget *)> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;

 private:
  QImage m_img;
  bool m_centred;
};

// The playlist of the preview: 19 sample rows in the playlist colour set.
class PreviewList : public QWidget {
  Q_OBJECT
 public:
  PreviewList(QWidget *parent, const std::array<QRgb, 80> &colors, const QImage &bookmark,
              const PreviewClock *clock);
  QStringList rows;
  int selectedRow = 3;

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  const std::array<QRgb, 80> &m_colors;
  const QImage &m_bookmark;
  const PreviewClock *m_clock;
};

class TFormQxSkin : public QWidget {
  Q_OBJECT
 public:
  TFormQxSkin(QWidget *parent, const PreviewClock *clock);
  ~TFormQxSkin() override;
  // The playlist's sample rows and the menu's items from the language table.
  void UpdateLang(const TLng &lng);

  std::array<QRgb, 80> Colors{};
  QImage BorderBitmap, MenuBgBitmap, MenuPicsBitmap, BookmarkBitmap;
  // The "Checked" area of the menu picture: the picture of the three checked sample items.
  void setCheckedPicture(const QImage &img);

  // The sample context menu of the playlist and the logo, drawn in the skin's menu colours.
  QMenu *PopupMenu = nullptr;
  QMenu *pmFileMenu = nullptr;
  QAction *pmActive = nullptr, *pmActiveSelest = nullptr, *pmInActive = nullptr, *pmInActiveSelest = nullptr,
          *pmSubItem1 = nullptr, *pmSubItem2 = nullptr, *pmExit = nullptr;
  // pmFile, pmPlay, pmRewind, pmWindow, pmList, pmVideo, pmSub, pmSound, pmNavig, pmApp: icons 0-9.
  std::array<QAction *, 10> pmIconItems{};
  // Gives the ten items their icons from MenuPicsBitmap (done each time the menu pops up).
  void PopupMenuPopup();
  int BorderSplitX = 0, BorderSplitY = 0;

  QWidget *SkinMainPanel = nullptr;
  QWidget *pnCaption = nullptr, *pnControl = nullptr, *pnPlayList = nullptr, *pnPlayListBottom = nullptr;
  PictureBox *imCaption = nullptr, *imControl = nullptr, *imPlayListBottom = nullptr, *imLogo = nullptr;
  PreviewList *List = nullptr;
  QWidget *spPlayList = nullptr;
  QLabel *pnlOSD = nullptr;

  // Heights of the three container panels and the playlist's width; the builder sets them.
  void setPanelHeights(int caption, int control, int playlistBottom);
  void setPlaylistWidth(int w);
  int playlistWidth() const { return m_plWidth; }
  // Places SkinMainPanel at 4,4 inside the border (4 left, top, right; 5 bottom) and lays out.
  void placeMainPanel();
  void layoutPanels();
  // Called after the window was resized by the user, the builder runs again.
  std::function<void()> onResized;
  std::function<void()> onSplitterMoved;
  // Where a press at `pos` would resize the window: a combination of edges, none inside.
  static Qt::Edges hitTest(const QPoint &pos, const QSize &size);

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 public:
  std::function<void(QWidget *, Qt::MouseButton, const QPoint &)> onPress;
  std::function<void(QWidget *)> onDoubleClick;

 private:
  std::unique_ptr<PreviewMenuStyle> m_menuStyle;
  QImage m_checked;
  int m_capH = 24, m_ctlH = 80, m_plBottomH = 56, m_plWidth = 156;
  Qt::Edges m_resizing;
  QPoint m_pressGlobal;
  QRect m_pressGeom;
  int m_splitPress = -1, m_splitStartW = 0;
};

// The player's About window: a single border with a title bar around the client pnAbout.
class TFormQxAbout : public QWidget {
  Q_OBJECT
 public:
  explicit TFormQxAbout(QWidget *parent);
  QWidget *pnAbout = nullptr;
  PictureBox *imAbout = nullptr;
  // Sizes the client area; the window is larger by its border and title bar.
  void setClientSize(int w, int h);
  QSize clientSize() const;
  static constexpr int kBorder = 3, kTitle = 20;

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
};

}  // namespace qx::skineditor
