#pragma once
// The AviSynth script handed to the renderer in place of the media file: a template from
// the program's "Plugins/AviSynth" folder with "{SOURCE}" and "{PLUGS}" filled in.
#include <QByteArray>
#include <QString>

// The template text with every "{SOURCE}" (letters compared without case) replaced by the
// media path between double quotes and every "{PLUGS}" by `pluginsDir`. One pass: text that
// a replacement inserts is never searched again, so a media path holding "{PLUGS}" stays intact.
QString ExpandAviSynthTemplate(const QString &templateText, const QString &mediaPath,
                               const QString &pluginsDir);

// Text of a template file: a byte-order mark (UTF-8, UTF-16 LE or BE) decides and is kept as
// U+FEFF at the start; without one, bytes that look like UTF-16 LE are read as such, anything
// else as UTF-8 or, failing that, Windows-1251.
QString decodeAviSynthTemplate(const QByteArray &bytes);

// Templates are a few lines; a file larger than this (bytes) is not read.
inline constexpr qint64 kMaxAviSynthTemplateBytes = 1 << 20;

// Reads the template file (see decodeAviSynthTemplate), expands it and writes the result, UTF-16 LE with
// nothing added, to `targetPath`, replacing an older file. False with `error` when the
// template is no regular file, is larger than kMaxAviSynthTemplateBytes or cannot be read, or
// when the script cannot be written.
bool WriteAviSynthScript(const QString &templatePath, const QString &mediaPath,
                         const QString &pluginsDir, const QString &targetPath,
                         QString *error = nullptr);
