#pragma once
// The picture dialog: adds a picture file (an IMAGE slot) to the skin or edits one: its id,
// its member name and its pixels. A picture can be loaded from a BMP or PNG file, saved,
// reused from the skin (TFormPicturesSelExist), or handed to an outside bitmap editor: the
// picture is written into a private temporary folder, the editor is started with the file's
// path as its one argument (never through a shell) and waited for while the window keeps
// running; a desktop program that cannot be waited for is followed by a question when
// editing is done. The folder is removed afterwards. Created once by the main window; modal;
// GUI thread only.
//
// Entry point: TFormPictures::openPicture(main, mode): 0 adds a picture under the selected
// node (the pictures root), 1 edits the picture of the selected node; true when stored.
#include <QDialog>
#include <QImage>

class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::skineditor {

class TFormMain;
class TFormPictures;

// The list of the skin's picture files to reuse one of.
class TFormPicturesSelExist : public QDialog {
  Q_OBJECT
 public:
  TFormPicturesSelExist(TFormMain &main, TFormPictures &pictures, QWidget *parent);
  void UpdateLang();
  void FormShow();
  void btOkClick();
  QListWidget *ListBoxID = nullptr;
  QPushButton *btOk = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  TFormMain &m_main;
  TFormPictures &m_pictures;
};

class TFormPictures : public QDialog {
  Q_OBJECT
 public:
  TFormPictures(TFormMain &main, QWidget *parent);
  static bool openPicture(TFormMain &main, int mode);

  int mode = 0;
  void UpdateLang();
  void FormShow();
  // Loads a BMP or PNG file; false (with a message, the picture unchanged) for anything else,
  // an empty picture or one beyond 32767 pixels a side.
  bool loadFile(const QString &file);
  bool saveFile(const QString &file);
  // Hands the picture to the outside editor and takes it back; false when the picture stays
  // as it was (no temporary folder, the editor did not start, crashed, or left no picture).
  bool btOpenClick();
  // Ends waiting for an outside editor that does not end (the file is taken as it is).
  void stopWaiting();
  bool waiting() const { return m_wait != nullptr; }
  // The temporary file of the last outside edit (gone once the edit is over).
  QString lastTempFile() const { return m_lastTemp; }
  // Takes the picture of an existing file name (from the reuse list).
  void useExisting(const QString &fileName);
  bool btOkClick();
  QString lastHint;

  QImage picture() const { return m_picture; }
  bool pictureLoaded() const { return m_loaded; }

  QLabel *ImagePreview = nullptr;
  QPushButton *btLoad = nullptr, *btUseExist = nullptr, *btSave = nullptr, *btOpen = nullptr,
              *btOk = nullptr, *btCancel = nullptr;
  QLineEdit *leFileID = nullptr, *leFileName = nullptr;
  TFormPicturesSelExist *FormSelExist = nullptr;

 public Q_SLOTS:
  void reject() override;

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void setPicture(const QImage &img);
  void showPicture();
  void say(const QString &text);
  // Says why a picture of `size` is too large for a package (and traces it); false when it fits.
  bool refusedAsTooLarge(const QSize &size, const QString &file);
  TFormMain &m_main;
  QImage m_picture;
  bool m_loaded = false;
  QEventLoop *m_wait = nullptr;
  QString m_lastTemp;
  QLabel *lbPreview = nullptr, *lbFileID = nullptr, *lbFileName = nullptr;
};

}  // namespace qx::skineditor
