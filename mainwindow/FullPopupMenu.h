#pragma once
// TFullPopupMenu: shows a context-menu tree (PopupMenuModel.h) with QMenu, every item drawn in
// the skin's menu colours ("Color.Menu": background, text, disabled text, selection frame,
// selected text, selection background, separator), with the skin's icon-column picture
// ("Menu.BG"), the submenu icons of its strip ("Menu.Pics") and its check mark
// ("Menu.Checked"). A skin without them gives the default colours, a plain column, no icons
// and no marks.
//
// Owned by the main window; one menu is open at a time. A click runs its item after the menu
// has closed (command items post their command), so an action may rebuild the window or the
// menu freely. GUI thread only.
#include "mainwindow/PopupMenuModel.h"

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QPoint;
class QWidget;
class TSkinMenuStyle;

// The colours of the menu, in the order of the skin's "Color.Menu" column.
struct TMenuColors {
  enum { Background, Text, DisabledText, Frame, SelectedText, SelectedBackground, Separator };
  std::array<QColor, 7> colors;
  // The defaults (a skin without "Color.Menu").
  static TMenuColors Defaults();
  // From the skin's one-pixel-wide column of seven colours; the defaults when it is shorter.
  static TMenuColors FromArea(const QImage &area);
  QColor operator[](int i) const { return colors[std::size_t(i)]; }
};

class TFullPopupMenu : public QObject {
 public:
  explicit TFullPopupMenu(QWidget *owner);
  ~TFullPopupMenu() override;

  // The skin's pictures, set at each skin load (null images: none).
  void SetMenuPictures(const QImage &background, const QImage &icons);
  void SetCheckMark(const QImage &mark);
  void SetColors(const TMenuColors &colors);
  const TMenuColors &Colors() const;

  // Shows the tree at a global point; nothing opens for an empty root. `env` must outlive
  // the menu's actions (the main window's environment does).
  void Show(const TMenuNode &root, const QPoint &global, TPopupEnv &env);
  // The open menu (nullptr when none).
  QMenu *Current() const { return menu_; }

  // Set while an item was drawn since the last click (the window leaves its stay-on-top state
  // alone meanwhile).
  bool Showing = false;
  // Called when the open menu closes, however it closes.
  std::function<void()> OnClosed;

  // Makes the QMenu of a tree (for tests: shown by the caller). `env` as for Show.
  QMenu *MakeMenu(const TMenuNode &root, QWidget *parent, TPopupEnv &env);

 private:
  void fill(QMenu *menu, const TMenuNode &node, TPopupEnv &env);

  QWidget *owner_;
  std::unique_ptr<TSkinMenuStyle> style_;
  QPointer<QMenu> menu_;
  QImage icons_;
};
