/*
 * Lets the user set the disc start folder, three preferred languages and the action for an opened
 * disc, and moves those values between the widgets and the settings store. The constructor names
 * the widgets, and the other methods look up by name those not kept as members. Loading fills the
 * widgets and ends in the path rules, which also run when the folder choice or the path text
 * changes. Applying lets the base class go first, then writes back only values that differ.
 * Subtitle folders are edited in a modal dialog outside this load and apply cycle.
 */
#include "options/DvdPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/Modules.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "options/ListDialog.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

// The default language source. Without a core or a renderer helper it yields an empty list, and
// the language boxes then offer nothing but the stored value.
QStringList rendererLanguages() {
  if (Core && Core->GetDShowHelper()) return Core->GetDShowHelper()->LanguageNames();
  return {};
}

// The index ties each setting to its combo box and label in the constructor, so the three arrays
// must keep the same order. There is no range check: i must be 0 to 2.
const S::Setting<QString> &langKey(int i) {
  static const S::Setting<QString> keys[] = {S::DVD_Langs_Menu, S::DVD_Langs_Audio, S::DVD_Langs_Subs};
  return keys[i];
}

}  // namespace

DvdPage::DvdPage(CXMLPrefs *prefs, OptionsForm *dialog, LanguageList languages)
    : OptionsPage(prefs, QStringLiteral("CPDvd")), languages_(languages ? std::move(languages) : LanguageList(rendererLanguages)) {
  (void)dialog;
  auto *layout = new QVBoxLayout(this);
  auto *gbDvd = new QGroupBox;
  gbDvd->setObjectName(QStringLiteral("gbDvd"));
  auto *dvd = new QVBoxLayout(gbDvd);
  rbLastUsed_ = new QRadioButton;
  rbLastUsed_->setObjectName(QStringLiteral("rbLastUsed"));
  rbUserDefined_ = new QRadioButton;
  rbUserDefined_->setObjectName(QStringLiteral("rbUserDefined"));
  auto *pathRow = new QHBoxLayout;
  edtPath_ = new QLineEdit;
  edtPath_->setObjectName(QStringLiteral("edtPath"));
  auto *btnBrowse = new QPushButton(QStringLiteral("..."));
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  pathRow->addWidget(edtPath_, 1);
  pathRow->addWidget(btnBrowse);
  dvd->addWidget(rbLastUsed_);
  dvd->addWidget(rbUserDefined_);
  dvd->addLayout(pathRow);
  layout->addWidget(gbDvd);

  auto *gbLang = new QGroupBox;
  gbLang->setObjectName(QStringLiteral("gbDvdDefaultLang"));
  auto *lang = new QFormLayout(gbLang);
  const char *boxes[] = {"cbMenus", "cbAudios", "cbSubsos"};
  const char *labels[] = {"lblMenu", "lblAudio", "lblSubs"};
  for (int i = 0; i < 3; ++i) {
    langs_[i] = new QComboBox;
    langs_[i]->setObjectName(QString::fromLatin1(boxes[i]));
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(labels[i]));
    lang->addRow(l, langs_[i]);
  }
  layout->addWidget(gbLang);

  auto *rg = new QGroupBox;
  rg->setObjectName(QStringLiteral("rgEventsDvd"));
  auto *rgl = new QVBoxLayout(rg);
  // The button ids 0 to 2 are the stored values themselves, so loading and applying need no
  // mapping. Reordering the buttons would change what a saved number means.
  rgEventsDvd_ = new QButtonGroup(rg);
  for (int i = 0; i < 3; ++i) {
    auto *b = new QRadioButton;
    b->setObjectName(QStringLiteral("rgEventsDvd%1").arg(i));
    rgEventsDvd_->addButton(b, i);
    rgl->addWidget(b);
  }
  layout->addWidget(rg);

  auto *btnSubsDirs = new QPushButton;
  btnSubsDirs->setObjectName(QStringLiteral("btnSubsDirs"));
  btnSubsDirs->setAutoDefault(false);
  layout->addWidget(btnSubsDirs, 0, Qt::AlignLeft);
  layout->addStretch();

  // One radio button is enough to watch: both share a parent, so Qt makes them exclusive, and
  // switching between them toggles this one too.
  connect(rbLastUsed_, &QRadioButton::toggled, this, &DvdPage::pathRules);
  connect(edtPath_, &QLineEdit::textChanged, this, &DvdPage::pathRules);
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    const QString folder = Core && Core->SysHelper ? Core->SysHelper->SelectFolder(edtPath_->text())
                                                   : qx::platform::dialogs().chooseFolder(this, QString(), edtPath_->text());
    // An empty result leaves the path as it was. A chosen folder goes through setText, whose
    // change signal runs the path rules and recolours the field.
    if (!folder.isEmpty()) edtPath_->setText(folder);
  });
  connect(btnSubsDirs, &QPushButton::clicked, this, &DvdPage::OpenSubtitleFolders);
}

QStringList DvdPage::WrittenKeys() const {
  return OptionsPage::WrittenKeys() << S::DVD_Dir_LastUsed.key() << S::DVD_Dir_src.key() << S::DVD_Langs_Menu.key()
                                    << S::DVD_Langs_Audio.key() << S::DVD_Langs_Subs.key() << S::OnOpen_DoDVD.key();
}

void DvdPage::pathRules() {
  const bool own = rbUserDefined_->isChecked();
  edtPath_->setEnabled(own);
  findChild<QPushButton *>(QStringLiteral("btnBrowse"))->setEnabled(own);
  // Green for a folder that exists, pink for one that does not; a field that is not in use
  // (disabled) or still empty is judged by nobody and keeps the plain look.
  const bool ok = !edtPath_->text().isEmpty() && QFileInfo(edtPath_->text()).isDir();
  if (!own || edtPath_->text().isEmpty()) edtPath_->setStyleSheet(QString());
  else
    edtPath_->setStyleSheet(ok ? QStringLiteral("QLineEdit { background: #c8f0c8; }") : QStringLiteral("QLineEdit { background: #f0c8c8; }"));
}

void DvdPage::LoadSettings() {
  OptionsPage::LoadSettings();
  CXMLPrefs *p = Prefs();
  (S::DVD_Dir_LastUsed.get(p) ? rbLastUsed_ : rbUserDefined_)->setChecked(true);
  edtPath_->setText(S::DVD_Dir_src.get(p));
  // Asked again on each load, so the boxes follow what the source offers at that moment.
  const QStringList names = languages_ ? languages_() : QStringList();
  for (int i = 0; i < 3; ++i) {
    langs_[i]->clear();
    langs_[i]->addItems(names);
    const QString stored = langKey(i).get(p);
    int row = -1;
    for (int k = 0; k < names.size(); ++k)
      if (names[k].compare(stored, Qt::CaseInsensitive) == 0) row = k;
    // Case is ignored in the match: with English and German offered, a stored "german" selects row
    // 1. A stored name that is not offered is appended, here as row 2, and selected. With nothing
    // stored, row stays -1 and the box shows no selection.
    if (row < 0 && !stored.isEmpty()) {
      langs_[i]->addItem(stored);
      row = langs_[i]->count() - 1;
    }
    langs_[i]->setCurrentIndex(row);
  }
  const int doDvd = S::OnOpen_DoDVD.get(p);
  // A stored number without a button, such as 7, checks nothing here.
  if (QAbstractButton *b = rgEventsDvd_->button(doDvd)) b->setChecked(true);
  // Needed although the signals call it too: on a first load with the user-defined choice and an
  // empty path, neither the watched radio button nor the text changes, so no signal fires.
  pathRules();
}

void DvdPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  auto group = [this](const char *name, const char *key) {
    // The lookup result is used unchecked, so the names passed in must match the object names set
    // in the constructor.
    findChild<QGroupBox *>(QString::fromLatin1(name))->setTitle(QLatin1Char(' ') + Translate(key) + QLatin1Char(' '));
  };
  group("gbDvd", "Config.DVD.Path");
  group("gbDvdDefaultLang", "Config.DVD.DefLang");
  group("rgEventsDvd", "Config.Events.DvdRootMenu");
  rbLastUsed_->setText(Translate("Config.DVD.Path.LastUsed"));
  rbUserDefined_->setText(Translate("Config.DVD.Path.Defined"));
  findChild<QLabel *>(QStringLiteral("lblMenu"))->setText(Translate("Config.DVD.DefLang.Menu"));
  findChild<QLabel *>(QStringLiteral("lblAudio"))->setText(Translate("Config.DVD.DefLang.Audio"));
  findChild<QLabel *>(QStringLiteral("lblSubs"))->setText(Translate("Config.DVD.DefLang.Subs"));
  const char *items[] = {"Config.Events.DvdRootMenu.0", "Config.Events.DvdRootMenu.1", "Config.Events.DvdRootMenu.2"};
  for (int i = 0; i < 3; ++i) rgEventsDvd_->button(i)->setText(Translate(items[i]));
  findChild<QPushButton *>(QStringLiteral("btnSubsDirs"))->setText(Translate("Config.DVD.SubsDirs"));
}

bool DvdPage::ApplyChanges(QString *error) {
  // If the base class fails, none of this page's own values are written.
  if (!OptionsPage::ApplyChanges(error)) return false;
  CXMLPrefs *p = Prefs();
  if (S::DVD_Dir_LastUsed.get(p) != rbLastUsed_->isChecked()) S::DVD_Dir_LastUsed.set(p, rbLastUsed_->isChecked());
  if (S::DVD_Dir_src.get(p) != edtPath_->text()) S::DVD_Dir_src.set(p, edtPath_->text());
  for (int i = 0; i < 3; ++i) {
    // A box without a selection stands for the stored value, so nothing is written for it. The
    // comparison below is case-sensitive: a stored "german" shown as "German" is rewritten in the
    // list's spelling.
    const QString chosen = langs_[i]->currentIndex() >= 0 ? langs_[i]->currentText() : langKey(i).get(p);
    if (langKey(i).get(p) != chosen) langKey(i).set(p, chosen);
  }
  const int doDvd = rgEventsDvd_->checkedId();
  // checkedId is -1 while no button is checked, and the stored number is then kept.
  if (doDvd >= 0 && doDvd != S::OnOpen_DoDVD.get(p)) S::OnOpen_DoDVD.set(p, doDvd);
  return true;
}

void DvdPage::OpenSubtitleFolders() {
  ListDialog dialog(Prefs(), kSubtitleFolders, window());
  dialog.exec();
}

}  // namespace qx::options
