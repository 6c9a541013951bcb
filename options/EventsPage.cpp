/*
 * Edits what the player does at start, when a file opens, when playback ends and when the window
 * is minimized. Most controls are registered with the binder, each tied to a settings row, and are
 * left to the base class; the display list is filled, loaded and applied by hand because its rows
 * depend on the connected screens. Signal handlers keep dependent controls consistent, and loading
 * sets the same states again where a signal may not have fired. Applying stores the bound values,
 * then the display, and last tells the main window to take over the settings.
 */
#include "options/EventsPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

EventsPage::EventsPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPEvents")) {
  (void)dialog;
  auto *layout = new QVBoxLayout(this);

  auto *gbOnStart = new QGroupBox;
  gbOnStart->setObjectName(QStringLiteral("gbOnStart"));
  auto *start = new QFormLayout(gbOnStart);
  Binder().Add({"cbDefaultSz", S::OnStart_Resize.row(), Kind::Choice, "Config.OnStart.Resize", nullptr,
                {"Config.OnStart.Resize.1", "Config.OnStart.Resize.2", "Config.OnStart.Resize.3"}},
               start);
  Binder().Add({"cbStartCenter", S::OnStart_Center.row(), Kind::Check, "Config.OnLoad.Center"}, start);
  // Built by hand rather than bound, since its rows are known only at run time. Row 0 is the
  // automatic choice and row n is the n-th connected screen, so the row index is the value stored.
  cbDefaultDisp_ = new QComboBox;
  cbDefaultDisp_->setObjectName(QStringLiteral("cbDefaultDisp"));
  auto *lblDefaultDisp = new QLabel;
  lblDefaultDisp->setObjectName(QStringLiteral("lblDefaultDisp"));
  start->addRow(lblDefaultDisp, cbDefaultDisp_);
  Binder().Add({"cbAlwaysPrMon", S::OnStart_AlwaysPrMonitor.row(), Kind::Check, "Config.Events.AlwaysPrMon"}, start);
  layout->addWidget(gbOnStart);

  auto *gbOnOpen = new QGroupBox;
  gbOnOpen->setObjectName(QStringLiteral("gbOnOpen"));
  auto *open = new QVBoxLayout(gbOnOpen);
  Binder().Add({"cbEvOpenFullScreen", S::OnOpen_FullScreen.row(), Kind::Check, "Config.OnLoad.FullScreen"}, open);
  Binder().Add({"cbEvOpenHidePanels", S::OnOpen_HidePanels.row(), Kind::Check, "Config.OnLoad.HidePanel", "Config.OnLoad.HidePanel.Hint"}, open);
  Binder().Add({"cbSeekLast", S::OnOpen_SeekLastPos.row(), Kind::Check, "Config.OnLoad.SeekLastPos", "Config.OnLoad.SeekLastPos.Hint"}, open);
  Binder().Add({"cbApplySettings", S::OnOpen_ApplySettings.row(), Kind::Check, "Config.OnLoad.ApplySettings", "Config.OnLoad.ApplySettings.Hint"}, open);
  QWidget *autoSeek = Binder().Add({"cbOnAutoSeek", S::OnOpen_AutoSeek.row(), Kind::Check, "Config.OnLoad.OnAutoSeek"}, open);
  // An explicitly hidden child stays hidden when Qt shows its parent, so the box never appears
  // with the page, yet it remains registered with the binder.
  autoSeek->hide();
  layout->addWidget(gbOnOpen);

  auto *gbLoad = new QGroupBox;
  gbLoad->setObjectName(QStringLiteral("GBLoad"));
  auto *load = new QFormLayout(gbLoad);
  Binder().Add({"cbEvOpenResize", S::OnOpen_Resize.row(), Kind::Check, "Config.OnLoad.Resize", "Config.OnLoad.Resize.Hint"}, load);
  Binder().Add({"cbResizeMaxInDesktop", S::OnOpen_ResizeMaxInDesktop.row(), Kind::Check, "Config.OnStart.ResizeMaxInDesktop",
                "Config.OnStart.ResizeMaxInDesktop.Hint"},
               load);
  Binder().Add({"edMaxWidthResize", S::OnOpen_MaxWidthResize.row(), Kind::Whole, "Config.OnStart.MaxWidthResize",
                "Config.OnStart.MaxWidthResize.Hint", {}, 0, 100000, NoFlag, {}, 50},
               load);
  Binder().Add({"edMaxHeightResize", S::OnOpen_MaxHeightResize.row(), Kind::Whole, "Config.OnStart.MaxHeightResize",
                "Config.OnStart.MaxHeightResize.Hint", {}, 0, 100000, NoFlag, {}, 50},
               load);
  Binder().Add({"cbMoveWindow", S::OnOpen_Center.row(), Kind::Choice, "Config.OnLoad.PosPlayer", nullptr,
                {"Config.OnLoad.MoveWindow.0", "Config.OnLoad.MoveWindow.1", "Config.OnLoad.MoveWindow.2",
                 "Config.OnLoad.MoveWindow.3", "Config.OnLoad.MoveWindow.4", "Config.OnLoad.MoveWindow.5"}},
               load);
  layout->addWidget(gbLoad);

  // No caption key is given because TranslateTexts writes this caption itself, with the history
  // limit filled in.
  Binder().Add({"cbMediaHistory", S::MediaHistory_Enabled.row(), Kind::Check, nullptr, "Config.Events.EnableMH.Hint"}, layout);
  Binder().Add({"cbOnDoneRewind", S::OnDone_Rewind.row(), Kind::Check, "Config.OnDone.Rewind", "Config.OnDone.Rewind.Hint"}, layout);
  Binder().Add({"cbOnMinimizePause", S::OnMinimize_Pause.row(), Kind::Check, "Config.OnMinimize.Pause", "Config.OnMinimize.Pause.Hint"}, layout);
  QWidget *restore = Binder().Add({"cbRestorePlayback", S::OnMinimize_RestorePlayback.row(), Kind::Check, "Config.OnMinimize.RestorePlayback"}, layout);
  restore->setContentsMargins(14, 0, 0, 0);
  Binder().Add({"cbMonSaver", S::MonitorSaver_Enabled.row(), Kind::Check, "Config.Events.MonSaver", "Events.UseMonSaver.Hint"}, layout);
  layout->addStretch();

  // Rules between the boxes; they also run while loading.
  connect(check("cbAlwaysPrMon"), &QCheckBox::toggled, this, [this](bool on) { cbDefaultDisp_->setEnabled(!on); });
  // Each of the two boxes clears the other when it is switched on. Clearing emits toggled(false),
  // which both handlers ignore, so they cannot call each other endlessly, and both boxes may be
  // off.
  connect(check("cbEvOpenFullScreen"), &QCheckBox::toggled, this, [this](bool on) {
    if (on) check("cbEvOpenResize")->setChecked(false);
  });
  connect(check("cbEvOpenResize"), &QCheckBox::toggled, this, [this](bool on) {
    if (on) check("cbEvOpenFullScreen")->setChecked(false);
  });
  connect(check("cbOnMinimizePause"), &QCheckBox::toggled, restore, &QWidget::setEnabled);
}

// The cast is not checked at run time, so the name must be one registered above as Kind::Check.
// The const_cast is there because Binder() is reached through a non-const page.
QCheckBox *EventsPage::check(const char *name) const {
  return static_cast<QCheckBox *>(const_cast<EventsPage *>(this)->Binder().Control(QString::fromLatin1(name)));
}

// The display is the one setting here that the binder does not know, so its key is added by hand.
QStringList EventsPage::WrittenKeys() const {
  return OptionsPage::WrittenKeys() << S::OnStart_Monitor.key();
}

// Rebuilds the list from the screens connected now and selects the stored one. It reads the store
// directly, so a selection not yet applied is lost.
void EventsPage::fillDisplays() {
  cbDefaultDisp_->clear();
  cbDefaultDisp_->addItem(Translate("Forms.Events.AutoDetect"));
  const QList<QScreen *> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i) {
    QScreen *s = screens[i];
    const bool primary = s == QGuiApplication::primaryScreen();
    // A primary screen gives "#1: NAME - [Primary] - MAKER MODEL", another one "#2: NAME - MAKER
    // MODEL". The three texts go into a single arg call, which replaces them in one pass, so a
    // percent sign in a screen name is not taken for a placeholder.
    cbDefaultDisp_->addItem(QStringLiteral("#%1: %2%3- %4")
                                .arg(i + 1)
                                .arg(s->name().left(32),
                                     primary ? QStringLiteral(" - [") + Translate("Primary") + QStringLiteral("] ") : QStringLiteral(" "),
                                     (s->manufacturer() + QLatin1Char(' ') + s->model()).trimmed().left(128)));
  }
  const int stored = S::OnStart_Monitor.get(Prefs());
  // With two screens the list has three rows: a stored 2 selects the second screen, while a stored
  // 3 or a negative number falls back to row 0.
  cbDefaultDisp_->setCurrentIndex(stored >= 0 && stored < cbDefaultDisp_->count() ? stored : 0);
}

void EventsPage::LoadSettings() {
  fillDisplays();
  OptionsPage::LoadSettings();
  // With both stored, the resize wins (the boxes exclude each other in load order).
  if (S::OnOpen_FullScreen.get(Prefs()) && S::OnOpen_Resize.get(Prefs())) check("cbEvOpenFullScreen")->setChecked(false);
  cbDefaultDisp_->setEnabled(!check("cbAlwaysPrMon")->isChecked());
  // toggled fires only on a change. If the pause box starts unchecked and is loaded as unchecked,
  // no signal comes, and the dependent box would stay enabled without this line.
  Binder().Control(QStringLiteral("cbRestorePlayback"))->setEnabled(check("cbOnMinimizePause")->isChecked());
}

void EventsPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QGroupBox *>(QStringLiteral("gbOnStart"))->setTitle(Translate("Config.OnStart"));
  findChild<QGroupBox *>(QStringLiteral("gbOnOpen"))->setTitle(Translate("Config.OnLoad"));
  findChild<QGroupBox *>(QStringLiteral("GBLoad"))->setTitle(Translate("Config.OnLoad.Load"));
  findChild<QLabel *>(QStringLiteral("lblDefaultDisp"))->setText(Translate("Config.OnStart.AlwaysPrMonitor"));
  cbDefaultDisp_->setToolTip(Translate("Config.OnStart.AlwaysPrMonitor.Hint"));
  QString caption = Translate("Config.Events.EnableMH");
  const QString max = QString::number(S::MediaHistory_Max.get(Prefs()));
  // A translation may mark the place of the number with either %d or %1; both are replaced.
  caption.replace(QStringLiteral("%d"), max).replace(QStringLiteral("%1"), max);
  check("cbMediaHistory")->setText(caption);
  // Only the text of row 0 changes, so the selection survives a language switch. The list is empty
  // until the first load, hence the check.
  if (cbDefaultDisp_->count() > 0) cbDefaultDisp_->setItemText(0, Translate("Forms.Events.AutoDetect"));
}

bool EventsPage::ApplyChanges(QString *error) {
  if (!OptionsPage::ApplyChanges(error)) return false;
  // No selection counts as the automatic row.
  const int monitor = cbDefaultDisp_->currentIndex() < 0 ? 0 : cbDefaultDisp_->currentIndex();
  // Example: with two screens and 3 stored, row 0 is showing, and applying leaves the 3 for when
  // that screen returns. With 1 stored and row 0 picked, 0 is written.
  const int stored = S::OnStart_Monitor.get(Prefs());
  // A stored display that is not connected now shows the automatic item and is kept.
  if (monitor != stored && !(monitor == 0 && (stored < 0 || stored >= cbDefaultDisp_->count())))
    S::OnStart_Monitor.set(Prefs(), monitor);
  // Comes last so that the main window is called when the new values are already in the store.
  // Without a main window the values are just stored.
  if (frMain) frMain->ApplySettings();
  return true;
}

}  // namespace qx::options
