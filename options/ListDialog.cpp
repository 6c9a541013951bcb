/*
 * Edits a list of strings held in the settings document, using a table row to decide texts,
 * validity rule and optional controls. The constructor builds the widgets, translates them, then
 * loads the rows; the edits change only the widgets and flags_ until Store writes them back. The
 * list widget holds the row texts and flags_ runs parallel to it by index, so whatever adds or
 * removes a row must do the same to both. Keys typed in the edit or the list are routed by the
 * event filter to the dialog's own key handler.
 */
#include "options/ListDialog.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "platform/Dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace S = qx::settings;

namespace qx::options {

// The values are positional and must follow the field order of ListKind. This kind has a flag
// attribute, so it is the one that gets the check box and its two texts.
const ListKind kSubtitleFolders = {
    "frSubsDirs", S::Subtitles_Folder_List, "src", "Recursive", ListCheck::Folder, true,
    "Config.Subs.ChoiceDirsEx", {"Config.Subs.ChoiceDirs.Desc", "Config.Subs.ChoiceDirs.Desc2", nullptr},
    "Config.Subs.ChoiceDirs.btnAdd", "Config.Subs.ChoiceDirs.btnReplace", "Config.Subs.ChoiceDirs.btnDelete",
    "Config.Subs.ChoiceDirs.btnSave", "Config.Subs.ChoiceDirs.WrongDir", "Config.Subs.ChoiceDirs.NothingSelected",
    "Config.Subs.ChoiceDirs.NothingSelectedOrWrong", "Config.Subs.ChoiceDirs.Recursive",
    "Config.Subs.ChoiceDirs.Recursive.Hint", "TfrSubsDirs"};

// The null replace text is never translated, because replaceAndBrowse is false and translate()
// skips a button that was not created.
const ListKind kAudioLanguages = {
    "frDefAudioLang", S::Sound_DefaultAudioLang_List, "langstr", nullptr, ListCheck::Language, false,
    "Forms.Sound.DefAudio.DefVideoLang",
    {"Forms.Sound.DefAudio.lblDefVideoLang_desc", "Forms.Sound.DefAudio.lblDefVideoLang_desc2",
     "Forms.Sound.DefAudio.lblDefVideoLang_desc3"},
    "Config.Subs.ChoiceDirs.btnAdd", nullptr, "Config.Subs.ChoiceDirs.btnDelete", "Config.Subs.ChoiceDirs.btnSave",
    "Forms.Sound.DefAudio.WrongString", "Config.Subs.ChoiceDirs.NothingSelected",
    "Config.Subs.ChoiceDirs.NothingSelected", nullptr, nullptr, "TfrDefAudioLang"};

// Without a flag attribute there is no check box, so the two null flag texts stay unread. Its
// error texts are shared with the subtitle folders.
const ListKind kSoundFolders = {
    "frASDirs", S::Sound_ExternalFolders_List, "dir", nullptr, ListCheck::Folder, true, "Config.Sound.ChoiceDirsEx",
    {"Config.Sound.ChoiceDirs.Desc", "Config.Sound.ChoiceDirs.Desc2", "Config.Sound.ChoiceDirs.Desc3"},
    "Config.Sound.ChoiceDirs.btnAdd", "Config.Sound.ChoiceDirs.btnReplace", "Config.Sound.ChoiceDirs.btnDelete",
    "Config.Sound.ChoiceDirs.btnSave", "Config.Subs.ChoiceDirs.WrongDir", "Config.Subs.ChoiceDirs.NothingSelected",
    "Config.Subs.ChoiceDirs.NothingSelectedOrWrong", nullptr, nullptr, "TfrASDirs"};

// Checks the form of the text, not whether the folder exists. For folders "/" fails and "/a"
// passes, "//a" fails, "~/" fails and "~/a" passes, ".." fails and "../" passes, and "abc" fails
// for lack of a leading dot.
bool ListDialog::IsValid(ListCheck check, const QString &text) {
  if (check == ListCheck::Language) return text.size() >= 2;
  // Folders: ".", "./", an absolute path, a path below the home folder ("~/..."), or one
  // relative to the media file (three or more characters beginning with ".").
  if (text == QLatin1String(".") || text == QLatin1String("./")) return true;
  if (text.startsWith(QLatin1Char('/'))) return text.size() >= 2 && !text.startsWith(QLatin1String("//"));
  if (text.startsWith(QLatin1String("~/"))) return text.size() >= 3;
  return text.size() >= 3 && text.startsWith(QLatin1Char('.'));
}

// Keeps a reference to `kind`, which must therefore outlive the dialog; the three tables above do.
// Texts and rows come last, since translate() and load() need the widgets to exist.
ListDialog::ListDialog(CXMLPrefs *prefs, const ListKind &kind, QWidget *parent)
    : QDialog(parent), prefs_(prefs), kind_(kind) {
  setObjectName(QString::fromLatin1(kind.objectName));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto *layout = new QVBoxLayout(this);
  for (int i = 0; i < 3; ++i) {
    if (!kind.descKeys[i]) continue;
    auto *l = new QLabel;
    l->setObjectName(i == 0 ? QStringLiteral("lblDesc") : QStringLiteral("lblDesc%1").arg(i + 1));
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  lbDirs_ = new QListWidget;
  lbDirs_->setObjectName(QStringLiteral("lbDirs"));
  layout->addWidget(lbDirs_, 1);
  auto *editRow = new QHBoxLayout;
  edtDir_ = new QLineEdit;
  edtDir_->setObjectName(QStringLiteral("edtDir"));
  editRow->addWidget(edtDir_, 1);
  if (kind.replaceAndBrowse) {
    btnBrowse_ = new QPushButton(QStringLiteral("..."));
    btnBrowse_->setObjectName(QStringLiteral("btnBrowse"));
    // Keeps Enter from pressing a button, which QDialog would otherwise do with an auto-default
    // one; Enter is meant to append.
    btnBrowse_->setAutoDefault(false);
    editRow->addWidget(btnBrowse_);
    connect(btnBrowse_, &QPushButton::clicked, this, &ListDialog::browse);
  }
  layout->addLayout(editRow);
  if (kind.flagAttribute) {
    cbRecursive_ = new QCheckBox;
    cbRecursive_->setObjectName(QStringLiteral("cbRecursive"));
    layout->addWidget(cbRecursive_);
    // Uses clicked, not toggled: rowSelected() sets the box from code, and that must not count as
    // the user changing a row's flag. With no row selected the click is stored nowhere.
    connect(cbRecursive_, &QCheckBox::clicked, this, [this](bool on) {
      const int row = lbDirs_->currentRow();
      if (row >= 0 && row < flags_.size()) flags_[row] = on;
    });
  }
  auto *buttons = new QHBoxLayout;
  auto button = [&](const char *name) {
    auto *b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAdd_ = button("btnAdd");
  if (kind.replaceAndBrowse) btnReplace_ = button("btnReplace");
  btnRemove_ = button("btnRemove");
  buttons->addStretch();
  btnSave_ = button("btnSave");
  layout->addLayout(buttons);
  connect(btnAdd_, &QPushButton::clicked, this, &ListDialog::Add);
  if (btnReplace_) connect(btnReplace_, &QPushButton::clicked, this, &ListDialog::Replace);
  connect(btnRemove_, &QPushButton::clicked, this, &ListDialog::Remove);
  connect(btnSave_, &QPushButton::clicked, this, &ListDialog::SaveAndClose);
  connect(lbDirs_, &QListWidget::currentRowChanged, this, &ListDialog::rowSelected);
  edtDir_->installEventFilter(this);
  lbDirs_->installEventFilter(this);
  resize(460, 340);
  translate();
  load();
  edtDir_->setFocus();
}

// Finds the description labels by the names the constructor gave them: lblDesc, lblDesc2,
// lblDesc3. The two naming rules must stay the same.
void ListDialog::translate() {
  setWindowTitle(Translate(kind_.captionKey));
  for (int i = 0; i < 3; ++i) {
    if (!kind_.descKeys[i]) continue;
    const QString name = i == 0 ? QStringLiteral("lblDesc") : QStringLiteral("lblDesc%1").arg(i + 1);
    if (auto *l = findChild<QLabel *>(name)) l->setText(Translate(kind_.descKeys[i]));
  }
  btnAdd_->setText(Translate(kind_.addKey));
  if (btnReplace_) btnReplace_->setText(Translate(kind_.replaceKey));
  btnRemove_->setText(Translate(kind_.removeKey));
  btnSave_->setText(Translate(kind_.saveKey));
  if (cbRecursive_) {
    cbRecursive_->setText(Translate(kind_.flagKey));
    cbRecursive_->setToolTip(Translate(kind_.flagHintKey));
  }
}

// Collects into local lists while the document is held and fills the widgets afterwards. flags
// gets an entry for every row, false for kinds without a flag, so both lists have equal length.
// Only the attribute value "1" counts as set.
void ListDialog::load() {
  lbDirs_->clear();
  flags_.clear();
  if (!prefs_) return;
  QStringList rows;
  QVector<bool> flags;
  const QString attr = QString::fromLatin1(kind_.attribute);
  prefs_->WithDocument([&](pugi::xml_node root) {
    if (!root) return;
    for (pugi::xml_node n : S::FindList(root, kind_.list).children()) {
      if (!S::IsListItem(n, kind_.list)) continue;
      rows << QString::fromUtf8(CXMLPrefs::FindAttribute(n, attr).as_string());
      flags << (kind_.flagAttribute &&
                QString::fromUtf8(CXMLPrefs::FindAttribute(n, QString::fromLatin1(kind_.flagAttribute)).as_string()) ==
                    QLatin1String("1"));
    }
  });
  // A stored list longer than the editor allows is shown and kept whole.
  lbDirs_->addItems(rows);
  flags_ = flags;
}

QStringList ListDialog::Rows() const {
  QStringList rows;
  for (int i = 0; i < lbDirs_->count(); ++i) rows << lbDirs_->item(i)->text();
  return rows;
}

// With no current row the edit keeps its text. The size test covers the moment in which the list
// already has a row and flags_ does not yet.
void ListDialog::rowSelected() {
  const int row = lbDirs_->currentRow();
  if (row < 0) return;
  edtDir_->setText(lbDirs_->item(row)->text());
  if (cbRecursive_ && row < flags_.size()) cbRecursive_->setChecked(flags_[row]);
}

// Returns false in every case, so that callers can show the message and report failure in one
// statement.
bool ListDialog::refuse(const char *key) {
  const QString text = Translate(key);
  if (Core) Core->Alert(text, true, 0);
  else qx::platform::dialogs().error(this, text);
  return false;
}

// Validity is tested before the row limit, so an invalid text in a full list gets the message
// about the text. With 254 rows one more is accepted; with 255 it is refused. The new flag starts
// off.
bool ListDialog::append(const QString &text) {
  if (!IsValid(kind_.check, text)) return refuse(kind_.wrongKey);
  if (lbDirs_->count() >= kMaxListRows) return refuse("Config.List.Full");
  Changed = true;
  lbDirs_->addItem(text);
  flags_.append(false);
  return true;
}

bool ListDialog::Add() { return append(edtDir_->text()); }

void ListDialog::EnterPressed() {
  if (append(edtDir_->text())) edtDir_->clear();
}

// A missing selection and an invalid text share one message. The row's flag is left as it was.
bool ListDialog::Replace() {
  const int row = lbDirs_->currentRow();
  if (row < 0 || !IsValid(kind_.check, edtDir_->text())) return refuse(kind_.nothingSelectedOrWrongKey);
  Changed = true;
  lbDirs_->item(row)->setText(edtDir_->text());
  return true;
}

// takeItem() hands the item over to the caller, hence the delete. Removing row 3 selects row 2;
// removing row 0 selects the new first row, if one is left.
bool ListDialog::Remove() {
  const int row = lbDirs_->currentRow();
  if (row < 0) return refuse(kind_.nothingSelectedKey);
  Changed = true;
  delete lbDirs_->takeItem(row);
  if (row < flags_.size()) flags_.removeAt(row);
  if (lbDirs_->count() > 0) lbDirs_->setCurrentRow(std::max(0, row - 1));
  return true;
}

// An empty result leaves the edit alone; otherwise the folder only lands in the edit and still has
// to be added or used as a replacement.
void ListDialog::browse() {
  const QString folder = Core && Core->SysHelper ? Core->SysHelper->SelectFolder(edtDir_->text())
                                                 : qx::platform::dialogs().chooseFolder(this, QString(), edtDir_->text());
  if (!folder.isEmpty()) edtDir_->setText(folder);
}

// Takes its texts from the widget and its flags by the same index; a row without a flag entry is
// written as "0". The flag attribute is written only for kinds that have one.
bool ListDialog::Store() {
  if (!prefs_) return false;
  const QStringList rows = Rows();
  const QString attr = QString::fromLatin1(kind_.attribute);
  const bool written = prefs_->WithDocument([&](pugi::xml_node root) {
    if (!root) {
      LogMsgW(QString::fromLatin1(kind_.logName) + QStringLiteral(".ApplyChanges: Core.Prefs.NDoc.Root not assigned"));
      return false;
    }
    pugi::xml_node list = S::FindList(root, kind_.list);
    if (!list) return false;
    // Everything is built first, so a failure cannot leave half a list.
    while (pugi::xml_node child = list.first_child()) list.remove_child(child);
    for (int i = 0; i < rows.size(); ++i) {
      pugi::xml_node n = list.append_child(kind_.list.item);
      n.append_attribute(attr.toUtf8().constData()).set_value(rows[i].toUtf8().constData());
      if (kind_.flagAttribute)
        n.append_attribute(kind_.flagAttribute).set_value(i < flags_.size() && flags_[i] ? "1" : "0");
    }
    return true;
  });
  return written;
}

// Does not consult Changed: the rows are written even if nothing was edited.
void ListDialog::SaveAndClose() {
  Store();
  accept();
}

// Replaces QDialog's own handling, in which Escape would reject the dialog and Enter would press a
// default button.
void ListDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    SaveAndClose();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    EnterPressed();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returning true ends the key's journey here; otherwise it could travel on from the child to the
// dialog and be handled twice.
bool ListDialog::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      keyPressEvent(k);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qx::options
