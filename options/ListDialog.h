#pragma once
// ListDialog: the modal editor of one list that the settings document keeps as child elements:
// the folders searched for subtitle files, the preferred audio languages and the folders
// searched for external sound files. One class; a ListKind row says which list it edits, how a
// row is checked and which texts it shows.
//
// Add and Enter in the edit append a valid text (Enter then empties the edit); Replace changes
// the selected row; Remove deletes it and selects a neighbour; each of them sets Changed. A
// text that is not valid, or a 256th row, is refused with a message and changes nothing.
// Escape and the save button write the list and close; the window's close box closes without
// writing. Writing replaces every child of the list element with one row element per row, in
// order; a missing list element or document root writes nothing. The subtitle folders keep a
// recursive flag per row.
//
// GUI thread. Messages go through the core's alert window (the platform dialogs without a core).
#include "core/Setting.h"

#include <QDialog>
#include <QVector>

class CXMLPrefs;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::options {

enum class ListCheck { Language, Folder };

struct ListKind {
  const char *objectName;
  qx::settings::Element list;
  const char *attribute;        // the row element's text attribute
  const char *flagAttribute;    // a per-row flag ("Recursive"), or nullptr
  ListCheck check;
  bool replaceAndBrowse;        // folders: Replace and "..." buttons
  const char *captionKey;
  const char *descKeys[3];
  const char *addKey, *replaceKey, *removeKey, *saveKey;
  const char *wrongKey, *nothingSelectedKey, *nothingSelectedOrWrongKey;
  const char *flagKey, *flagHintKey;
  const char *logName;          // in the log line of a document without a root
};

// The three lists.
extern const ListKind kSubtitleFolders;
extern const ListKind kAudioLanguages;
extern const ListKind kSoundFolders;

inline constexpr int kMaxListRows = 255;

class ListDialog : public QDialog {
  Q_OBJECT
 public:
  ListDialog(CXMLPrefs *prefs, const ListKind &kind, QWidget *parent = nullptr);

  static bool IsValid(ListCheck check, const QString &text);

  bool Changed = false;

  // The buttons' and keys' actions (also for tests).
  bool Add();
  bool Replace();
  bool Remove();
  void EnterPressed();
  void SaveAndClose();
  // Writes the rows into the settings document; false when nothing could be written.
  bool Store();

  QStringList Rows() const;
  QVector<bool> Flags() const { return flags_; }
  QLineEdit *Edit() const { return edtDir_; }
  QListWidget *List() const { return lbDirs_; }
  QCheckBox *FlagBox() const { return cbRecursive_; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void load();
  void translate();
  void rowSelected();
  void browse();
  bool refuse(const char *key);
  bool append(const QString &text);

  CXMLPrefs *prefs_;
  const ListKind &kind_;
  QListWidget *lbDirs_ = nullptr;
  QLineEdit *edtDir_ = nullptr;
  QCheckBox *cbRecursive_ = nullptr;
  QPushButton *btnAdd_ = nullptr, *btnReplace_ = nullptr, *btnRemove_ = nullptr, *btnBrowse_ = nullptr, *btnSave_ = nullptr;
  QVector<bool> flags_;
};

}  // namespace qx::options
