/*
 * Builds the remote-control settings page and drives the live client from it. Most controls are
 * Binder rows that the base class loads and stores, while the two sliders are read and written by
 * hand here. The Start and Stop buttons and the enable box act on the client at once, without
 * waiting for ApplyChanges. The client is reached through client_, whose argument says whether one
 * may be created; a null result is handled everywhere. A one-second timer polls the connection,
 * and shownState_ remembers what is displayed so that only changes touch the widgets.
 */
#include "options/RemotePage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/Modules.h"
#include "core/RemoteControl.h"
#include "core/SettingsSchema.h"
#include "core/SessionLog.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace S = qx::settings;
namespace P = qx::platform;

namespace qx::options {

namespace {

// The state pictures: grey (disconnected), amber (connecting), green (connected).
QPixmap statePicture(int state) {
  static const QColor colours[] = {QColor(150, 150, 150), QColor(230, 170, 30), QColor(40, 180, 60)};
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Clamping keeps the index inside the three colours: a state of 5 would be drawn green and -1
  // grey.
  p.setBrush(colours[std::clamp(state, 0, 2)]);
  p.setPen(QColor(60, 60, 60));
  p.drawEllipse(1, 1, 14, 14);
  return pm;
}

// Returns the client held by Core, making one through the module factory only when `create` is
// true and none exists yet. The result is null without Core, without an object, or when the object
// is not a TWinIRC, so callers must test it. Core keeps ownership.
TWinIRC *coreClient(bool create) {
  if (!Core) return nullptr;
  if (!Core->WinIRC && create && Modules().makeRemoteControl) Core->WinIRC = Modules().makeRemoteControl();
  return dynamic_cast<TWinIRC *>(Core->WinIRC.get());
}

// The program's folder without a closing "/" (the core's ends with one), so names join with one.
QString exeDir() { return QDir::cleanPath(Core ? Core->GetExeDir() : QCoreApplication::applicationDirPath()); }

}  // namespace

QString RemotePage::AgentAutostartFile() {
  // The per-user configuration folder plus "autostart" is where freedesktop-style desktops look
  // for programs to start at login. ApplyChanges both writes and removes this same path.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/velvane-qx-agent.desktop");
}

RemotePage::RemotePage(CXMLPrefs *prefs, OptionsForm *dialog, ClientSource client)
    : OptionsPage(prefs, QStringLiteral("CPWinLIRC")), dialog_(dialog), client_(client ? std::move(client) : coreClient) {
  auto *layout = new QVBoxLayout(this);

  auto *gbState = new QGroupBox;
  gbState->setObjectName(QStringLiteral("gbState"));
  auto *state = new QHBoxLayout(gbState);
  imState_ = new QLabel;
  imState_->setObjectName(QStringLiteral("imState"));
  imState_->setPixmap(statePicture(0));
  lbState_ = new QLabel;
  lbState_->setObjectName(QStringLiteral("lbState"));
  auto *start = new QPushButton;
  start->setObjectName(QStringLiteral("BitBtn1"));
  auto *stop = new QPushButton;
  stop->setObjectName(QStringLiteral("BitBtn3"));
  state->addWidget(imState_);
  state->addWidget(lbState_, 1);
  state->addWidget(start);
  state->addWidget(stop);
  layout->addWidget(gbState);

  auto *pathRow = new QHBoxLayout;
  auto *lbPath = new QLabel;
  lbPath->setObjectName(QStringLiteral("lbPath"));
  pathRow->addWidget(lbPath);
  // This row gets no caption key, because the separate label lbPath stands before it and is filled
  // by TranslateTexts.
  Binder().Add({"edPath", S::Modules_WinLIRC_Server_Path.row(), Kind::Text}, pathRow);
  auto *btPath = new QPushButton(QStringLiteral("..."));
  btPath->setObjectName(QStringLiteral("btPath"));
  btPath->setFixedWidth(30);
  pathRow->addWidget(btPath);
  layout->addLayout(pathRow);

  auto *gbParams = new QGroupBox;
  gbParams->setObjectName(QStringLiteral("gbParams"));
  auto *params = new QFormLayout(gbParams);
  Binder().Add({"edWIRCsrv", S::Modules_WinLIRC_Server.row(), Kind::Text, "Config.WIRC.Server"}, params);
  // The limits 1 to 65535 are the usable TCP port numbers; 0 is left out because it names no real
  // port.
  Binder().Add({"edWIRCport", S::Modules_WinLIRC_Port.row(), Kind::Number, "Config.WIRC.Port", nullptr, {}, 1, 65535}, params);
  layout->addWidget(gbParams);

  auto *gbOptions = new QGroupBox;
  gbOptions->setObjectName(QStringLiteral("gbOptions"));
  auto *options = new QVBoxLayout(gbOptions);
  // The returned widget is kept for the signal connections at the end of the constructor. The
  // casts there are unchecked and rely on a Kind::Check row being a QCheckBox.
  QWidget *enable = Binder().Add({"cbWIRCEnable", S::Modules_WinLIRC_Enabled.row(), Kind::Check, "Config.WIRC.Enable"}, options);
  Binder().Add({"cbAutoLoad", S::Modules_WinLIRC_AutoLoad.row(), Kind::Check, "Config.WIRC.AutoLoad"}, options);
  Binder().Add({"cbAutoStop", S::Modules_WinLIRC_AutoStop.row(), Kind::Check, "Config.WIRC.AutoStop"}, options);
  QWidget *repeat = Binder().Add({"cbWIRCRepeatDelay", S::Modules_WinLIRC_RepeatDelay.row(), Kind::Check, "Config.WIRC.Delay"}, options);
  Binder().Add({"cbWIRCSound", S::Modules_WinLIRC_Sound_Enabled.row(), Kind::Check, "Config.WIRC.Sound"}, options);
  Binder().Add({"cbShowUnhandled", S::Modules_WinLIRC_ShowUnhandled.row(), Kind::Check, "Config.WIRC.ShowUnhandled"}, options);
  Binder().Add({"cbWirc_FocusApp", S::Modules_WinLIRC_Focus.row(), Kind::Check, "Config.WIRC.Focus"}, options);
  Binder().Add({"cbAgent", S::Modules_WinLIRC_Agent.row(), Kind::Check, "Config.WIRC.Agent", "Config.WIRC.Agent.Hint", {}, 1, 0, Restart},
               options);
  layout->addWidget(gbOptions);

  auto *sliders = new QHBoxLayout;
  auto *gbRepeat = new QGroupBox;
  gbRepeat->setObjectName(QStringLiteral("gbRepeatDelayValue"));
  tbRepeatDelayVal_ = new QSlider(Qt::Horizontal);
  tbRepeatDelayVal_->setObjectName(QStringLiteral("tbRepeatDelayVal"));
  // Only eight positions exist, 50 to 57. QSlider::setValue clamps to this range, so a stored 40
  // would be shown as 50.
  tbRepeatDelayVal_->setRange(50, 57);
  tbRepeatDelayVal_->setTickPosition(QSlider::TicksBelow);
  (new QVBoxLayout(gbRepeat))->addWidget(tbRepeatDelayVal_);
  auto *gbClick = new QGroupBox;
  gbClick->setObjectName(QStringLiteral("gbClickVol"));
  tbClickVol_ = new QSlider(Qt::Horizontal);
  tbClickVol_->setObjectName(QStringLiteral("tbClickVol"));
  tbClickVol_->setRange(0, 100);
  tbClickVol_->setTickInterval(10);
  tbClickVol_->setTickPosition(QSlider::TicksBelow);
  (new QVBoxLayout(gbClick))->addWidget(tbClickVol_);
  sliders->addWidget(gbRepeat);
  sliders->addWidget(gbClick);
  layout->addLayout(sliders);
  layout->addStretch();

  connect(static_cast<QCheckBox *>(enable), &QCheckBox::toggled, this, &RemotePage::enableClicked);
  connect(static_cast<QCheckBox *>(repeat), &QCheckBox::toggled, tbRepeatDelayVal_, &QWidget::setEnabled);
  connect(start, &QPushButton::clicked, this, &RemotePage::StartServer);
  connect(stop, &QPushButton::clicked, this, &RemotePage::StopServer);
  connect(btPath, &QPushButton::clicked, this, &RemotePage::ChoosePath);
  // The timer is a child of the page and ends with it. It runs from construction on, but a tick
  // does nothing while the enable box is clear.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &RemotePage::timerTick);
  timer_->start();
}

QStringList RemotePage::WrittenKeys() const {
  // The sliders are not Binder rows, so the base class does not know their keys and they are
  // appended here. A further hand-stored setting needs its key added too.
  return OptionsPage::WrittenKeys() << S::Modules_WinLIRC_RepeatDelayValue.key() << S::Modules_WinLIRC_Sound_Volume.key();
}

void RemotePage::LoadSettings() {
  loading_ = true;
  OptionsPage::LoadSettings();
  tbRepeatDelayVal_->setValue(S::Modules_WinLIRC_RepeatDelayValue.get(Prefs()));
  tbClickVol_->setValue(S::Modules_WinLIRC_Sound_Volume.get(Prefs()));
  loading_ = false;
}

void RemotePage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QGroupBox *>(QStringLiteral("gbState"))->setTitle(Translate("Config.WIRC.State"));
  lbState_->setText(Translate("Config.WIRC.Offline"));
  findChild<QLabel *>(QStringLiteral("lbPath"))->setText(Translate("Config.WIRC.LabelPath"));
  findChild<QPushButton *>(QStringLiteral("BitBtn1"))->setText(Translate("Config.WIRC.Start"));
  findChild<QPushButton *>(QStringLiteral("BitBtn3"))->setText(Translate("COnfig.WIRC.Stop"));
  findChild<QGroupBox *>(QStringLiteral("gbParams"))->setTitle(Translate("Config.WIRC.Parametrs"));
  findChild<QGroupBox *>(QStringLiteral("gbOptions"))->setTitle(Translate("Config.WIRC.Options"));
  findChild<QGroupBox *>(QStringLiteral("gbClickVol"))->setTitle(QLatin1Char(' ') + Translate("Config.WIRC.ClickLoudness") + QLatin1Char(' '));
  findChild<QGroupBox *>(QStringLiteral("gbRepeatDelayValue"))->setTitle(Translate("Config.WIRC.RepeatDelay"));
  // -1 matches none of the states 0 to 2, so the next UpdateState cannot return early. It is
  // called directly because timerTick skips the update while the enable box is clear.
  shownState_ = -1;  // the label was reset: show the state again
  UpdateState();
  timerTick();
}

// Reads the client's state and refreshes picture and label together. It asks for the client
// without creating one, so mere polling never brings a client into being; no client counts as
// disconnected.
void RemotePage::UpdateState() {
  int state = 0;
  if (TWinIRC *c = client_(false)) {
    if (c->IsConnecting()) state = 1;
    // Tested last so that connected wins if the client reports both.
    if (c->IsConnected()) state = 2;
  }
  if (state == shownState_) return;
  shownState_ = state;
  imState_->setPixmap(statePicture(state));
  // The order must match the colours in statePicture, since one number indexes both.
  static const char *const kTexts[] = {"OSD.WIRC.Disconnected", "OSD.WIRC.Connecting", "OSD.WIRC.Connected"};
  lbState_->setText(Translate(QLatin1String(kTexts[state])));
}

void RemotePage::timerTick() {
  auto *enable = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbWIRCEnable")));
  // The box as it stands on the page decides, not the stored setting, so polling follows an
  // unsaved tick.
  if (enable && enable->isChecked()) UpdateState();
}

void RemotePage::enableClicked(bool on) {
  // The client is switched immediately and is created if needed. UpdateState then follows
  // directly, since timerTick would ignore a box that has just been cleared.
  if (TWinIRC *c = client_(true)) c->SetEnabled(on);
  UpdateState();
}

// Stores the typed path, launches the server through the client and enables the client. The path
// goes to the settings before the client is asked for its program, so pressing Start keeps it even
// if the page is never applied.
void RemotePage::StartServer() {
  const QString path = qobject_cast<QLineEdit *>(Binder().Control(QStringLiteral("edPath")))->text();
  if (S::Modules_WinLIRC_Server_Path.get(Prefs()) != path) S::Modules_WinLIRC_Server_Path.set(Prefs(), path);
  if (TWinIRC *c = client_(true)) {
    // Nothing to start: said on screen, not only in the log.
    if (c->ServerProgram().isEmpty()) {
      LogMsgW(QStringLiteral(" WinIRC: no server program to start (\"%1\")").arg(path));
      // The message names the typed path, or "WinLIRC/lircd" when the field is empty.
      P::dialogs().error(this, Translate("Config.WIRC.NoServer").arg(path.isEmpty() ? QStringLiteral("WinLIRC/lircd") : path));
    } else {
      c->LaunchServer();
    }
    // Reached from both branches, so the client is enabled even when there was no program to
    // launch.
    c->SetEnabled(true);
  }
  timerTick();
  // The started program may have taken the focus.
  if (QWidget *w = window()) {
    w->raise();
    w->activateWindow();
  }
}

void RemotePage::StopServer() {
  // Without a client there is nothing to stop, so none is created. The server is stopped before
  // the client is disabled.
  if (TWinIRC *c = client_(false)) {
    c->StopServer();
    c->SetEnabled(false);
  }
  timerTick();
  // Needed besides the tick so that the display also changes when the enable box is clear.
  UpdateState();
}

void RemotePage::ChoosePath() {
  auto *edPath = qobject_cast<QLineEdit *>(Binder().Control(QStringLiteral("edPath")));
  const QFileInfo current(edPath->text());
  // Browsing starts in the folder of the current file if that exists, so "/opt/lirc/lircd" opens
  // "/opt/lirc". An empty or stale path starts in the WinLIRC folder beside the program.
  const QString dir = current.exists() ? current.absolutePath() : exeDir() + QStringLiteral("/WinLIRC");
  if (dialog_) dialog_->SetWindowTopMost(window(), false);
  const QString chosen = P::dialogs().openFile(this, QString(), dir, QStringLiteral("Programs (*);;Any File (*.*)"));
  // Cancelling returns an empty string and leaves the field alone. A choice only fills the field;
  // StartServer or ApplyChanges stores it.
  if (!chosen.isEmpty()) edPath->setText(QDir::toNativeSeparators(chosen));
}

bool RemotePage::ApplyChanges(QString *error) {
  const bool agent = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbAgent")))->isChecked();
  // This comparison must come before the base call, which stores the box: afterwards both values
  // would be equal and the autostart entry would never be touched.
  if (agent != S::Modules_WinLIRC_Agent.get(Prefs())) {
    // Failures are logged only: the switch is stored all the same.
    const QString entry = AgentAutostartFile();
    if (agent) {
      // The autostart folder may not exist yet for this user, and writing the file needs it.
      QDir().mkpath(QFileInfo(entry).absolutePath());
      const QString program = exeDir() + QStringLiteral("/REZodiz");
      // The quotes around %1 keep a program path with spaces together as one command in the Exec
      // line.
      const QByteArray text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Velvane WinLIRC Agent\n"
                                             "Exec=\"%1\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                                  .arg(program)
                                  .toUtf8();
      QString why;
      if (!P::writeFileAtomically(entry, text, &why)) LogMsgW(QStringLiteral(" Agent autostart not written: ") + why);
    } else if (QFile::exists(entry) && !QFile::remove(entry)) {
      LogMsgW(QStringLiteral(" Agent autostart not removed: ") + entry);
    }
  }
  // When the base class refuses, its error is passed on and neither slider value is stored.
  if (!OptionsPage::ApplyChanges(error)) return false;
  // Both sliders are written only when they differ from the stored value, so applying an untouched
  // page does not set these keys.
  if (S::Modules_WinLIRC_RepeatDelayValue.get(Prefs()) != tbRepeatDelayVal_->value())
    S::Modules_WinLIRC_RepeatDelayValue.set(Prefs(), tbRepeatDelayVal_->value());
  if (S::Modules_WinLIRC_Sound_Volume.get(Prefs()) != tbClickVol_->value())
    S::Modules_WinLIRC_Sound_Volume.set(Prefs(), tbClickVol_->value());
  return true;
}

}  // namespace qx::options
