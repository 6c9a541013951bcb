// The main window's filter graph window: the renderer library's decode chain of the loaded
// file, shown modally for one showing.
#include "core/SessionLog.h"
#include "mainwindow/FrmFilters.h"
#include "mainwindow/MainForm.h"
#include "playback/FilterGraph.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

void TfrMain::ShowFilterGraph() {
  if (auto *open = findChild<TfrFilters *>(QStringLiteral("frFilters"), Qt::FindDirectChildrenOnly)) {
    open->raise();
    open->activateWindow();
    return;
  }
  TPlayer *player = PlayerObject();
  if (!player || !player->Video()) return;
  const std::vector<TGraphFilterInfo> stages = ReadFilterGraph(player->Video()->GetGraph());
  LogMsgW(QStringLiteral(" ShowFilterGraph: %1 filters").arg(stages.size()));
  QPointer<TfrFilters> window = new TfrFilters(this, [this](const QString &name, int index) {
    TPlayer *p = PlayerObject();
    if (p && p->Video()) p->Video()->ShowFilterProperty(name, Handle(), index);
  });
  const QScreen *onScreen = screen();
  window->ShowGraph(stages, onScreen ? onScreen->availableGeometry() : QRect(0, 0, 1024, 768));
  // Shown from the event loop, after the key or click that asked for it has ended.
  QTimer::singleShot(0, this, [this, window] {
    if (!window) return;
    window->exec();
    delete window.data();
    FocusWindow();
  });
}
