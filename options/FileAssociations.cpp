/*
 * Turns the user's checked and unchecked file types into desktop defaults, and reads back which
 * types the player holds now. Both directions go through mimeTypes(), which maps an extension to
 * the same MIME types each time, so what apply() claims is what associated() later tests. apply()
 * sorts the types into those to take and those to give back, writes the MIME package, icons and
 * desktop entry that the defaults refer to, and changes the defaults after them.
 */
#include "options/FileAssociations.h"

#include "core/LanguageManager.h"
#include "options/IconPack.h"

#include <QMimeDatabase>

#include <algorithm>

namespace qx::options {

namespace {

const QString kOwner = QStringLiteral("Velvane QX");
const QString kPackage = QStringLiteral("velvane-qx.xml");
const QString kAppIcon = QStringLiteral("velvane-qx");

// Application types pass for video and audio too, because some media containers are registered
// under "application/" (application/ogg, for one). Text types never pass, since claiming one would
// make the player the default for all files of that text type.
bool fits(const QString &mime, const QString &type) {
  if (type == QLatin1String("V")) return mime.startsWith(QLatin1String("video/")) || mime.startsWith(QLatin1String("application/"));
  if (type == QLatin1String("A")) return mime.startsWith(QLatin1String("audio/")) || mime.startsWith(QLatin1String("application/"));
  return !mime.startsWith(QLatin1String("text/"));
}

// Also escapes double quotes, which the attribute values built in apply() need.
QByteArray xmlEscaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

}  // namespace

FileAssociations::FileAssociations(QString exe, platform::DesktopIntegration desktop)
    : exe_(std::move(exe)), desktop_(std::move(desktop)) {}

QString FileAssociations::ownMimeType(const QString &ext) {
  return QStringLiteral("application/x-velvane-") + ext.toLower();
}

QStringList FileAssociations::mimeTypes(const FileTypeRow &row) {
  QStringList out;
  const QString own = ownMimeType(row.id);
  // Only the name "x.avi" is looked up for the id "AVI", so no file has to exist. The own type is
  // skipped because the database may know it from an earlier apply(); it comes back only through
  // the fallback below.
  for (const QMimeType &m : QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + row.id.toLower())) {
    const QString name = m.name();
    if (name != own && fits(name, row.type) && !out.contains(name)) out << name;
  }
  // The result is never empty, and associated() relies on that: all_of over an empty list would
  // count the row as associated.
  if (out.isEmpty()) out << own;
  return out;
}

bool FileAssociations::associated(const QVector<FileTypeRow> &rows, QSet<QString> *ids, QString *error) const {
  ids->clear();
  platform::MimeAppsList list;
  if (!desktop_.readMimeApps(&list, error)) return false;
  for (const FileTypeRow &row : rows) {
    const QStringList mimes = mimeTypes(row);
    if (std::all_of(mimes.begin(), mimes.end(), [&](const QString &m) { return list.defaultApp(m) == desktopId(); }))
      ids->insert(row.id);
  }
  return true;
}

bool FileAssociations::apply(const QVector<Choice> &choices, QString *error) const {
  // The user's list first: nothing is written when it cannot be changed.
  platform::MimeAppsList list;
  if (!desktop_.readMimeApps(&list, error) || !desktop_.mimeAppsWritable(error)) return false;

  // A MIME type shared by several extensions is listed once, and a checked row wins over an
  // unchecked one. If A is checked, B is not and both map to the same type, that type is in take
  // and stays out of giveBack. This is why the checked rows are gone through first.
  QStringList take, giveBack;
  QVector<QPair<QString, QString>> ownTypes;  // mime, extension
  for (const Choice &c : choices) {
    if (!c.checked) continue;
    for (const QString &m : mimeTypes(c.row)) {
      if (take.contains(m)) continue;
      take << m;
      if (m == ownMimeType(c.row.id)) ownTypes.append({m, c.row.id});
    }
  }
  for (const Choice &c : choices)
    if (!c.checked)
      for (const QString &m : mimeTypes(c.row))
        if (!take.contains(m) && !giveBack.contains(m)) giveBack << m;

  if (!ownTypes.isEmpty()) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    // Declares a type for each checked row that fell back to its own one; an id "XYZ" gets the
    // glob "*.xyz". Rows with a type known to the system are skipped.
    for (const Choice &c : choices) {
      const QString m = ownMimeType(c.row.id);
      if (!c.checked || !std::any_of(ownTypes.begin(), ownTypes.end(), [&](const auto &t) { return t.first == m; })) continue;
      xml += "  <mime-type type=\"" + xmlEscaped(m) + "\">\n    <comment>" + xmlEscaped(c.row.desc.trimmed()) +
             "</comment>\n    <glob pattern=\"*." + xmlEscaped(c.row.id.toLower()) + "\"/>\n  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    desktop_.writeMimePackage(kPackage, xml);
  } else {
    desktop_.removeMimePackage(kPackage);
  }

  for (const Choice &c : choices) {
    const QStringList mimes = mimeTypes(c.row);
    for (const QString &m : mimes) {
      const QString name = platform::DesktopIntegration::mimeIconName(m);
      // Icons are installed for checked rows only. An unchecked row loses its icon only for types
      // in giveBack, so a type still held through another checked row keeps its icon.
      if (c.checked)
        desktop_.installIcon(QStringLiteral("mimetypes"), name, c.icon.isNull() ? IconPack::programIcon(32) : c.icon, kOwner);
      else if (giveBack.contains(m))
        desktop_.removeIcon(QStringLiteral("mimetypes"), name, kOwner);
    }
  }

  if (!take.isEmpty()) {
    desktop_.installIcon(QStringLiteral("apps"), kAppIcon, IconPack::programIcon(48), kOwner);
    const QString program = platform::DesktopIntegration::execProgram(exe_);
    // Folders and discs are added to this copy only. The entry offers them, but changeDefaults()
    // gets take, so their default program is not changed.
    QStringList offered = take;
    // Folders open with the player ("Play in"); discs are offered to it.
    if (integration_.folderVerbs) offered << QStringLiteral("inode/directory");
    if (integration_.autoPlay)
      offered << QStringLiteral("x-content/video-dvd") << QStringLiteral("x-content/video-bluray")
              << QStringLiteral("x-content/video-vcd") << QStringLiteral("x-content/audio-cdda");
    // The three-argument arg() fills all markers in one pass, so a "%1" inside the program path is
    // not replaced again, and %f stays because it has no digit. The join puts ";" between the
    // types and the format adds the last one: "video/mp4;inode/directory;".
    QString entry = QStringLiteral(
                        "[Desktop Entry]\nType=Application\nName=Velvane\nGenericName=Media Player\n"
                        "Exec=%1 %f\nIcon=%2\nTerminal=false\nCategories=AudioVideo;Player;\nMimeType=%3;\n")
                        .arg(program, kAppIcon, offered.join(QLatin1Char(';')));
    // The folder verbs as the entry's actions: play, and add to the playlist ("/ADD").
    if (integration_.folderVerbs)
      entry += QStringLiteral("Actions=PlayIn;Enqueue;\n\n[Desktop Action PlayIn]\nName=%1\nExec=%3 %F\n\n"
                              "[Desktop Action Enqueue]\nName=%2\nExec=%3 /ADD %F\n")
                   .arg(Translate("Shell.PlayIn"), Translate("Shell.Enqueue"), program);
    desktop_.writeDesktopEntry(desktopId(), entry.toUtf8());
  }
  // The entry is written before the defaults name it and, when nothing is taken, removed only
  // after they have let go of it, so no default points to an entry that is gone.
  if (!desktop_.changeDefaults(desktopId(), take, giveBack, error)) return false;
  if (take.isEmpty()) {
    desktop_.removeDesktopEntry(desktopId());
    desktop_.removeIcon(QStringLiteral("apps"), kAppIcon, kOwner);
  }
  return true;
}

}  // namespace qx::options
