#pragma once
// PlaylistPage ("CPPlayList"): page 2 of the options dialog. Where the playlist is shown, its own
// colours or the skin's, its font with a live preview, numbering, duration and tags, what a drop
// does, adding or replacing, the search for similar files when a file is opened, and the
// minimal audio playlist with its own skin.
//
// Plain check boxes and the drop choice are rows of the page kit; the radio groups, the colour
// boxes, the font, the preview and the audio-skin list are the page's own. Storing makes the
// main window re-read its cached settings (playlist grid font and colours included), shows the
// playlist panel again when it is shown, and lets the playlist re-read its options. Leaving the
// audio mode while its skin is shown brings the video skin back and widens the window for it.
// Opening the page writes nothing; the page never asks for a restart or a media reload.
#include "core/FontHelper.h"
#include "options/OptionsPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qx::options {

class ColourBox;
class OptionsForm;
class PlaylistPreview;

class PlaylistPage : public OptionsPage {
  Q_OBJECT
 public:
  PlaylistPage(CXMLPrefs *prefs, OptionsForm *dialog);

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void LoadExpertMode() override;
  QStringList WrittenKeys() const override;

  // The rows of the audio-skin box: "<DX-47>" unless it is the video skin, then the skin
  // archives of `skinsDir` (".qxs", ".zip", any letter case) in natural order.
  static QStringList ListAudioSkins(const QString &skinsDir, const QString &videoSkin);
  // The colour-setting text: the colour's name when it has one, else the decimal integer.
  static QString ColorText(std::int32_t value);

  // The window and playlist widths after leaving the audio mode (outside full screen): the
  // window is at least the video skin's initial width (never below 220); the picture keeps at
  // least 200 pixels beside the playlist, else the playlist takes `savedPlaylist`, and when
  // even then less than 100 remain, the playlist leaves exactly 100.
  struct Widths {
    int window = 0, playlist = 0;
    bool operator==(const Widths &o) const { return window == o.window && playlist == o.playlist; }
  };
  static Widths WidthsLeavingAudioMode(int window, int playlist, int initWidth, int savedPlaylist);

  PlaylistPreview *Preview() const { return lbPList_; }
  // Sets the preview font as the font dialog would.
  void SetPreviewFont(const TFontSpec &font);

 private:
  QCheckBox *check(const char *name) const;
  QGroupBox *radioGroup(const QString &name, const QStringList &buttons, QButtonGroup **group);
  void repaintPreview();
  void colorModeChanged();
  void searchModeChanged();
  void keepAudioSkinApartFromVideoSkin();
  void fillPreviewRows();
  void fontClicked();

  QTabWidget *tabs_ = nullptr;
  QButtonGroup *rgExternal_ = nullptr, *rgColor_ = nullptr, *addReplacing_ = nullptr, *typLoad_ = nullptr,
               *typSearch_ = nullptr;
  ColourBox *cbSelectionColor_ = nullptr, *cbBackgroundColor_ = nullptr, *cbRepeatColor_ = nullptr,
            *cbDeletedColor_ = nullptr, *cbPlayingColor_ = nullptr, *cbFontColor_ = nullptr;
  QComboBox *cbAudioSkin_ = nullptr;
  QPushButton *bbFont_ = nullptr;
  PlaylistPreview *lbPList_ = nullptr;
  TFontSpec font_;
  TFontSpec loadedFont_;
  std::int32_t loadedSelection_ = 0, loadedBackground_ = 0;
  bool ownColorsReadable_ = true;
  int loadedTypSearch_ = 0, loadedAddReplacing_ = 0;
};

}  // namespace qx::options
