/*
 * Creates the shared skin state on first use and schedules repaints of the window.
 */
#include "skin/SkinHost.h"

#include <QWidget>

TSkinWindowState &SkinWindowState() {
  static TSkinWindowState state;
  return state;
}

void ResetSkinWindowState() { SkinWindowState() = TSkinWindowState(); }

void ISkinHost::RepaintAll() {
  if (QWidget *w = Window()) w->update();
}
