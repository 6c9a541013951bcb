/*
 * Shows which file types the player opens and turns the user's checks into new associations.
 * LoadSettings() fills rows_ from the settings table and loaded_ from the desktop, then builds one
 * list item for each row; from there on the user's choice lives only in the items' check states.
 * ApplyChanges() compares those with loaded_ and passes choices() on when something differs. Items
 * and rows are matched by the id stored in each item, so rows_ and the list must be rebuilt
 * together, as readTypes() does, before icons are loaded or checks are read.
 */
#include "options/FileTypesPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/IconPack.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace S = qx::settings;

namespace qx::options {

namespace {

// Holds the row's id. Headers have none, which is how isHeader() tells them apart; ReadTable()
// drops empty ids, so a type item can't pass for a header.
constexpr int kIdRole = Qt::UserRole;
// Each pair is the header's text key and the type letter of its rows. The order is that of the
// headers in the list, and TranslateTexts() counts on it and on there being three groups.
const char *const kGroups[][2] = {{"Forms.FileTypes.PlayLists", "P"}, {"Forms.FileTypes.Video", "V"}, {"Forms.FileTypes.Audio", "A"}};

template <class T>
void setIfDiffers(const S::Setting<T> &s, CXMLPrefs *prefs, const T &v) {
  if (s.get(prefs) != v) s.set(prefs, v);
}

}  // namespace

FileTypesPage::FileTypesPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPFileTypes")) {
  (void)dialog;
  // The type list beside the icon packs; the integration switches, whose texts are long, take
  // the page's whole width below them so that the page fits the dialog without scrolling sideways.
  auto *page = new QVBoxLayout(this);
  auto *layout = new QHBoxLayout;
  page->addLayout(layout, 1);
  auto *left = new QVBoxLayout;
  clbFileTypes_ = new QListWidget;
  clbFileTypes_->setObjectName(QStringLiteral("clbFileTypes"));
  clbFileTypes_->setIconSize(QSize(32, 32));
  clbFileTypes_->setUniformItemSizes(true);
  // Mouse presses in an item view arrive at its viewport, so eventFilter() would not see them if
  // it were installed on the list itself.
  clbFileTypes_->viewport()->installEventFilter(this);
  left->addWidget(clbFileTypes_, 1);
  auto *buttons = new QHBoxLayout;
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
  // one of these instead of the dialog's own button.
  for (auto [button, name] : {std::pair{&bFilesAll_, "bFilesAll"}, {&bFilesVideo_, "bFilesVideo"},
                              {&bFilesAudio_, "bFilesAudio"}, {&bFilesClear_, "bFilesClear"}}) {
    *button = new QPushButton;
    (*button)->setObjectName(QString::fromLatin1(name));
    (*button)->setAutoDefault(false);
    buttons->addWidget(*button);
  }
  left->addLayout(buttons);
  layout->addLayout(left, 3);

  gbIcons_ = new QGroupBox;
  gbIcons_->setObjectName(QStringLiteral("gbIcons"));
  auto *icons = new QVBoxLayout(gbIcons_);
  lbIcons_ = new QListWidget;
  lbIcons_->setObjectName(QStringLiteral("lbIcons"));
  icons->addWidget(lbIcons_, 1);
  memIconsAuthor_ = new QPlainTextEdit;
  memIconsAuthor_->setObjectName(QStringLiteral("memIconsAuthor"));
  memIconsAuthor_->setReadOnly(true);
  icons->addWidget(memIconsAuthor_, 1);
  // Hidden without icon packs: the type list then takes the whole width.
  layout->addWidget(gbIcons_, 2);
  // Folder verbs and AutoPlay become the desktop entry's folder type, actions and disc types;
  // the open-with list has no counterpart here and stays hidden (stored as it is).
  gbIntegration_ = new QGroupBox;
  gbIntegration_->setObjectName(QStringLiteral("gbIntegration"));
  auto *integration = new QVBoxLayout(gbIntegration_);
  for (auto [box, name] : {std::pair{&chMenuIntegr_, "chMenuIntegr"}, {&chAutorunIntegr_, "chAutorunIntegr"},
                           {&cbDefaultsListIntegr_, "cbDefaultsListIntegr"}}) {
    *box = new QCheckBox;
    (*box)->setObjectName(QString::fromLatin1(name));
    integration->addWidget(*box);
  }
  cbDefaultsListIntegr_->hide();
  page->addWidget(gbIntegration_);

  connect(bFilesAll_, &QPushButton::clicked, this, [this] { checkWhere([](const FileTypeRow &) { return true; }); });
  connect(bFilesClear_, &QPushButton::clicked, this, [this] { clearAll(); });
  // checkWhere() only adds checks, so the old ones are cleared first. "IFO" is picked by its id,
  // whatever group its row belongs to.
  connect(bFilesVideo_, &QPushButton::clicked, this, [this] {
    clearAll();
    checkWhere([](const FileTypeRow &r) { return r.type == QLatin1String("V") || r.id.toUpper() == QLatin1String("IFO"); });
  });
  connect(bFilesAudio_, &QPushButton::clicked, this, [this] {
    clearAll();
    checkWhere([](const FileTypeRow &r) { return r.type == QLatin1String("A"); });
  });
  // This signal also comes when code changes the current row, so LoadSettings() blocks it while
  // filling the list; otherwise loading the page would count as the user choosing a pack.
  connect(lbIcons_, &QListWidget::currentRowChanged, this, [this] {
    packChanged_ = true;
    reloadIcons();
  });
}

// Null prefs give an empty table. A row with a missing id or type attribute reads as an empty
// string there and is dropped by the checks below.
QVector<FileTypeRow> FileTypesPage::ReadTable(const CXMLPrefs *prefs) {
  QVector<FileTypeRow> rows;
  if (!prefs) return rows;
  // WithDocument() can't be called on const prefs; the cast is for that call, and the callback
  // only reads.
  const_cast<CXMLPrefs *>(prefs)->WithDocument([&](pugi::xml_node root) {
    for (pugi::xml_node row : S::FindList(root, S::FileTypes_List).children()) {
      if (!S::IsListItem(row, S::FileTypes_List)) continue;
      FileTypeRow r{QString::fromUtf8(CXMLPrefs::FindAttribute(row, "id").value()),
                    QString::fromUtf8(CXMLPrefs::FindAttribute(row, "type").value()).toUpper(),
                    QString::fromUtf8(CXMLPrefs::FindAttribute(row, "desc").value())};
      // The type was upper-cased above, so "v" counts as "V". Rows of other types are left out
      // here and so never reach the page or the associations.
      const bool shown = r.type == QLatin1String("P") || r.type == QLatin1String("V") || r.type == QLatin1String("A");
      // An id that is no plain extension cannot name a file type.
      const bool plain = !r.id.isEmpty() && std::all_of(r.id.begin(), r.id.end(), [](QChar c) { return c.isLetterOrNumber(); });
      if (shown && plain) rows.push_back(r);
    }
  });
  return rows;
}

bool FileTypesPage::isHeader(const QListWidgetItem *item) { return item && item->data(kIdRole).toString().isEmpty(); }

// Adds the slash only when it is missing: "/opt/p" and "/opt/p/" both give "/opt/p/Icons".
QString FileTypesPage::iconsDir() const {
  const QString exeDir = Core ? Core->GetExeDir() : qx::platform::programDir();
  return exeDir + (exeDir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Icons");
}

QString FileTypesPage::selectedPack() const {
  QListWidgetItem *item = lbIcons_->currentItem();
  return item ? item->text() : QString();
}

void FileTypesPage::readTypes() {
  clbFileTypes_->clear();
  rows_ = ReadTable(Prefs());
  FileAssociations assoc(Core ? Core->GetExeName() : QCoreApplication::applicationFilePath());
  loadError_.clear();
  // When the list of defaults can't be read, loaded_ stays empty: the page still opens, with every
  // type unchecked and the reason in the log.
  if (!assoc.associated(rows_, &loaded_, &loadError_)) LogMsgW(QStringLiteral("FileTypes: ") + loadError_);
  for (const auto &group : kGroups) {
    auto *header = new QListWidgetItem(Translate(group[0]), clbFileTypes_);
    // Without flags the header can't be selected or checked by the view itself, so toggling its
    // group is left to eventFilter().
    header->setFlags(Qt::NoItemFlags);
    QFont bold(QStringLiteral("Courier New"));
    bold.setPointSize(10);
    bold.setBold(true);
    header->setFont(bold);
    header->setBackground(QColor(0xc0, 0xc0, 0xc0));
    header->setForeground(Qt::black);
    // The same height as the type items below, as setUniformItemSizes() expects; 34 leaves room
    // for the 32 pixel icons.
    header->setSizeHint(QSize(0, 34));
    QVector<FileTypeRow> ofGroup;
    for (const FileTypeRow &r : rows_)
      if (r.type == QLatin1String(group[1])) ofGroup.push_back(r);
    // Sorts a copy for display, ignoring case; rows_ keeps the document order.
    std::stable_sort(ofGroup.begin(), ofGroup.end(),
                     [](const FileTypeRow &a, const FileTypeRow &b) { return a.id.compare(b.id, Qt::CaseInsensitive) < 0; });
    for (const FileTypeRow &r : ofGroup) {
      auto *item = new QListWidgetItem(r.id + QStringLiteral(" - ") + r.desc, clbFileTypes_);
      item->setData(kIdRole, r.id);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(loaded_.contains(r.id) ? Qt::Checked : Qt::Unchecked);
      item->setSizeHint(QSize(0, 34));
    }
  }
}

// A pack "Blue" is the folder Icons/Blue with its description in Icons/Blue.xml, of which at most
// 1 MiB is read. Without a readable description the lookup goes on with an empty IconPackInfo.
// Check states are not touched, so this can run whenever the pack changes.
void FileTypesPage::reloadIcons() {
  const QString pack = selectedPack();
  const QString packDir = pack.isEmpty() ? QString() : iconsDir() + QLatin1Char('/') + pack;
  IconPackInfo info;
  if (!pack.isEmpty()) {
    QFile f(iconsDir() + QLatin1Char('/') + pack + QStringLiteral(".xml"));
    if (f.open(QIODevice::ReadOnly)) info = IconPack::parse(f.read(1 << 20));
  }
  const QImage own = IconPack::programIcon(32);
  for (int i = 0; i < clbFileTypes_->count(); ++i) {
    QListWidgetItem *item = clbFileTypes_->item(i);
    if (isHeader(item)) continue;
    const QString id = item->data(kIdRole).toString();
    // The result is used without a test for end(): each id in the list was taken from rows_ by
    // readTypes(), so the row is always found.
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const FileTypeRow &r) { return r.id == id; });
    // With no pack selected, or no image for the type in it, the program's own icon is shown.
    QImage img = packDir.isEmpty() ? QImage() : IconPack::icon(packDir, IconPack::iconIndex(id, row->type, info), 32);
    item->setIcon(QIcon(QPixmap::fromImage(img.isNull() ? own : img)));
  }
  memIconsAuthor_->setPlainText(info.author.join(QLatin1Char('\n')));
}

// Only sets checks and never removes one; callers that want exactly the picked types call
// clearAll() first.
void FileTypesPage::checkWhere(const std::function<bool(const FileTypeRow &)> &pick) {
  for (int i = 0; i < clbFileTypes_->count(); ++i) {
    QListWidgetItem *item = clbFileTypes_->item(i);
    if (isHeader(item)) continue;
    const QString id = item->data(kIdRole).toString();
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const FileTypeRow &r) { return r.id == id; });
    if (row != rows_.end() && pick(*row)) item->setCheckState(Qt::Checked);
  }
}

// Unticks the integration boxes as well, so the video and audio buttons, which start from here,
// leave them off too.
void FileTypesPage::clearAll() {
  for (int i = 0; i < clbFileTypes_->count(); ++i)
    if (!isHeader(clbFileTypes_->item(i))) clbFileTypes_->item(i)->setCheckState(Qt::Unchecked);
  chMenuIntegr_->setChecked(false);
  chAutorunIntegr_->setChecked(false);
  cbDefaultsListIntegr_->setChecked(false);
}

bool FileTypesPage::eventFilter(QObject *watched, QEvent *event) {
  // A press on a header's left edge toggles its group to the opposite of its first type.
  if (watched == clbFileTypes_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    QListWidgetItem *item = clbFileTypes_->itemAt(at);
    const int row = clbFileTypes_->row(item);
    // Only the leftmost 16 pixels of a header react. A header followed by another header, or by
    // the end of the list, has no types to toggle, and its press goes on to the base class.
    if (item && isHeader(item) && at.x() < 16 && row + 1 < clbFileTypes_->count() && !isHeader(clbFileTypes_->item(row + 1))) {
      // The first type decides for the whole group: if it is checked and the others are mixed, all
      // become unchecked.
      const Qt::CheckState to = clbFileTypes_->item(row + 1)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
      for (int i = row + 1; i < clbFileTypes_->count() && !isHeader(clbFileTypes_->item(i)); ++i)
        clbFileTypes_->item(i)->setCheckState(to);
      return true;
    }
  }
  return OptionsPage::eventFilter(watched, event);
}

void FileTypesPage::LoadSettings() {
  OptionsPage::LoadSettings();
  readTypes();
  {
    const QSignalBlocker block(lbIcons_);
    lbIcons_->clear();
    lbIcons_->addItems(IconPack::list(iconsDir()));
    const QString stored = S::FileTypes_IconsName.get(Prefs());
    // The stored name may carry a path with either kind of slash; "Icons/Blue" and "Icons\Blue"
    // both end up as "Blue".
    const QString wanted = stored.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    int chosen = 0;
    for (int i = 0; i < lbIcons_->count(); ++i)
      if (lbIcons_->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) chosen = i;
    if (lbIcons_->count() > 0) lbIcons_->setCurrentRow(chosen);
  }
  // No icon pack beside the program: nothing to choose, so the group is not shown.
  gbIcons_->setVisible(lbIcons_->count() > 0);
  packChanged_ = false;
  // The selection above was made with signals blocked, so the icons have to be loaded by hand.
  // readTypes() has to run before this, since it creates the items that get them.
  reloadIcons();
  chMenuIntegr_->setChecked(true);
  chAutorunIntegr_->setChecked(true);
  cbDefaultsListIntegr_->setChecked(true);
}

void FileTypesPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  gbIcons_->setTitle(Translate("Forms.FileTypes.gbIcons"));
  gbIntegration_->setTitle(Translate("Forms.FileTypes.gbIntegration"));
  chMenuIntegr_->setText(Translate("Forms.FileTypes.chMenuIntegr"));
  chAutorunIntegr_->setText(Translate("Forms.FileTypes.chAutorunIntegr"));
  bFilesAll_->setText(Translate("Forms.FileTypes.bFilesAll"));
  bFilesVideo_->setText(Translate("Forms.FileTypes.bFilesVideo"));
  bFilesAudio_->setText(Translate("Forms.FileTypes.bFilesAudio"));
  bFilesClear_->setText(Translate("Forms.FileTypes.bFilesClear"));
  // Headers carry no group letter; the n-th header found in the list takes the n-th text of
  // kGroups.
  int group = 0;
  for (int i = 0; i < clbFileTypes_->count() && group < 3; ++i)
    if (isHeader(clbFileTypes_->item(i))) clbFileTypes_->item(i)->setText(Translate(kGroups[group++][0]));
}

// Headers need no test here: they have no check state, which reads as unchecked.
QSet<QString> FileTypesPage::checkedIds() const {
  QSet<QString> ids;
  for (int i = 0; i < clbFileTypes_->count(); ++i)
    if (clbFileTypes_->item(i)->checkState() == Qt::Checked) ids.insert(clbFileTypes_->item(i)->data(kIdRole).toString());
  return ids;
}

// Returns all rows, unchecked ones too, because FileAssociations::apply() needs those to give
// their types back. Icons are loaded for checked rows only, the only ones whose icon is used; a
// null icon means the program's own.
QVector<FileAssociations::Choice> FileTypesPage::choices() const {
  const QSet<QString> checked = checkedIds();
  const QString pack = selectedPack();
  const QString packDir = pack.isEmpty() ? QString() : iconsDir() + QLatin1Char('/') + pack;
  IconPackInfo info;
  QFile f(iconsDir() + QLatin1Char('/') + pack + QStringLiteral(".xml"));
  if (!pack.isEmpty() && f.open(QIODevice::ReadOnly)) info = IconPack::parse(f.read(1 << 20));
  QVector<FileAssociations::Choice> out;
  for (const FileTypeRow &r : rows_) {
    FileAssociations::Choice c{r, checked.contains(r.id), {}};
    if (c.checked && !packDir.isEmpty()) c.icon = IconPack::icon(packDir, IconPack::iconIndex(r.id, r.type, info), 32);
    out.push_back(c);
  }
  return out;
}

bool FileTypesPage::ApplyChanges(QString *error) {
  if (!OptionsPage::ApplyChanges(error)) return false;
  bool ok = true;
  // Compared with the stored settings, so this has to be worked out before they are overwritten
  // further down.
  const bool integrationChanged = chMenuIntegr_->isChecked() != S::FileTypes_Explorer.get(Prefs()) ||
                                  chAutorunIntegr_->isChecked() != S::FileTypes_AutoRun.get(Prefs());
  // With {AVI, MKV} loaded and only AVI checked the sets differ, so the associations are applied.
  // A new pack matters only if types were already associated, as their icons must be replaced, and
  // the integration boxes only if a type is checked, as they shape a desktop entry that is written
  // only then.
  if (checkedIds() != loaded_ || (packChanged_ && !loaded_.isEmpty()) || (integrationChanged && !checkedIds().isEmpty())) {
    FileAssociations assoc(Core ? Core->GetExeName() : QCoreApplication::applicationFilePath());
    assoc.SetIntegration({chMenuIntegr_->isChecked(), chAutorunIntegr_->isChecked()});
    QString why;
    if (assoc.apply(choices(), &why)) {
      // The new starting point, so applying again without further edits does nothing. After a
      // failure loaded_ is left alone, and changed checks are tried again next time.
      loaded_ = checkedIds();
    } else {
      LogMsgW(QStringLiteral("FileTypes: associations not stored: ") + why);
      if (error) *error = Translate("Forms.FileTypes.NotStored") + QStringLiteral(" ") + why;
      ok = false;
    }
  }
  // The pack is stored when the user chose one: a stored pack that is missing stays stored.
  if (packChanged_ && lbIcons_->currentRow() >= 0) {
    // Both the row and the name are stored, but LoadSettings() finds the pack by name, so adding
    // or removing packs does not shift the choice.
    setIfDiffers(S::FileTypes_Icons, Prefs(), lbIcons_->currentRow());
    if (!selectedPack().isEmpty()) setIfDiffers(S::FileTypes_IconsName, Prefs(), selectedPack());
  }
  packChanged_ = false;
  setIfDiffers(S::FileTypes_Explorer, Prefs(), chMenuIntegr_->isChecked());
  setIfDiffers(S::FileTypes_AutoRun, Prefs(), chAutorunIntegr_->isChecked());
  setIfDiffers(S::FileTypes_DefaultProgramsList, Prefs(), cbDefaultsListIntegr_->isChecked());
  return ok;
}

// Has to list each setting that ApplyChanges() may write, after those of the base class; a setting
// added there needs its key here.
QStringList FileTypesPage::WrittenKeys() const {
  return OptionsPage::WrittenKeys() << S::FileTypes_Icons.key() << S::FileTypes_IconsName.key()
                                    << S::FileTypes_Explorer.key() << S::FileTypes_AutoRun.key()
                                    << S::FileTypes_DefaultProgramsList.key();
}

}  // namespace qx::options
