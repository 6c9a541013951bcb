#pragma once
// The main window's desktop parts: the once-a-second play-history counting with its writes into
// "History.ini", the media history "MH.txt", and the tray icon with the minimise state. Owned by TfrMain (its desktop_ member) and
// reached only through it; GUI thread, except the media history's first load and the writes
// into "History.ini", which run on workers that the destructor waits for.
#include "core/MediaHistory.h"
#include "core/PlayHistoryWriter.h"
#include "mainwindow/CpuFigure.h"
#include "mainwindow/MonitorSaver.h"
#include "mainwindow/MprisService.h"
#include "mainwindow/TaskbarState.h"
#include "mainwindow/PlayHistoryRecorder.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

class QSystemTrayIcon;
class QWidget;
class TRamCopy;
class TScheduler;
class TfrScheduler;

struct TMainDesktop {
  explicit TMainDesktop(const QString &dataDir);
  ~TMainDesktop();
  // Points the play history and the media history at the files of `dataDir` (the data folder
  // moved while the player runs: the portable switch). GUI thread, after the first load.
  void FollowDataDir(const QString &dataDir);

  QString dataDir;      // the folder of the history files
  TPlayHistoryRecorder recorder;
  TPlayHistoryWriter historyWriter;  // writes the recorder's plays on its own worker
  QTimer timer1000;  // play-history counting
  TMediaHistory media;
  QFuture<void> mediaFirstLoad;

  // Tray icon, minimise and restore.
  QSystemTrayIcon *tray = nullptr;  // child of the form; made at the first AddTrayIcon
  QTimer trayClick;                 // a single click acts when no double click follows
  int trayMode = 0;
  bool userMinimized = false;
  bool wasPlaying = false;  // playback ran when the window was minimised
  QList<QPointer<QWidget>> hiddenToolWindows;

  // Taskbar state (published over MPRIS), the screen saver while playing, CPU and battery.
  TMprisService mpris;
  TTaskbarState taskbar;
  // The screen saver held off while playing and the monitor saver; made by createMonitorSaver.
  std::unique_ptr<TMonitorSaverHost> monitorHost;
  std::unique_ptr<TMonitorSaver> monitorSaver;
  QTimer tmrCPU;              // 1 s while "Core.CpuUsage" is on
  TCpuFigure cpu;
  QTimer tmrBattery;          // 10 s

  QTimer timerDeleteFile;  // the missing-file check, every ten minutes
  bool missingCheckQueued = false;  // a check asked for while the playlist was busy waits
  std::unique_ptr<TRamCopy> ramCopy;  // the copy of the playing file into the RAM disk

  // The shutdown countdown while it is open.
  QPointer<QWidget> shutdown;

  // The scheduled actions and the scheduler window (made on first use, kept for the run).
  std::unique_ptr<TScheduler> scheduler;
  QPointer<TfrScheduler> schedulerWindow;
};
