/*
 * Keeps the window's one picture model and builds the callbacks a new model is given; these hold
 * `this`, so the host must outlive them.
 */
#include "playback/PlayerHost.h"

#include "playback/VideoPropsModel.h"

void TPlayerHost::SetVideoModel(std::unique_ptr<TVideoPropsModel> model) { model_ = std::move(model); }

TVideoPropsServices TPlayerHost::VideoPropsServices() {
  TVideoPropsServices s;
  s.prefs = Prefs();
  s.showOSD = [this](const QString &text) { ShowOSD(text); };
  s.translate = [this](const QString &key) { return Translate(key); };
  s.executeCommand = [this](int id) { ExecuteCommand(id); };
  return s;
}
