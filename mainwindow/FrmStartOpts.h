#pragma once
// TfrmStartOpts: the first-start questions (data folder, codecs, skin), asked modally while
// the settings are reset to their defaults. It only collects the answers; the settings code
// stores them.
//
// Wiring: call RegisterStartOptsDialog() once at program start (before the settings are
// loaded) so that a first start shows this dialog.
#include <QDialog>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class TfrmStartOpts : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmStartOpts(QWidget *parent = nullptr);

  // 12 texts in this order: caption, rgOpts title, lblLater2, lblLater, btnDefault, btnGo,
  // gbSkins, second and first item of rgCodecs, rgCodecs title, second and first item of rgOpts.
  void SetTexts(const QStringList &texts);
  // Lists the built-in skin and the skins of "<programDir>/Skins" and preselects the answers.
  void FillSkins(bool portable, bool internalCodecs, const QString &currentSkin,
                 const QString &programDir);

  // Results, read after the dialog closed.
  bool Portable = false;
  bool InternalCodecs = true;
  QString SkinName;
  bool Accepted = false;
  bool Defaulted = false;

  // The list names of the skins, in list order ("<DX-47>" first).
  QStringList SkinNames() const;
  // The list row marked as the current skin (-1 when none).
  int CurrentSkinRow() const { return m_currentRow; }

 public Q_SLOTS:
  void btnOKClick();
  void btnDefault_onClick();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  void showEvent(QShowEvent *event) override;

 private:
  QGroupBox *gbSkins;
  QListWidget *m_skinList;
  QGroupBox *rgOpts;
  QRadioButton *m_optsItems[2];
  QButtonGroup *m_optsGroup;
  QGroupBox *rgCodecs;
  QRadioButton *m_codecItems[2];
  QButtonGroup *m_codecsGroup;
  QPushButton *btnGo;
  QPushButton *btnDefault;
  QLabel *lblLater;
  QLabel *lblLater2;
  int m_currentRow = -1;
};

// Installs TfrmStartOpts as the first-start dialog of the settings reset.
void RegisterStartOptsDialog();
