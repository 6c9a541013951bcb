// The main form's hints: the built-in buttons name their command and its key chord, the volume
// bar says what it does, "FrontEnd.ShowHints" switches the window's hints off and
// "FrontEnd.Hints.Time" (seconds) hides a hint that stays. The application's rich hints
// (TVsHint) draw them; this filter runs before it and only sets the texts.
#include "mainwindow/MainForm.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "skin/BuiltinBars.h"
#include "skin/HoverButton.h"
#include "skin/RichHint.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace S = qx::settings;

namespace {

class TMainHintFilter : public QObject {
 public:
  TMainHintFilter(TfrMain &form, QWidget *volumeBar, TVsHint *hints)
      : QObject(&form), form_(form), volumeBar_(volumeBar), hints_(hints) {
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
      if (hints_ && hints_->Window()) hints_->Window()->hide();
    });
    // Installed after the rich hints, so it sees each hint request first.
    qApp->installEventFilter(this);
  }
  ~TMainHintFilter() override {
    if (qApp) qApp->removeEventFilter(this);
  }

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::ToolTip) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != &form_ || !Core || !Core->Prefs) return false;
    if (!S::FrontEnd_ShowHints.get(Core->Prefs)) return true;
    if (auto *b = qobject_cast<THoverButton *>(w)) {
      if (b->CommandId > 0) b->setToolTip(ButtonHint(b->CommandId));
    } else if (w == volumeBar_) {
      w->setToolTip(Translate("FrontEnd.Volume.Hint"));
    }
    const int seconds = S::FrontEnd_Hints_Time.get(Core->Prefs);
    if (seconds > 0) hideTimer_.start(seconds * 1000);
    return false;
  }

  // The command's name, then its key chord in brackets when it has one.
  static QString ButtonHint(int command) {
    const TCommandCenter *center = CoreCommandCenter();
    if (!center) return QString();
    const QString name = center->CommandName(command);
    const QString chord = center->KeyOf(command);
    return chord.isEmpty() ? name : name + QStringLiteral(" (") + chord + QLatin1Char(')');
  }

 private:
  TfrMain &form_;
  QPointer<QWidget> volumeBar_;
  QPointer<TVsHint> hints_;
  QTimer hideTimer_;
};

}  // namespace

void TfrMain::createHints(TVsHint *hints) { new TMainHintFilter(*this, volumeBar_, hints); }
