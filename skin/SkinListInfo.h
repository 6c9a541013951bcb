#pragma once
// SkinListInfo: what the skin lists (the Interface page's and the first-start dialog's) show of
// one skin: its preview picture and the texts of its information file ("SkinInfo.txt", lines of
// key=value: SkinTitle, SkinAuthor, SkinVer, SkinWWW, SkinCmt), read from a skin folder or from
// a skin package (a ZIP archive). Below both windows' subsystems, so the two read skins alike;
// the names keep the options page's namespace. The readers take files the user put beside the program: they never throw,
// read at most a bounded amount (the archive reader's limits) and say why an entry is skipped.
// Any thread; no shared state.
#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace qx::options {

struct SkinListTexts {
  QString title, author, version, www, comment;
};

// The texts of an information file (BOM, UTF-8 or Windows-1251 text; keys without regard to
// case, the first line of a key wins). A folder skin's title is the part between "[" and "]"
// when it has both, trimmed.
SkinListTexts ParseSkinInfo(const QByteArray &bytes, bool folderSkin);

struct SkinPackageInfo {
  bool listed = false;     // false: the package is not listed (`why` says why)
  QString why;             // the log line of a skipped package
  QImage preview;          // null when the package has none that reads
  SkinListTexts texts;
};

// A skin package in `stream`: listed only when it opens as an archive and holds both
// "preview.png" and "SkinInfo.txt" (member names without regard to case).
SkinPackageInfo ReadSkinPackage(QIODevice *stream);

}  // namespace qx::options
