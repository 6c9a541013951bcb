#pragma once
// The check message of the editor's dialogs: a balloon at the control, titled, that hides
// after two seconds; the control takes the focus. GUI thread only.
#include <QString>

class QWidget;

namespace qx::skineditor {

void showBalloon(QWidget *at, const QString &title, const QString &text);

}  // namespace qx::skineditor
