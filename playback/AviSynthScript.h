#pragma once
// The AviSynth script handed to the renderer in place of the media file: a template from
// the program's "Plugins/AviSynth" folder with "{SOURCE}" and "{PLUGS}" filled in.
#include <QString>

// The template text with every "{SOURCE}" (letters compared without case) replaced by the
// media path between double quotes and every "{PLUGS}" by `pluginsDir`. One pass: text that
// a replacement inserts is never searched again, so a media path holding "{PLUGS}" stays intact.
QString ExpandAviSynthTemplate(const QString &templateText, const QString &mediaPath,
                               const QString &pluginsDir);

// Reads the template file (UTF-16 LE), expands it and writes the result, UTF-16 LE with
// nothing added, to `targetPath`, replacing an older file. False with `error` when the
// template cannot be read or the script cannot be written.
bool WriteAviSynthScript(const QString &templatePath, const QString &mediaPath,
                         const QString &pluginsDir, const QString &targetPath,
                         QString *error = nullptr);
