#include "skineditor/DialogBalloon.h"

#include <QToolTip>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/PlatformLog.h"

namespace qx::skineditor {

void showBalloon(QWidget *at, const QString &title, const QString &text) {
  if (!at) return;
  at->setFocus();
  // Unattended (the dialogs answered and logged), the balloon is logged too.
  if (!platform::dialogs().interactive()) platform::platformLog(QStringLiteral("Balloon: %1: %2").arg(title, text));
  const QString tip = QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped());
  QToolTip::showText(at->mapToGlobal(QPoint(at->width() / 2, at->height())), tip, at, QRect(), 2000);
}

}  // namespace qx::skineditor
