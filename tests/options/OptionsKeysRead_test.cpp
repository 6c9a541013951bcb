// Every settings key an options page writes is read somewhere in the player outside the
// options dialog, so that a control never stores a value nothing acts on. A key is read when a
// product source file outside options/ names one of its schema constants (the key's own
// constant, its family or its font group) other than to set it. The few keys that only the
// dialog itself reads, or that another area of the player honours in a way this scan does not
// see, are listed below with their reason.
#include "core/DefaultPrefs.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace S = qx::settings;
using namespace qx::options;

namespace {

// Keys a page writes that no product code outside options/ names, with the reason.
const QHash<QString, QString> &allowList() {
  static const QHash<QString, QString> list = {
      // The dialog's own state: the category, tabs, mask and expert modes it reopens with.
      {QStringLiteral("Config.ActivePage"), QStringLiteral("read by the options dialog when it opens")},
      {QStringLiteral("Config.ActiveTabInterface"), QStringLiteral("read by the Interface page when it opens")},
      {QStringLiteral("Config.ActiveTabKeyboard"), QStringLiteral("read by the Keyboard page when it opens")},
      {QStringLiteral("Config.ActiveTabMouse"), QStringLiteral("read by the Mouse page when it opens")},
      {QStringLiteral("Config.ActiveTabOSD"), QStringLiteral("read by the OSD page when it opens")},
      {QStringLiteral("Config.ActiveTabVideo"), QStringLiteral("read by the Video page when it opens")},
      {QStringLiteral("Config.UserCategory"), QStringLiteral("read by the options dialog: which categories it lists")},
      {QStringLiteral("Config.UserString"), QStringLiteral("read by the options dialog: which categories it lists")},
      {QStringLiteral("FrontEnd.Expert"), QStringLiteral("read by the options dialog: the expert categories")},
      {QStringLiteral("Zarar.ShowExpertMode"), QStringLiteral("read by the System and Interface pages (F9)")},
      // The file associations are made by the File types page itself (options/FileAssociations).
      {QStringLiteral("FileTypes.AutoRun"), QStringLiteral("read by the File types page: disc types in its desktop entry")},
      {QStringLiteral("FileTypes.Explorer"), QStringLiteral("read by the File types page: folder verbs in its desktop entry")},
      {QStringLiteral("FileTypes.DefaultProgramsList"), QStringLiteral("no open-with list here: its box is hidden")},
      {QStringLiteral("FileTypes.Icons"), QStringLiteral("read by the File types page: the icon pack's position")},
      // Controls the Interface page keeps hidden, as its album-cover group is.
      {QStringLiteral("OnOpen.CoverCenter"), QStringLiteral("its control is hidden (album-cover group)")},
      // Honoured by other areas' work.
      // Nothing to apply on this system.
      {QStringLiteral("OSD.Info.Font.Charset"), QStringLiteral("a Windows character set: fonts are Unicode here")},
  };
  return list;
}

// The schema's constant names of each row: its own, its family's and its font group's.
QHash<int, QStringList> namesByRow() {
  QHash<int, QStringList> names;
  const QString dir = qxtest::sourceDir() + QStringLiteral("/core/");
  const QString header = QString::fromUtf8(qxtest::readFile(dir + QStringLiteral("SettingsSchema.h")));
  const QString body = QString::fromUtf8(qxtest::readFile(dir + QStringLiteral("SettingsSchema.cpp")));
  static const QRegularExpression decl(QStringLiteral("^inline constexpr [\\w<>:]+ (\\w+)\\{(.*)\\};$"),
                                       QRegularExpression::MultilineOption);
  static const QRegularExpression rowRef(QStringLiteral("kRows\\[(\\d+)\\]"));
  static const QRegularExpression family(QStringLiteral("^(kFamily_\\w+),"));
  for (auto m = decl.globalMatch(header); m.hasNext();) {
    const auto d = m.next();
    const QString name = d.captured(1), init = d.captured(2);
    QString refs = init;
    const auto f = family.match(init);
    if (f.hasMatch()) {
      // The family's members are listed in the source file.
      const qsizetype at = body.indexOf(QStringLiteral("FamilyMember ") + f.captured(1) + QLatin1Char('['));
      refs = at < 0 ? QString() : body.mid(at, body.indexOf(QStringLiteral("};"), at) - at);
    }
    for (auto r = rowRef.globalMatch(refs); r.hasNext();) names[r.next().captured(1).toInt()] << name;
  }
  return names;
}

// The identifiers the product sources outside options/ (and outside the schema itself) name
// other than to set them: "Name.set(" stores, any other mention reads or passes it on.
QSet<QString> productReads() {
  static const QRegularExpression word(QStringLiteral("\\b([A-Za-z_]\\w*)\\b(?!\\.set\\()"));
  QSet<QString> names;
  QStringList folders = qxtest::productFolders();
  folders.removeAll(QStringLiteral("options"));
  folders.removeAll(QStringLiteral("skineditor"));
  for (const QString &rel : qxtest::productSources(folders)) {
    if (rel.startsWith(QLatin1String("core/SettingsSchema."))) continue;
    const QString text = QString::fromUtf8(qxtest::readFile(qxtest::sourceDir() + QLatin1Char('/') + rel));
    for (auto m = word.globalMatch(text); m.hasNext();) names << m.next().captured(1);
  }
  return names;
}

class NoDialogs : public qx::platform::Dialogs {
 public:
  qx::platform::DialogButton message(QWidget *, const QString &, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton d) override {
    return d;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

TEST(OptionsKeys, EveryKeyAPageWritesIsReadOutsideTheDialogOrAllowedWithItsReason) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  NoDialogs dialogs;
  qx::platform::setDialogs(&dialogs);
  QSet<QString> written;
  for (const PageEntry &e : PageTable()) {
    if (!e.make) continue;
    OptionsForm form(&prefs);
    form.ShowPage(e.index);
    ASSERT_NE(form.Page(e.index), nullptr) << e.name;
    for (const QString &key : form.Page(e.index)->WrittenKeys()) written << key;
  }
  qx::platform::setDialogs(nullptr);
  ASSERT_GT(written.size(), 100);

  const QHash<int, QStringList> names = namesByRow();
  const QSet<QString> reads = productReads();
  ASSERT_TRUE(reads.contains(QStringLiteral("FrontEnd_Sticky"))) << "the sources were not found";
  QStringList unread, allowedButRead;
  for (const QString &key : written) {
    const S::Row *row = S::FindRow(key);
    ASSERT_NE(row, nullptr) << key.toStdString();
    const QStringList rowNames = names.value(int(row - S::kRows));
    ASSERT_FALSE(rowNames.isEmpty()) << "no schema constant for " << key.toStdString();
    bool read = false;
    for (const QString &name : rowNames) read = read || reads.contains(name);
    if (!read && !allowList().contains(key)) unread << key;
    if (read && allowList().contains(key)) allowedButRead << key;
  }
  unread.sort();
  allowedButRead.sort();
  EXPECT_TRUE(unread.isEmpty()) << "written by an options page, read by nothing outside options/:\n  "
                                << unread.join(QStringLiteral("\n  ")).toStdString();
  // The list stays short: an entry whose key is read now is taken off.
  EXPECT_TRUE(allowedButRead.isEmpty()) << "on the allow-list but read outside options/ (take them off):\n  "
                                        << allowedButRead.join(QStringLiteral("\n  ")).toStdString();
  for (auto it = allowList().begin(); it != allowList().end(); ++it)
    EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString() << " has no reason";
}

}  // namespace
