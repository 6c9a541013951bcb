#pragma once
// TfrScheduler: the scheduler window. It edits the "Scheduler" settings (a power-off action by
// time of day, after an interval, at the end of the playlist or of the file; an alarm that plays
// a file or a playlist entry, optionally at a volume), stores their due times through the
// scheduler (TScheduler) when applied, and arms its timers when applied or closed. Made on first
// use and kept for the run; closing only hides it. GUI thread.
#include <QDialog>
#include <QStringList>

#include <functional>

class CXMLPrefs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPrevNextEdit;
class TScheduler;

class TfrScheduler : public QDialog {
 public:
  struct Hooks {
    std::function<QStringList()> playlistNames;   // display names of the entries, in order
    std::function<QStringList()> playlistPaths;   // their full paths
    std::function<QString()> browseFile;          // an alarm file chosen by the user; empty: none
    std::function<void(bool)> scheduled;          // the state model "Application.Scheduler"
    std::function<void()> captionChanged;
  };
  TfrScheduler(CXMLPrefs *prefs, TScheduler &scheduler, Hooks hooks, QWidget *parent);

  // Loads the controls from the settings.
  void LoadFromSettings();
  // Back to the start values (the "Reset" button); writes only the alarm file settings (and,
  // without a kept schedule, the end-of-file and end-of-playlist ones).
  void ResetControls();
  void Apply();
  // Stores the settings, arms the timers and hides the window.
  void CloseWindow();
  void VolumeUp();
  void VolumeDown();
  bool ApplyEnabled() const;

 protected:
  void closeEvent(QCloseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void enableControls();
  void conditionChanged();
  void playFileChosen();
  void fromPlaylistChosen();
  int clockOf(const QComboBox *hour, const QComboBox *minute) const;

  CXMLPrefs *prefs_;
  TScheduler &scheduler_;
  Hooks hooks_;
  bool appliedPowerOff_ = false, appliedAlarm_ = false;
  QCheckBox *cbPowerOff_ = nullptr, *cbAlarm_ = nullptr, *cbVolume_ = nullptr, *cbShowPLEnd_ = nullptr,
            *cbSaveState_ = nullptr;
  QComboBox *cbPowerOff_Mode_ = nullptr, *cbPowerOff_Cond_ = nullptr, *cbHr_ = nullptr, *cbMn_ = nullptr,
            *cbHr2_ = nullptr, *cbMn2_ = nullptr, *cbPlaylist_ = nullptr;
  QRadioButton *rbInThisTime_ = nullptr, *rbAfterThisTime_ = nullptr, *rbPlayFile_ = nullptr,
               *rbFromPlaylist_ = nullptr;
  QLabel *lblTime_ = nullptr, *lbl1_ = nullptr;
  QLineEdit *edtFilePath_ = nullptr;
  TPrevNextEdit *VolumeEdit_ = nullptr;
  QPushButton *btnBrowse_ = nullptr, *btnApply_ = nullptr, *btnCancel_ = nullptr, *btnClose_ = nullptr;
  QStringList paths_;
};
