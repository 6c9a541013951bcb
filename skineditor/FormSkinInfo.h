#pragma once
// The skin information dialog: title, version, author, web page, comment and the preview
// picture that the player's skin lists show. A loaded or snapshot picture, and the removal
// of the picture, exist only in the dialog until OK; the stored picture is always a PNG named
// "preview.png", the name the player's lists look for. Created once by the main window;
// shown without blocking the editor; GUI thread only.
//
// Entry point: TFormSkinInfo::showInfo(main) (the main window's Skin information item).
#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace qx::skineditor {

class TFormMain;

class TFormSkinInfo : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPreviewW = 200, kPreviewH = 150;
  TFormSkinInfo(TFormMain &main, QWidget *parent);
  static void showInfo(TFormMain &main);

  void UpdateLang();
  void FormShow();
  // A picture made into a 200 x 150 preview (stretched).
  static QImage makePreview(const QImage &source);
  // Loads a PNG file as the pending preview; false (with a message) when it is not one.
  bool loadPreview(const QString &file);
  void btScreenClick();
  bool savePreview(const QString &file) const;
  void btDeleteClick();
  void btOkClick();
  void btCancelClick();
  QImage picture() const { return m_picture; }

  QLineEdit *leSkinName = nullptr, *leVersion = nullptr, *leAuthorName = nullptr, *leAuthorSite = nullptr;
  QPlainTextEdit *MemoComent = nullptr;
  QLabel *ImagePreview = nullptr;
  QPushButton *btLoad = nullptr, *btScreen = nullptr, *btSave = nullptr, *btDelete = nullptr,
              *btOk = nullptr, *btCancel = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;

 private:
  void setPicture(const QImage &img);
  TFormMain &m_main;
  QImage m_picture;
  bool m_pending = false;  // a new picture waits for OK
  bool m_removed = false;  // the picture was deleted; OK removes it from the skin
  QScrollArea *ScrollBoxImagePreview = nullptr;
  QLabel *lbSkinName = nullptr, *lbVersion = nullptr, *lbAuthorName = nullptr, *lbAuthorSite = nullptr,
         *lbComent = nullptr, *lbPreview = nullptr;
};

}  // namespace qx::skineditor
