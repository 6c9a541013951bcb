// The editor's skin-archive associations in the test's private XDG environment: the desktop
// opens the type with the editor afterwards, the previous owner is kept and given back,
// another program's later claim is left alone, and a settings layout of another version
// removes the editor's associations when the real editor starts.
#include <algorithm>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "TestEnv.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorAssociations.h"

using namespace qx::skineditor;
using qx::platform::RegistryStore;

namespace {

void xdgMime(const QStringList &args) {
  QProcess p;
  p.start(QStringLiteral("xdg-mime"), args);
  p.waitForFinished(20000);
}

// A program of its own that claims the type first.
void installOther(const QString &id, const QString &mime) {
  const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
  QDir().mkpath(apps);
  QFile f(apps + QLatin1Char('/') + id);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=" + mime.toUtf8() + ";\n");
  f.close();
  xdgMime({QStringLiteral("default"), id, mime});
}

// The desktop only offers programs that exist.
QString editorExe() { return qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"); }

RegistryStore &reg() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }

}  // namespace

TEST(EditorAssociations, AssociateKeepsThePreviousOwnerAndGivesItBack) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
  const QString mime = EditorAssociations::mimeType(QStringLiteral("qxs"));
  installOther(QStringLiteral("other-viewer.desktop"), mime);
  ASSERT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("other-viewer.desktop"));
  reg().createKey(QStringLiteral("Software\\Classes\\.qxs"));
  reg().writeString(QStringLiteral("Software\\Classes\\.qxs"), QString(), QStringLiteral("Other.qxs"));

  EditorAssociations::Assoc(QStringLiteral("qxs"), editorExe());
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("qxse.desktop"));
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QStringLiteral("QXSE.qxs"));
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\.qxs"), QStringLiteral("QXSE_Backup")),
            QStringLiteral("Other.qxs"));
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\QXSE.qxs\\Shell\\Open\\Command"), QString()),
            QLatin1Char('"') + editorExe() + QStringLiteral("\" \"%1\""));
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/applications/qxse.desktop");
  QFile f(desktop);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("Exec=" + editorExe().toUtf8() + " %f"));
  // Associating twice keeps the first backup.
  EditorAssociations::Assoc(QStringLiteral("qxs"), editorExe());
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\.qxs"), QStringLiteral("QXSE_Backup")),
            QStringLiteral("Other.qxs"));

  EditorAssociations::Unassoc(QStringLiteral("qxs"));
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("other-viewer.desktop"));
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QStringLiteral("Other.qxs"));
  EXPECT_FALSE(reg().readString(QStringLiteral("Software\\Classes\\.qxs"), QStringLiteral("QXSE_Backup")));
  EXPECT_FALSE(reg().keyExists(QStringLiteral("Software\\Classes\\QXSE.qxs")));
}

TEST(EditorAssociations, AnotherProgramsLaterClaimIsLeftAlone) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
  const QString mime = EditorAssociations::mimeType(QStringLiteral("qxz"));
  EditorAssociations::Assoc(QStringLiteral("qxz"), editorExe());
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("qxse.desktop"));
  // Nobody had it before: removing takes the editor's default line away (the editor stays
  // one of the programs that can open the type).
  EditorAssociations::Unassoc(QStringLiteral("qxz"));
  QFile list(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_FALSE(list.readAll().contains(mime.toUtf8() + "=qxse.desktop"));
  list.close();
  // Another program took the registry record: removing changes nothing.
  EditorAssociations::Assoc(QStringLiteral("qxz"), editorExe());
  reg().writeString(QStringLiteral("Software\\Classes\\.qxz"), QString(), QStringLiteral("Thief.qxz"));
  EditorAssociations::Unassoc(QStringLiteral("qxz"));
  EXPECT_EQ(reg().readString(QStringLiteral("Software\\Classes\\.qxz"), QString()), QStringLiteral("Thief.qxz"));
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("qxse.desktop"));
}

TEST(EditorAssociations, OldSettingsLayoutRemovesThemWhenTheEditorStarts) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
  const QString mime = EditorAssociations::mimeType(QStringLiteral("qxs"));
  installOther(QStringLiteral("before.desktop"), mime);
  EditorAssociations::Assoc(QStringLiteral("qxs"), editorExe());
  reg().createKey(QStringLiteral("Software\\QXSE\\Main"));
  reg().writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("SettingsVer"), 3);
  ASSERT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("qxse.desktop"));

  QProcess editor;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  editor.setProcessEnvironment(env);
  editor.setWorkingDirectory(qxtest::freshDir(QStringLiteral("cwd")));
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  // The editor removes them while it starts; a loaded machine may take a while.
  for (int waited = 0; waited < 15000 && EditorAssociations::queryDefault(mime) != QStringLiteral("before.desktop");
       waited += 250)
    QThread::msleep(250);
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  EXPECT_EQ(EditorAssociations::queryDefault(mime), QStringLiteral("before.desktop"));
  RegistryStore::reloadAll();
  EXPECT_NE(reg().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("SettingsVer")), 3);
}

// An associated skin file shows the editor's icon where the desktop lists files: the desktop's
// file information names the type's icon, and the user's icon theme holds the editor's picture
// under that name; the editor's entry names its own icon.
TEST(EditorAssociations, AssociatedSkinFilesTakeTheEditorsIcon) {
  if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) GTEST_SKIP() << "no gio";
  EditorAssociations::Assoc(QStringLiteral("qxs"), editorExe());
  const QString file = qxtest::freshDir(QStringLiteral("icon")) + QStringLiteral("/Blue.qxs");
  qxtest::writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  QProcess gio;
  gio.start(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::icon"), file});
  ASSERT_TRUE(gio.waitForFinished(20000));
  const QString info = QString::fromUtf8(gio.readAllStandardOutput());
  const QString name = QStringLiteral("application-x-qxs-skin");
  EXPECT_TRUE(info.contains(name)) << info.toStdString();
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QImage icon(data + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + name + QStringLiteral(".png"));
  ASSERT_FALSE(icon.isNull()) << "no icon of the type in the user's theme";
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), EditorAssociations::editorIcon(48));
  EXPECT_FALSE(QImage(data + QStringLiteral("/icons/hicolor/48x48/apps/velvane-qxse.png")).isNull());
  QFile entry(data + QStringLiteral("/applications/qxse.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  EXPECT_TRUE(text.contains("\nIcon=velvane-qxse\n"));
  // The texts the desktop shows of the entry and of the types are English, as the editor is.
  EXPECT_TRUE(text.contains("\nName=Velvane Skin Editor\n")) << text.constData();
  EXPECT_TRUE(text.contains("\nComment=Create and edit skins for the Velvane player\n")) << text.constData();
  QFile package(data + QStringLiteral("/mime/packages/qxse-skins.xml"));
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  const QByteArray xml = package.readAll();
  EXPECT_EQ(xml.count("<comment>Velvane skin</comment>"), 2) << xml.constData();
  for (const QByteArray &t : {text, xml})
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](char c) { return uchar(c) < 0x80; })) << t.constData();
  EditorAssociations::Unassoc(QStringLiteral("qxs"));
}
