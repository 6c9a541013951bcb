#include "skineditor/DialogBalloon.h"

#include <QToolTip>
#include <QWidget>

namespace qx::skineditor {

void showBalloon(QWidget *at, const QString &title, const QString &text) {
  if (!at) return;
  at->setFocus();
  const QString tip = QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped());
  QToolTip::showText(at->mapToGlobal(QPoint(at->width() / 2, at->height())), tip, at, QRect(), 2000);
}

}  // namespace qx::skineditor
