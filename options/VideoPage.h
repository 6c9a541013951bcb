#pragma once
// VideoPage ("CPVideo"): page 4 of the options dialog. The video output and its options, the
// full-screen monitor, the forced aspect ratio, the zoom step, seeking by keys, the speed-play
// rate, staying on top and the screenshot folder and format.
//
// The eight output rows keep their stored numbers; what the renderer library can really use
// (the video outputs of its libmpv) decides whether a row may be chosen: a row it cannot use
// is refused with a message and the first usable row is chosen instead, and a stored row that
// is not offered shows the first usable row. The
// seek, jump, ratio and timing fields accept only what their keys can hold, also when text is
// pasted; a field left empty or unreadable keeps the stored value (empty seek and jump steps
// become 10, an empty ratio 47:20). An empty screenshot folder stands for the Pictures folder
// ("Velvane" below it), which is written and made only when the user empties a stored one.
// Only a change of the output asks for a media reload.
#include "options/OptionsPage.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;

namespace qx::options {

class OptionsForm;

class VideoPage : public OptionsPage {
  Q_OBJECT
 public:
  // `available(row)`: whether the renderer library can use output row `row`.
  VideoPage(CXMLPrefs *prefs, OptionsForm *dialog, std::function<bool(int)> available = {});
  ~VideoPage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void LoadExpertMode() override;
  QStringList WrittenKeys() const override;

  // The speed bar's snapping: 21-25 -> 20, 26-35 -> 30, 36-60 -> 40, above 60 -> 80.
  static int SnapSpeed(int position);
  // Which of the nine renderer options row `row` enables (-1: none chosen).
  static QVector<bool> RendererOptions(int row);
  static QString PicturesFolder();

  QComboBox *RendererBox() const { return cbRendType_; }
  QSlider *SpeedBar() const { return tbSpeed_; }
  QLabel *SpeedLabel() const { return lbSpeed_; }

 private:
  QWidget *buildRendererTab();
  QWidget *buildMiscTab();
  QGroupBox *buildScreenshotGroup();
  QCheckBox *check(const char *name) const;
  void rendererChosen();
  // The first row the library can use (0 when it can use none).
  int firstUsableRow() const;
  void updateRendererOptions();
  void updateRules();
  void fillMonitors();
  void speedChanged(int position);
  void folderChanged();

  std::function<bool(int)> available_;
  QTabWidget *tabs_ = nullptr;
  QComboBox *cbRendType_ = nullptr, *cbMonitorForFullScr_ = nullptr, *cbEVRBufs_ = nullptr;
  QLineEdit *edKeySeek_ = nullptr, *edKeyJump_ = nullptr, *edAspectRatio_ = nullptr, *edScrShDir_ = nullptr;
  QLineEdit *sync_[5] = {};
  QSlider *tbSpeed_ = nullptr;
  QLabel *lbSpeed_ = nullptr;
  QButtonGroup *format_ = nullptr;
  bool loading_ = false;
};

}  // namespace qx::options
