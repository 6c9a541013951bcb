#pragma once
// TfrAudioProps: the audio processing of the playing file: switcher, normalisation, regain,
// down-sampling, boost, balance, time shift, the ten-band equaliser with its gain and presets,
// the audio stream, and an external sound file as a further stream. Boost, balance, equaliser,
// shift and stream reach the player at once; the switches when the window closes. Made by the
// main window for each opening, which reads the results after it closed. GUI thread only.
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

#include "renderer/KMRendererApi.h"

class CXMLPrefs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

// What the window uses of the player; a missing player video object is `hasVideo` false.
struct TAudioPropsHooks {
  std::function<bool()> hasVideo;
  std::function<bool()> fileLoaded;
  std::function<TAudioParams &()> record;  // the player's audio record
  std::function<void(const TAudioParams &)> setAudioParams;
  std::function<void()> applyEQ;  // sends the equaliser settings
  std::function<int()> streamsCount;
  std::function<QString(int)> streamName;
  std::function<int()> streamIndex;
  std::function<void(int)> setStream;
  std::function<int()> getBalance;
  std::function<void(int)> setBalance;
  std::function<void()> openExternalAudio;
};

struct TEqPreset {
  const char *name;
  std::array<int, 10> bands;  // stored band positions
  bool user;                  // "(User)": the bands stay as they are
};
// The twenty presets in list order.
const std::array<TEqPreset, 20> &EqPresets();
// A band position as the slider keeps it: -5..5 snap to 0.
int SnapBand(int position);
// A gain position as the slider keeps it: -14..-10 snap to -12.
int SnapGain(int position);
// A balance position: 1..499 and -499..-1 snap to 0.
int SnapBalance(int position);
// The shift edit's text reduced to "-" and digits.
QString CleanShiftText(const QString &text);
// The cleaned shift text in milliseconds, 0 when it is none.
int ShiftMs(const QString &cleaned);

class TfrAudioProps : public QDialog {
 public:
  TfrAudioProps(QWidget *parent, CXMLPrefs &prefs, TAudioPropsHooks hooks);

  // Results for the main window, read after closing.
  bool SwitcherChanged = false;
  QString ShiftText;
  int Boost() const;

  // Applies the window's values to the player (at each shift change and at closing).
  void ApplyToPlayer();
  void SelectPreset(const QString &name);

  QSlider *Band(int i) const { return bands_[std::size_t(i)]; }
  QSlider *Gain() const { return tbGain_; }
  QSlider *Balance() const { return tbBalance_; }
  QComboBox *Preset() const { return cbPreset_; }
  QLineEdit *ShiftEdit() const { return edtShift_; }
  QCheckBox *Switcher() const { return cbEnableAudioSwitcher_; }

 protected:
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  QVBoxLayout *buildSwitches();
  QVBoxLayout *buildBalanceAndBoost();
  QPushButton *buildEqualizer(QVBoxLayout *main);
  QPushButton *buildStreamsRow(QVBoxLayout *main);
  void connectControls(QPushButton *btnReset, QPushButton *btnAddSound);
  void updateSwitcherControls();
  void updateEqControls();
  void bandChanged();
  void gainChanged();
  void presetChanged();
  void boostChanged();
  void balanceChanged();
  void storeEq();
  void fillStreams();

  CXMLPrefs &prefs_;
  TAudioPropsHooks hooks_;
  QCheckBox *cbEnableAudioSwitcher_, *cbRegain_, *cbDownsample_, *cbEqEnabled_;
  QComboBox *cbNormalize_, *cbPreset_, *cbSoundStream_;
  QLineEdit *edtShift_;
  QSlider *tbBalance_, *tbBoost_, *tbGain_;
  QLabel *lblBoost_, *pnGain_;
  std::array<QSlider *, 10> bands_{};
  std::array<QLabel *, 10> bandValues_{};
  QGroupBox *gbTimeshift_;
  int savedHintPause_ = 0;
  bool loading_ = false;
  bool shiftLoading_ = true;
  bool presetFollowsBands_ = true;
};
