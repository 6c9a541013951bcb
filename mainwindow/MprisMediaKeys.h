#pragma once
// TMprisMediaKeys: the player on the session bus as an MPRIS media player
// ("org.mpris.MediaPlayer2.qx", or "org.mpris.MediaPlayer2.qx.instance<pid>" when a second copy
// runs), so that the desktop's media keys reach it while its window has no focus. The
// Player interface's methods are the media keys: PlayPause, Play, Pause, Stop, Next and
// Previous run the media-key action of the same name (the `mediaKey` hook, which honours
// "Modules.GlobalKeys.MMKeys"); Raise brings the window to the front.
//
// Without a session bus nothing is registered and the log says so once. GUI thread only.
#include <QObject>
#include <QString>

#include <functional>

class TMprisMediaKeys : public QObject {
 public:
  struct Hooks {
    std::function<void(int appCommand)> mediaKey;  // TMouseWheel::AppCommand numbers
    std::function<void()> raise;
    std::function<QString()> playbackStatus;       // "Playing", "Paused" or "Stopped"
  };
  explicit TMprisMediaKeys(Hooks hooks, QObject *parent = nullptr);
  ~TMprisMediaKeys() override;

  // Registers the object and claims the service name; false without a session bus.
  bool Register();
  QString ServiceName() const { return service_; }

  const Hooks &GetHooks() const { return hooks_; }

 private:
  Hooks hooks_;
  QString service_;
};
