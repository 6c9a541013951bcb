#pragma once
// FileTypesPage ("CPFileTypes"): page 9 of the options dialog. Lists the media types of the
// settings' file-type table in three groups (playlists, video, audio; a disabled header item
// each), checked when the player opens the type now, each with its icon from the chosen icon
// pack; buttons check all, the video types, the audio types or none; a click on a header's
// left edge toggles its group. OK hands the checks to FileAssociations (only when a check or
// the pack changed, so OK without a change touches nothing) and stores the page's five
// settings. Choosing another pack changes the icons only: the user's checks stay as they are.
// GUI thread.
#include "options/FileAssociations.h"
#include "options/OptionsPage.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace qx::options {

class OptionsForm;

class FileTypesPage : public OptionsPage {
  Q_OBJECT
 public:
  FileTypesPage(CXMLPrefs *prefs, OptionsForm *dialog);

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

  // The rows of the file-type table of `prefs` of the shown types, in document order.
  static QVector<FileTypeRow> ReadTable(const CXMLPrefs *prefs);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  static bool isHeader(const QListWidgetItem *item);
  void readTypes();
  void reloadIcons();
  void checkWhere(const std::function<bool(const FileTypeRow &)> &pick);
  void clearAll();
  QString iconsDir() const;
  QString selectedPack() const;
  QVector<FileAssociations::Choice> choices() const;
  QSet<QString> checkedIds() const;

  QListWidget *clbFileTypes_ = nullptr;
  QListWidget *lbIcons_ = nullptr;
  QPlainTextEdit *memIconsAuthor_ = nullptr;
  QGroupBox *gbIcons_ = nullptr, *gbIntegration_ = nullptr;
  QPushButton *bFilesAll_ = nullptr, *bFilesVideo_ = nullptr, *bFilesAudio_ = nullptr, *bFilesClear_ = nullptr;
  QCheckBox *chMenuIntegr_ = nullptr, *chAutorunIntegr_ = nullptr, *cbDefaultsListIntegr_ = nullptr;

  QVector<FileTypeRow> rows_;
  QSet<QString> loaded_;  // the ids associated when the page loaded
  bool packChanged_ = false;
  QString loadError_;
};

}  // namespace qx::options
