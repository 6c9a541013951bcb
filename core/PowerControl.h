#pragma once
// Power actions of the machine and the display: shutdown, hibernation, monitor power and the
// screen-saver inhibition. The real implementation talks to systemd-logind and the session's
// screen-saver service over D-Bus and to the X server's DPMS; tests install their own with
// setPowerControl(), so no test ever powers a machine off.
#include <QString>

class PowerControl {
 public:
  virtual ~PowerControl() = default;
  // Ends the session and powers the machine off. False when the system refused.
  virtual bool powerOff() = 0;
  // Suspends the machine to disk (not forced). False when the system refused.
  virtual bool hibernate() = 0;
  // Switches the monitors on or off. False when the display offers no power control.
  virtual bool setMonitorPower(bool on) = 0;
  // Keeps the screen saver and display blanking away while `inhibit` is true.
  virtual bool inhibitScreenSaver(bool inhibit) = 0;
  // Restarts the screen saver's idle countdown as user input would. False when nothing took it.
  virtual bool resetIdleTimer() = 0;
};

// The power control in use (logind and DPMS unless a replacement is installed).
PowerControl &powerControl();
// Installs a replacement (not owned); nullptr restores the real one.
void setPowerControl(PowerControl *replacement);

// The real implementation: org.freedesktop.login1 on the system bus for power actions,
// org.freedesktop.ScreenSaver on the session bus for inhibition, "xset dpms force" for the
// monitors under X11. Every refusal is logged.
class LogindPowerControl : public PowerControl {
 public:
  bool powerOff() override;
  bool hibernate() override;
  bool setMonitorPower(bool on) override;
  bool inhibitScreenSaver(bool inhibit) override;
  bool resetIdleTimer() override;

 private:
  bool callLogind(const QString &method);
  unsigned inhibitCookie_ = 0;
  bool inhibited_ = false;
  bool noBusLogged_ = false;
};
