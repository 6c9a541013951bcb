#pragma once
// RemotePage ("CPWinLIRC"): page 11 of the options dialog. The remote-control client's
// connection (server, port, on/off), the server program the player can start and stop, how
// received buttons are handled, and the agent program started at logon. Switching the client
// on or off and starting or stopping the server act on the running player at once (Cancel does
// not undo them); the rest is stored on OK. The connection state is polled once a second.
//
// The client is the core's (created here when it does not exist yet); tests hand their own.
// GUI thread only.
#include "options/OptionsPage.h"

#include <functional>

class QLabel;
class QSlider;
class QTimer;
class TWinIRC;

namespace qx::options {

class OptionsForm;

class RemotePage : public OptionsPage {
  Q_OBJECT
 public:
  // The client the page acts on: by default the core's, made when missing.
  using ClientSource = std::function<TWinIRC *(bool create)>;
  RemotePage(CXMLPrefs *prefs, OptionsForm *dialog, ClientSource client = {});

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

  // 0 disconnected, 1 connecting, 2 connected: what the state group shows.
  int ShownState() const { return shownState_; }
  void UpdateState();
  void StartServer();
  void StopServer();
  void ChoosePath();

  // The agent's start at logon: a desktop entry in the user's autostart folder
  // ($XDG_CONFIG_HOME/autostart), which desktop sessions run at logon.
  static QString AgentAutostartFile();

 private:
  void enableClicked(bool on);
  void timerTick();
  QSlider *slider(const char *name) const;

  OptionsForm *dialog_;
  ClientSource client_;
  QLabel *imState_ = nullptr;
  QLabel *lbState_ = nullptr;
  QSlider *tbRepeatDelayVal_ = nullptr;
  QSlider *tbClickVol_ = nullptr;
  QTimer *timer_ = nullptr;
  int shownState_ = 0;
  bool loading_ = false;
};

}  // namespace qx::options
