#pragma once
// The About box: version, the product's web site and the editor's forum page.
#include <QDialog>

class QLabel;

namespace qx::skineditor {

class TLng;

// The program's version, shown in the About box.
extern const char *const kEditorVersion;

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  TFormAbout(const TLng &lng, QWidget *parent = nullptr);
  void UpdateLang();

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  const TLng &m_lng;
  QLabel *lbQXSEsite, *lbQXsite, *lbVersion;
};

}  // namespace qx::skineditor
