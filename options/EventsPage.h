#pragma once
// EventsPage ("CPEvents"): page 3 of the options dialog. What the player does when it starts,
// when a file is opened, when playback ends and when the window is minimised, plus the media
// history and the monitor saver: one table of the page kit, the display list of the start
// monitor (built from the screens each time the page loads) and the rules between the boxes.
// It never asks for a restart or a media reload.
#include "options/OptionsPage.h"

class QCheckBox;
class QComboBox;

namespace qx::options {

class OptionsForm;

class EventsPage : public OptionsPage {
  Q_OBJECT
 public:
  EventsPage(CXMLPrefs *prefs, OptionsForm *dialog);

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

 private:
  void fillDisplays();
  QCheckBox *check(const char *name) const;

  QComboBox *cbDefaultDisp_ = nullptr;
};

}  // namespace qx::options
