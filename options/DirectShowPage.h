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
// the registry store (HwDecoderValues), written on every apply. The per-format choice tabs, which only mean something with system
// filter lists, are shown locked. GUI thread.
#include "options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;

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

  QListWidget *Splitters() const { return chbIntSplitters_; }
  QListWidget *Decoders() const { return chbIntDecoders_; }
  static constexpr int kAudioHeaderRow = 31;

 private:
  void splitterToggled(QListWidgetItem *item);
  void decoderToggled(QListWidgetItem *item);
  void setRows(QListWidget *list, int from, int to, bool on);
  bool anyChecked(QListWidget *list, int from, int to) const;
  void dxvaEnabled(bool on);
  QString decoderState() const;

  QListWidget *chbIntSplitters_ = nullptr, *chbIntDecoders_ = nullptr;
  QComboBox *cbDXVACompatCheck_ = nullptr;
  QCheckBox *cbDisDxvaSD_ = nullptr;
  int compatAtLoad_ = -1;
  bool offForSDAtLoad_ = false;
  bool updating_ = false;
  QString decodersAtLoad_;
};

}  // namespace qx::options
