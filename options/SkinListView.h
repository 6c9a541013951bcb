#pragma once
// SkinListView: the owner-drawn list of the Interface page. One tall entry per skin (preview
// at the left, then title, author, version, an underlined web link and a comment) or per
// language file (its name, author and the "Old Version"/"internal" labels). Entries are
// QListWidgetItems whose roles below hold the texts; the list draws them with a glossy
// selection bar, a hover highlight and a tinted current entry, scrolls by pixels and moves by
// whole entries with the keys. GUI thread; the list owns its items.
//
// The geometry rules are plain functions, so tests check them without a window.
#include <QImage>
#include <QListWidget>
#include <QRect>

namespace qx::options {

class SkinListView : public QListWidget {
  Q_OBJECT
 public:
  enum class Mode { Skins, Languages };
  // Item roles. Name is what the settings store; Tried marks a skin shown on the main window
  // but not stored yet (set by the page).
  enum Role {
    NameRole = Qt::UserRole,
    TriedRole = Qt::UserRole + 1,
    WwwRole = Qt::UserRole + 2,
    TitleRole = Qt::UserRole + 3,   // skin title, or language name
    ByAuthorRole,                   // "by " + author, or the language's author
    VersionRole,                    // skin version, or the language's "updated by"
    CommentRole,
    PreviewRole,                    // QImage
    OldVersionRole,                 // bool
    InternalRole,                   // bool
  };

  explicit SkinListView(Mode mode, QWidget *parent = nullptr);

  Mode ListMode() const { return mode_; }
  QListWidgetItem *AddSkin(const QString &name, const QImage &preview, const QString &title,
                           const QString &byAuthor, const QString &version, const QString &www,
                           const QString &comment);
  QListWidgetItem *AddLanguage(const QString &name, const QString &langName, const QString &author,
                               const QString &updatedBy, bool oldVersion, bool internal);

  // The entry marked as current; an index outside the list clears the mark.
  void SetCurrentIndex(int index);
  int CurrentIndex() const { return currentIndex_; }
  int HoverIndex() const { return hoverIndex_; }
  int LinkIndex() const { return linkIndex_; }

  // Preview size (pixels); the entry height follows the preview height.
  void SetPreviewSize(int width, int height);
  int PreviewWidth() const { return previewWidth_; }
  int PreviewHeight() const { return previewHeight_; }
  int ItemHeight() const;
  // The factor of the skin list's scroll step (the "scroll speed" choice).
  void SetScrollFactor(double factor);
  double ScrollFactor() const { return scrollFactor_; }
  // Pixels per arrow click of the scroll bar and per wheel notch.
  int LineStep() const;
  int TopOffset() const;
  // The rectangle of entry `row`'s link text in viewport coordinates (empty without a link).
  QRect LinkRect(int row) const;

  // ---- rules ----
  static int ItemHeightFor(Mode mode, int mHeight, int previewHeight);
  static int LineStepFor(Mode mode, int itemHeight, double factor);
  // The factor of a "FrontEnd.DeltaScroll" index; false for an index outside 0..8.
  static bool ScrollFactorForIndex(int index, double *factor);
  static QRect LinkRectFor(int row, int itemHeight, int topOffset, int previewWidth, QSize textSize);
  // A language file is old when its version differs from the program's (dots removed, whole
  // numbers); a version that is no whole number is old.
  static bool IsOldLanguage(const QString &langVer, const QString &programVersion);

 Q_SIGNALS:
  // Enter or a double click on an entry (not on its link).
  void AcceptItem();
  // A click on an entry's link: the link's text.
  void UrlClicked(const QString &url);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  void updateGeometries() override;
  void wheelEvent(QWheelEvent *event) override;
  void changeEvent(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  class Delegate;
  friend class Delegate;
  void relayout();
  void invalidateRow(int row);
  void trackPointer(const QPoint &pos);
  int rowAtY(int y) const;
  void selectRow(int row);

  Mode mode_;
  int previewWidth_ = 161, previewHeight_ = 92;
  double scrollFactor_ = 1.0;
  int currentIndex_ = -1, hoverIndex_ = -1, linkIndex_ = -1;
};

}  // namespace qx::options
