#pragma once
// DirectShowPage ("frDirectShow"): page 13 of the options dialog (expert mode). The switches of
// the renderer library's own splitters and decoders, and its hardware decoding. The renderer
// maps a decoder switched off onto libavcodec's deny list where a decoder of that family
// exists, and the accelerated decoders onto libmpv's hardware decoding.
//
// Two check lists with header rows: a header follows its rows, and toggling a header sets
// them all; the hardware decoding controls are enabled while any video decoder is on. A change
// of a decoder switch or of a hardware decoding value asks for a media reload (the file reopens
// at its position); splitter switches alone do not. The two hardware decoding values live in
// the registry store (HwDecoderValues), written on every apply.
//
// The other four tabs hold the per-format candidate lists (25 choice boxes) and the custom and
// blocked filter lists. They are locked while the dialog's hidden options are hidden
// ("Zarar.ShowExpertMode", F9 on the System or Interface page): the user works on the first
// tab only. With the hidden options shown they open, and with them the custom codec windows
// and the delete button below the tabs (shown while one of those tabs is active). Locked or
// not, their lists are loaded, kept in memory (Codecs) and written back like the rest; a list
// is written only when it differs from the document. A change of a choice, and a filter added
// by the custom codec window, ask for a media reload. GUI thread.
#include "options/CodecChoices.h"
#include "options/CustomCodecsForm.h"
#include "options/OptionsPage.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace qx::options {

class OptionsForm;

class DirectShowPage : public OptionsPage {
  Q_OBJECT
 public:
  DirectShowPage(CXMLPrefs *prefs, OptionsForm *dialog);

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;
  void UpdateHiddenOptions() override;
  // True while the four codec-choice tabs can be opened (the hidden options are shown).
  bool ChoiceTabsOpen() const;

  QListWidget *Splitters() const { return chbIntSplitters_; }
  QListWidget *Decoders() const { return chbIntDecoders_; }
  static constexpr int kAudioHeaderRow = 31;

  // The page's candidate lists by index (CodecChoices.h); the custom codec windows edit them.
  CodecList &Codecs(int index) { return codecs_[index]; }
  // Refills the 25 choice boxes (keeping each selection where it still exists, else row 0)
  // and the two filter list boxes from the lists.
  void FillCodecCombos();
  // The system filters the custom codec window offers; the real program asks the renderer.
  void SetFilterSource(CustomCodecsForm::FilterSource source) { filterSource_ = std::move(source); }
  // The custom codec window for the splitter, video or audio formats, or for list 25 or 26;
  // made once, prepared for `tab` (or the filter list) and returned unshown.
  CustomCodecsForm *PrepareCustomCodecs(CodecTab tab, int filterList = -1);
  // The handlers of the choice tabs' buttons: the windows shown modally.
  void OpenCustomCodecs(CodecTab tab, int filterList = -1);
  void OpenDelCustomCodecs();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  // The tab lock: the choice tabs enabled and captioned by the hidden-options switch, the
  // first tab shown again when locked, the delete button shown only on an open choice tab.
  void applyTabLock();
  void splitterToggled(QListWidgetItem *item);
  void decoderToggled(QListWidgetItem *item);
  void setRows(QListWidget *list, int from, int to, bool on);
  bool anyChecked(QListWidget *list, int from, int to) const;
  void dxvaEnabled(bool on);
  QString decoderState() const;
  void deleteFilters(int list);
  void fillFilterBoxes();
  QWidget *buildChoiceTab(CodecTab tab, const char *name, const char *label, const char *button);
  QWidget *buildFiltersTab();

  QListWidget *chbIntSplitters_ = nullptr, *chbIntDecoders_ = nullptr;
  QComboBox *cbDXVACompatCheck_ = nullptr;
  QCheckBox *cbDisDxvaSD_ = nullptr;
  int compatAtLoad_ = -1;
  bool offForSDAtLoad_ = false;
  bool updating_ = false;
  QString decodersAtLoad_;
  std::array<CodecList, kCodecListCount> codecs_;
  std::array<QWidget *, kCodecListCount> boxes_{};  // QComboBox for 0..24, QListWidget for 25, 26
  QPushButton *btnDeleteCustomCodec_ = nullptr;
  QTabWidget *tabs_ = nullptr;
  CustomCodecsForm::FilterSource filterSource_;
  QPointer<CustomCodecsForm> customForm_;
};

}  // namespace qx::options
