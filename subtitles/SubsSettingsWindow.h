#pragma once
// TfrSubtitles: the subtitle display settings window. Edits how the renderer draws subtitles
// (font, text, outline and shadow colours, outline or opaque box, border width and shadow
// depth, scale, one of nine positions with four margins, delay, speed ratio, the media's frame
// rate) and shows a small preview. OK stores every value in the settings and has the player
// apply them at once; Close and Escape store nothing.
//
// Made for one modal showing by whoever shows it; reads the settings afresh when shown. The
// settings store and the host outlive it. GUI thread only.
#include <QDialog>
#include <QFont>

#include <cstdint>

class CXMLPrefs;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TSubsPreview;

// What the window uses of the player.
class SubsSettingsHost {
 public:
  virtual ~SubsSettingsHost() = default;
  // Hands the stored settings to the renderer.
  virtual void ApplySubsPrefs() = 0;
  // The player's own dialog for loading a subtitle file; true when a file was loaded.
  virtual bool OpenSubtitles() = 0;
};

class TfrSubtitles : public QDialog {
  Q_OBJECT
 public:
  TfrSubtitles(CXMLPrefs &prefs, SubsSettingsHost &host, QWidget *parent = nullptr);
  ~TfrSubtitles() override;

  void LoadSettings();
  // Writes every value into the settings (not saved to disk) and has the player apply them.
  void StoreSettings();
  // The defaults into the controls; nothing is stored until OK.
  void SetDefaults();

  // Colours of the three boxes as the class library's colour values (0x00BBGGRR).
  std::int32_t Color(int box) const;  // 0 text, 1 outline, 2 shadow
  void SetColor(int box, std::int32_t value);
  QFont SubtitleFont() const { return subFont_; }

  // What a key press typed into the delay field leaves there: "," becomes ".", only digits,
  // "-", "+" and "." pass, each of the last three once. `accepted` says whether it was typed.
  static QString TypeIntoDelay(const QString &text, int cursor, QChar typed, bool *accepted);
  // The delay stored for a field's text: its number (a fraction kept), 0 when it is none.
  static double DelayValue(const QString &text);
  // Softens an image in place: each of a pixel's four neighbours (wrapping at the edges) that
  // differs from it moves toward it by 50 / (strength + 50), row by row from the top, the
  // pixels changed before used with their new values.
  static void SmoothPreview(QImage &image, int strength);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void applyTexts();
  void chooseFont();

  CXMLPrefs &prefs_;
  SubsSettingsHost &host_;
  TSubsPreview *preview_ = nullptr;
  QComboBox *colors_[3] = {};
  QSpinBox *scaleX_ = nullptr, *scaleY_ = nullptr, *borderWidth_ = nullptr, *shadowDepth_ = nullptr;
  QSpinBox *left_ = nullptr, *right_ = nullptr, *top_ = nullptr, *bottom_ = nullptr;
  QRadioButton *outline_ = nullptr, *opaque_ = nullptr;
  QRadioButton *positions_[9] = {};  // rb1..rb9 in keypad places, rb1 top left
  QButtonGroup *positionGroup_ = nullptr;
  QLineEdit *delay_ = nullptr, *subsRatio_ = nullptr, *videoRatio_ = nullptr;
  QCheckBox *useMediaFps_ = nullptr;
  QFont subFont_;
  int subCharset_ = 1;
};
