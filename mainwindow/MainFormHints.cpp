// The main form's hints: the built-in buttons name their command and its key chord, the volume
// bar says what it does, "FrontEnd.ShowHints" switches the window's hints off and
// "FrontEnd.Hints.Time" (seconds) hides a hint that stays and "FrontEnd.Hints.Pause"
// (milliseconds) is how long the mouse rests before a hint shows. The application's rich hints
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
#include <QProxyStyle>
#include <QTimer>

#include <algorithm>

namespace S = qx::settings;

namespace {

// The application's style with the hint pause of the settings: the toolkit asks the style how
// long the mouse must rest before it sends the hint request. Everything else is the style's own.
class THintPauseStyle : public QProxyStyle {
 public:
  explicit THintPauseStyle(const QString &base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *data) const override {
    if (hint == SH_ToolTip_WakeUpDelay && Core && Core->Prefs)
      return std::max(0, S::FrontEnd_Hints_Pause.get(Core->Prefs));
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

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

void TfrMain::createHints(TVsHint *hints) {
  new TMainHintFilter(*this, volumeBar_, hints);
  if (!dynamic_cast<THintPauseStyle *>(QApplication::style()))
    QApplication::setStyle(new THintPauseStyle(QApplication::style()->name()));
}
