/*
 * Shows the script templates found in a folder and stores the name of the chosen one. LoadSettings
 * fills the list and selects a row, a change of row makes showTemplate read that file into the
 * text box, and ApplyChanges stores the selected name. The check box goes through the binder,
 * while the script name is handled here by hand next to the calls to OptionsPage.
 */
#include "options/AviSynthPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

QString AviSynthPage::TemplateFolder() {
  // Without a Core object the program's own folder serves. The slash is added only when missing,
  // so "/opt/app" and "/opt/app/" both give "/opt/app/Plugins/AviSynth/".
  QString dir = Core ? Core->GetExeDir() : qx::platform::programDir();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir + QStringLiteral("Plugins/AviSynth/");
}

AviSynthPage::AviSynthPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPAviSynth")) {
  (void)dialog;
  auto *layout = new QVBoxLayout(this);
  Binder().Add({"cbUseAviSynth", S::Modules_AviSynth_Enabled.row(), Kind::Check, "Config.AviSynth.UseScript"}, layout);
  auto *note = new QLabel;
  note->setObjectName(QStringLiteral("lblNotPlayed"));
  note->setWordWrap(true);
  layout->addWidget(note);
  lbScript_ = new QListWidget;
  lbScript_->setObjectName(QStringLiteral("lbScript"));
  layout->addWidget(lbScript_, 1);
  mmScript_ = new QPlainTextEdit;
  mmScript_->setObjectName(QStringLiteral("mmScript"));
  mmScript_->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(mmScript_, 2);
  connect(lbScript_, &QListWidget::currentRowChanged, this, &AviSynthPage::showTemplate);
}

// The script name is not bound to a control, so its key is added to those of the base class.
QStringList AviSynthPage::WrittenKeys() const { return OptionsPage::WrittenKeys() << S::Modules_AviSynth_Script.key(); }

void AviSynthPage::showTemplate() {
  QListWidgetItem *item = lbScript_->currentItem();
  if (!item) return;
  QFile f(TemplateFolder() + item->text());
  // At most 1 MiB is read. A file that cannot be opened leaves the previous text standing.
  if (f.open(QIODevice::ReadOnly)) mmScript_->setPlainText(qx::platform::decodeText(f.read(1 << 20)));
}

void AviSynthPage::LoadSettings() {
  OptionsPage::LoadSettings();
  lbScript_->clear();
  // Only the part after the last dot counts: "a.AVS" is listed, "a.avs.bak" is not.
  for (const QString &name : qx::platform::listFolder(TemplateFolder(), true, false))
    if (QFileInfo(name).suffix().compare(QLatin1String("avs"), Qt::CaseInsensitive) == 0) lbScript_->addItem(name);
  const QString stored = S::Modules_AviSynth_Script.get(Prefs());
  const QList<QListWidgetItem *> exact = lbScript_->findItems(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A stored name that is not listed (also one differing only in letter case) selects the
  // first template, which OK then stores; an empty folder selects nothing and keeps the name.
  lbScript_->setCurrentRow(exact.isEmpty() ? (lbScript_->count() > 0 ? 0 : -1) : lbScript_->row(exact.first()));
  // setCurrentRow signals only when the row changes; this call reads the text in any case.
  showTemplate();
}

void AviSynthPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QLabel *>(QStringLiteral("lblNotPlayed"))->setText(Translate("Config.AviSynth.NotPlayed"));
}

bool AviSynthPage::ApplyChanges(QString *error) {
  // If the base class refuses, the script name is not stored either.
  if (!OptionsPage::ApplyChanges(error)) return false;
  // With no row selected the stored name stays, and an equal name is not written again.
  if (QListWidgetItem *item = lbScript_->currentItem())
    if (item->text() != S::Modules_AviSynth_Script.get(Prefs())) S::Modules_AviSynth_Script.set(Prefs(), item->text());
  return true;
}

}  // namespace qx::options
