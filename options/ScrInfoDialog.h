#pragma once
// ScrInfoDialog ("frmScrInfos"): the small modal dialog that edits the information text written
// onto screenshots (a template with the tags of the on-screen information text) and whether it
// is written. The caller shows it modally and stores ResultText() under the template's key;
// the dialog writes the on/off switch itself when it saves. Save, and Esc anywhere in it, keep
// the edit; Cancel and the close box hand back the stored text unchanged. GUI thread only.
#include <QDialog>

class CXMLPrefs;
class QCheckBox;
class QMenu;
class QPlainTextEdit;

namespace qx::options {

class ScrInfoDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ScrInfoDialog(CXMLPrefs *prefs, QWidget *parent = nullptr);

  // The text as stored when the dialog was made.
  QString StoredText() const { return stored_; }
  // After closing: the memo's text with CR LF breaks when saved, else StoredText().
  QString ResultText() const { return saved_ ? result_ : stored_; }
  bool Saved() const { return saved_; }

  void Save();
  void PutDefault();
  QPlainTextEdit *Memo() const { return memo_; }
  QMenu *TagMenu() const { return menu_; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  CXMLPrefs *prefs_;
  QString stored_, result_;
  bool saved_ = false;
  QPlainTextEdit *memo_ = nullptr;
  QCheckBox *enabled_ = nullptr;
  QMenu *menu_ = nullptr;
};

}  // namespace qx::options
