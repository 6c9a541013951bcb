// The main window's end at the system's request and the unsaved skin it keeps: written into
// the settings folder as the request comes, offered back at the next start.
#include "skineditor/FormMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

namespace qx::skineditor {

using platform::DialogButton;
using platform::DialogIcon;

QString TFormMain::keptSkinsDir() {
  QString base = QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(base + QStringLiteral("/Velvane/QXSE-unsaved"));
}

void TFormMain::endOnRequest() {
  if (!m_endingOnRequest) {
    m_endingOnRequest = true;
    m_trace.trace(QStringLiteral("Termination requested by the system"));
    keepUnsavedSkin();
    StoreFormPlacement();
  }
  // Every event loop ends, a dialog's or a menu's too; main() then destroys the window, which
  // stores the settings.
  QCoreApplication::exit(0);
}

void TFormMain::keepUnsavedSkin() {
  if (!m_model.SkinModified) return;
  const QString dir = keptSkinsDir();
  QString why;
  if (!platform::makePrivateFolder(dir, &why)) {
    m_trace.trace(QStringLiteral("The unsaved skin cannot be kept: ") + dir + QLatin1Char(' ') + why);
    return;
  }
  const QString base = dir + QStringLiteral("/skin-") + QString::number(::getpid());
  QString error;
  // The skin first, then where it came from: a skin without that note is offered as a new one.
  if (!SkinPackageWriter(m_model, &m_trace).SaveSkin(base + QStringLiteral(".qxs"), false, &error, &m_lng)) {
    m_trace.trace(QStringLiteral("The unsaved skin cannot be kept: ") + error);
    return;
  }
  const QString origin = (SkinIsFolder ? QStringLiteral("folder\n") : QStringLiteral("archive\n")) + SkinFileName;
  platform::writeFileAtomically(base + QStringLiteral(".txt"), origin.toUtf8(), &error);
  m_trace.trace(QStringLiteral("The unsaved skin is kept in ") + base + QStringLiteral(".qxs"));
}

void TFormMain::offerKeptSkin() {
  const QDir dir(keptSkinsDir());
  const QFileInfoList kept =
      dir.entryInfoList({QStringLiteral("skin-*.qxs")}, QDir::Files, QDir::Time | QDir::Reversed);
  if (kept.isEmpty()) return;
  // Taken out of the folder by a rename, which only one editor starting now can do.
  const QString name = kept.first().absoluteFilePath();
  const QString taken = dir.filePath(QStringLiteral("taken-%1.qxs").arg(::getpid()));
  if (::rename(QFile::encodeName(name).constData(), QFile::encodeName(taken).constData()) != 0) return;
  const QString notePath = name.chopped(4) + QStringLiteral(".txt");
  QByteArray note;
  platform::readRegularFile(notePath, 64 * 1024, &note);
  QFile::remove(notePath);
  const QStringList lines = QString::fromUtf8(note).split(QLatin1Char('\n'));
  const bool folder = lines.value(0) == QLatin1String("folder");
  const QString origin = lines.value(1);

  QString shown = origin;
  while (shown.size() > 1 && shown.endsWith(QLatin1Char('/'))) shown.chop(1);
  shown = origin.isEmpty() ? QStringLiteral("NewSkin.qxs") : QFileInfo(shown).fileName();
  const DialogButton answer = platform::dialogs().message(
      this, m_lng.get("Main.KeptSkin").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(shown),
      QCoreApplication::applicationName(), DialogIcon::Question, {DialogButton::Yes, DialogButton::No}, DialogButton::Yes);
  if (answer == DialogButton::Yes) {
    auto loaded = std::make_unique<SkinModel>();
    const LoadResult r = SkinPackageReader(*loaded, m_lng, &m_trace).loadArchive(taken);
    afterLoad(r.ok ? loaded.get() : nullptr, taken, false, r.messages, false);
    if (r.ok) {
      // The skin as it was, still to be saved, to the file it came from.
      SkinFileName = origin;
      SkinIsFolder = folder && !origin.isEmpty();
      SkinFolder = SkinIsFolder ? origin : QString();
      setCaptionFor(shown);
      m_model.SkinModified = true;
      updateCaption();
      m_trace.trace(QStringLiteral("The kept unsaved skin is open again: ") + shown);
    }
  }
  QFile::remove(taken);
}

}  // namespace qx::skineditor
