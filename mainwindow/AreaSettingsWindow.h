#pragma once
// TAreaSettingsWindow: the small stay-on-top dialog in which the user sets up the screen areas
// of the video panel without the options dialog: the actions of the left, top and right
// bands, the bottom band's seeking and its steps, the left-top corner's zoom reset, the band
// sizes, and how the frames and zones are drawn. It opens on a double click in the right-top
// corner area.
//
// Open() fills every control from the settings and shows the window (window-modal, without a
// nested event loop); Apply stores them without saving the settings document and calls the
// `applied` hook (the main window re-reads its settings cache); Close hides the window, which
// is kept for the next opening. The expert-mode button stores "Mouse.Area.ExpertMode" at once.
// Controls carry the object names of the layout (cbAreaLeft, edDxL, sbApply, ...).
//
// Created by the main window on first use; GUI thread only.
#include <QDialog>

#include <functional>

class CXMLPrefs;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

class TAreaSettingsWindow : public QDialog {
 public:
  struct Hooks {
    std::function<CXMLPrefs *()> prefs;
    std::function<QString(const QString &)> translate;
    std::function<void()> applied;
    std::function<void(bool)> popupActive;
  };
  explicit TAreaSettingsWindow(Hooks hooks, QWidget *parent = nullptr);

  void Open();
  void Apply();
  // The exit rules of the edits: a size 5..20 (not a number: 10), a time or width 1..3.
  static QString CheckSize(const QString &text);
  static QString CheckSmall(const QString &text);

 protected:
  void keyReleaseEvent(QKeyEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void hideEvent(QHideEvent *e) override;

 private:
  void buildAreaBands(QWidget *pSetings, QVBoxLayout *main);
  QGroupBox *buildSeekGroup(QWidget *pSetings);
  void buildExpertPanel(QWidget *pSetings, QVBoxLayout *main);
  QGroupBox *buildSizeGroup();
  QGroupBox *buildFrameGroup();
  void toggleExpert();
  void pickColour(QFrame *shape);
  void showPen(QFrame *shape, int colour, int style);

  Hooks hooks_;
  QComboBox *cbAreaTop_, *cbAreaLeft_, *cbAreaReight_, *cbStyleArea_, *cbStyleZonaArea_;
  QCheckBox *cbAreaLeftTop_, *cbRejimWheel_, *cbAreaBottom_, *cbFrame_, *cbRamkaArea_, *cbZonaArea_,
      *cbShowAreaRC_;
  QCheckBox *hints_[6];
  QRadioButton *rbAreaBottomFrame_, *rbAreaBottomMin_, *rgShema_[2];
  QLineEdit *edSize_[4], *edDeltaShow_, *edWidthArea_, *edWidthZonaArea_;
  QFrame *sColorArea_, *sColorZonaArea_;
  QPushButton *sbExpert_;
  QWidget *pExpert_;
  int colourArea_ = 65535, colourZona_ = 16776960;
};
