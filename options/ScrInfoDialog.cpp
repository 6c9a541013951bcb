/*
 * Builds the dialog's widgets in code and carries the template text between its stored form and
 * the memo. The constructor reads both settings and fills the memo through TemplateFromStored;
 * Save turns the memo back with TemplateForStore and leaves it in result_ for the caller to fetch
 * after closing. Escape is caught both in the dialog's key handler and in an event filter on the
 * memo and the tag button, and both paths end in Save.
 */
#include "options/ScrInfoDialog.h"

#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/InfoTags.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace S = qx::settings;

namespace qx::options {

ScrInfoDialog::ScrInfoDialog(CXMLPrefs *prefs, QWidget *parent) : QDialog(parent), prefs_(prefs) {
  setObjectName(QStringLiteral("frmScrInfos"));
  setWindowTitle(Translate("Config.Video.Screenshots.Timestamp"));
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPixelSize(11);
  setFont(f);
  auto *layout = new QGridLayout(this);
  auto *label1 = new QLabel(Translate("Config.Video.Screenshots.Timestamp.Label1"));
  label1->setObjectName(QStringLiteral("Label1"));
  auto *label2 = new QLabel(Translate("Config.Video.Screenshots.Timestamp.Label2"));
  label2->setObjectName(QStringLiteral("Label2"));
  layout->addWidget(label1, 0, 0, 1, 2);
  layout->addWidget(label2, 1, 0, 1, 2);
  memo_ = new QPlainTextEdit;
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The filter sees a key press before the memo does, so Escape saves while the user is typing.
  memo_->installEventFilter(this);
  layout->addWidget(memo_, 2, 0, 2, 1);
  auto *btnTags = new QPushButton(QStringLiteral(">"));
  btnTags->setObjectName(QStringLiteral("btnTags"));
  QFont bold = btnTags->font();
  bold.setBold(true);
  btnTags->setFont(bold);
  btnTags->setFixedSize(24, 24);
  btnTags->setToolTip(Translate("Config.Info.btnFill"));
  btnTags->installEventFilter(this);
  auto *btnDef = new QPushButton(QStringLiteral("D"));
  btnDef->setObjectName(QStringLiteral("btnDef"));
  btnDef->setFixedSize(24, 24);
  btnDef->setToolTip(Translate("Config.Info.btnDefault"));
  layout->addWidget(btnTags, 2, 1, Qt::AlignTop);
  layout->addWidget(btnDef, 3, 1, Qt::AlignTop);
  enabled_ = new QCheckBox(Translate("Config.Video.Screenshots.Timestamp.Enabled"));
  enabled_->setObjectName(QStringLiteral("cbScrInfoEn"));
  enabled_->setChecked(S::App_ScreenShotTimestamp.get(prefs_));
  layout->addWidget(enabled_, 4, 0, 1, 2);
  auto *btnSave = new QPushButton(Translate("Config.Subs.ChoiceDirs.btnSave"));
  btnSave->setObjectName(QStringLiteral("btnSave"));
  auto *btnCancel = new QPushButton(Translate("CustomCF.Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons, 5, 0, 1, 2);
  setFixedSize(420, 260);

  // The raw text is kept apart from the converted one in the memo, so leaving without a save
  // returns exactly what was read.
  stored_ = S::App_ScreenShotTimestampInfo.get(prefs_);
  memo_->setPlainText(TemplateFromStored(stored_, Qt::CaseInsensitive));
  menu_ = MakeInfoTagMenu(this, [this](const QString &tag) { memo_->insertPlainText(tag); });
  // Reacts to the press, not the full click, and popup() returns at once instead of waiting for a
  // choice.
  connect(btnTags, &QPushButton::pressed, this, [this] { menu_->popup(QCursor::pos()); });
  connect(btnDef, &QPushButton::clicked, this, &ScrInfoDialog::PutDefault);
  connect(btnSave, &QPushButton::clicked, this, &ScrInfoDialog::Save);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the whole memo but stores nothing; Cancel still drops it.
void ScrInfoDialog::PutDefault() { memo_->setPlainText(QStringLiteral("{TITLE}{FORMAT} \nPosition: {POSITION} / {DURATION}")); }

void ScrInfoDialog::Save() {
  // Text and flag must be set before accept(), which ends a modal run, after which the caller
  // reads ResultText().
  result_ = TemplateForStore(memo_->toPlainText());
  saved_ = true;
  if (S::App_ScreenShotTimestamp.get(prefs_) != enabled_->isChecked()) S::App_ScreenShotTimestamp.set(prefs_, enabled_->isChecked());
  accept();
}

void ScrInfoDialog::keyPressEvent(QKeyEvent *event) {
  // QDialog's own answer to Escape is reject(), which would lose the edit, so the key must not
  // reach the base class.
  if (event->key() == Qt::Key_Escape) {
    Save();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ScrInfoDialog::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    Save();
    // Consumes the event, so it does not travel on to keyPressEvent and save a second time.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qx::options
