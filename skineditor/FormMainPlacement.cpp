// Where the editor's windows are placed: the main window and its 13 dialogs, stored when the
// main window closes and given back when it is first shown.
#include <QSplitter>
#include <QWindow>

#include "platform/ScreenFit.h"
#include "skineditor/FormArea.h"
#include "skineditor/FormColors.h"
#include "skineditor/FormFont.h"
#include "skineditor/FormMain.h"
#include "skineditor/FormPictures.h"
#include "skineditor/FormPropGfxBtn.h"
#include "skineditor/FormPropMain.h"
#include "skineditor/FormPropMainPanel.h"
#include "skineditor/FormPropPanel.h"
#include "skineditor/FormPropSeeker.h"
#include "skineditor/FormPropSlider.h"
#include "skineditor/FormPropText.h"
#include "skineditor/FormSettings.h"
#include "skineditor/FormSkinInfo.h"

namespace qx::skineditor {

std::array<QWidget *, st_Settings::kForms> TFormMain::placedWindows() {
  return {this,           FormSettings,   FormSkinInfo,      FormArea,      FormPictures,
          FormFont,       FormPropGfxBtn, FormPropMain,      FormPropMainPanel, FormPropPanel,
          FormPropSeeker, FormPropSlider, FormPropText,      FormColors};
}

void TFormMain::StoreFormPlacement() {
  st_Settings &s = EditorSettings;
  const auto windows = placedWindows();
  for (int i = 0; i < st_Settings::kForms; ++i) {
    QWidget *w = windows[std::size_t(i)];
    if (i == 1) {
      const QList<int> vs = m_rightSplit->sizes(), hs = m_split->sizes();
      if (vs.size() == 2) s.PanelZoomHeight = vs[1];
      if (hs.size() == 2) s.PanelLeftWidth = hs[0];
    }
    // A dialog that was never shown in this session has no bounds of its own yet.
    if (!w || (i > 0 && !w->windowHandle())) continue;
    const bool maximised = w->isMaximized();
    s.FormStates[std::size_t(i)] = maximised ? 2 : w->isMinimized() ? 1 : 0;
    // The first eight store their normal bounds even when maximised; the others keep the
    // bounds stored before.
    if (maximised && i >= 8) continue;
    const QRect g = maximised && w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
    s.FormRects[std::size_t(i)] = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  }
}

void TFormMain::RestoreFormPlacement() {
  const auto windows = placedWindows();
  for (int i = 0; i < st_Settings::kForms; ++i) {
    QWidget *w = windows[std::size_t(i)];
    if (!w) continue;
    const FormRect &r = EditorSettings.FormRects[std::size_t(i)];
    if (r.right > r.left && r.bottom > r.top) w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Bounds kept on a monitor that is gone or larger than this screen: brought onto a screen.
    if (i > 0) platform::FitOntoScreen(w);
    // Maximised comes back; a minimised dialog would hide itself when shown, so that one does not.
    if (EditorSettings.FormStates[std::size_t(i)] == 2) w->setWindowState(w->windowState() | Qt::WindowMaximized);
  }
}

}  // namespace qx::skineditor
