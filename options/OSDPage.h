#pragma once
// OSDPage ("CPOSD"): page 8 of the options dialog, tab gbInfo: the on-screen display's kind,
// font, colours, outline, shadow, smoothing, position, how long texts stay and which events
// show one, with a live preview of a sample text drawn by the page. On OK the main window
// re-reads the keys (ApplySettings), so the next on-screen text uses them.
//
// The colour RGB(255, 1, 255) is the display's transparent key: a chosen colour never takes it
// (RGB(255, 0, 255) stands in). GUI thread only.
#include "options/OptionsPage.h"

#include <QImage>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

namespace qx::options {

class OptionsForm;
class ColorSwatch;

// The preview's drawing steps, as pure functions over an image.
namespace osdpreview {
// Writes `text` at (x, y) in `color`; with offset > 0 eight times around it and not at (x, y).
void DrawTextBorderAndShadow(QImage &image, const QFont &font, int x, int y, int offset, const QString &text,
                             const QColor &color);
// Softens the image in place: each pixel pulls its four neighbours (wrapping at the edges)
// towards its own colour, the more the larger `strength` (0: nothing changes).
void Antialiasing(QImage &image, int strength);
// Rounds half to even, as the preview's strengths are rounded.
int RoundHalfEven(double value);
// A colour value chosen by the user: the transparent key becomes RGB(255, 0, 255).
int ChosenColor(int colorValue);
}  // namespace osdpreview

struct OSDLook {
  QFont font;
  int fontColor = 0, background = 0, shadow = 0, outline = 0;
  bool useShadow = false, useOutline = false, antialias = false;
  int pointSize = 18;
};
// The preview picture of `look` at size `size` (the paint steps of the page).
QImage PaintOSDPreview(const OSDLook &look, const QSize &size);

class OSDPage : public OptionsPage {
  Q_OBJECT
 public:
  OSDPage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~OSDPage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void LoadExpertMode() override;
  QStringList WrittenKeys() const override;

  OSDLook Look() const;
  // Sets a swatch's colour as a user choice would ("bgOSDColor", "bbBGColor", "bgShadow",
  // "bgOutline"), with the swatch's conditions.
  void ChooseColor(const QString &swatch, int colorValue);
  QWidget *Preview() const { return preview_; }
  // The information-text tab: the template memo, its sample preview and the tag menu.
  QPlainTextEdit *InfoTemplate() const { return mmInfoStr_; }
  QPlainTextEdit *InfoPreview() const { return mmInfoPreview_; }
  QMenu *TagMenu() const { return tagMenu_; }
  void RefreshInfoPreview();
  void PutDefaultTemplate();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void applyRules();
  void pickColor(ColorSwatch *swatch);
  void chooseFont();
  void addInfoTab();
  void addSubsTab();
  void subsRules();
  void enableInfo(bool on);

  OptionsForm *dialog_;
  QTabWidget *tabs_ = nullptr;
  QWidget *preview_ = nullptr;
  QFont font_;
  int fontSize_ = 18;
  int charset_ = 1;
  ColorSwatch *text_ = nullptr, *bg_ = nullptr, *shadow_ = nullptr, *outline_ = nullptr;
  QButtonGroup *type_ = nullptr;  // 0 over, 1 with the video, 2 off
  QButtonGroup *bgKind_ = nullptr;  // 0 transparent, 1 coloured
  QButtonGroup *pos_ = nullptr;
  QPlainTextEdit *mmInfoStr_ = nullptr;
  QPlainTextEdit *mmInfoPreview_ = nullptr;
  QMenu *tagMenu_ = nullptr;
  QString loadedTemplate_;
  QLineEdit *edtW_ = nullptr, *edtH_ = nullptr;
};

}  // namespace qx::options
