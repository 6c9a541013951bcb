#pragma once
// Files that belong to a media file: the video beside a subtitle file, the subtitle beside a
// video file, and the folder and name of a screenshot of the current frame. Plain routines
// without state. Sibling files are looked up without regard to letter case.
#include <QString>

#include <cstdint>

class CXMLPrefs;

// The first of Path with the extension ".avi", ".mkv", ".mp4", ".mpg", ".ogm", ".wmv" (in this
// order) that exists; otherwise empty when `clear`, else Path itself.
QString FindVideoForSubtitle(const QString &path, bool clear);
// The same with ".srt", ".ssa", ".ass".
QString FindSubtitleForVideo(const QString &path, bool clear);

// What the screenshot folder rule reads besides the media name.
struct TScreenshotDirInputs {
  int format = 2;             // "App.ScreenShotFormat": 0 BMP, 1 JPG, else PNG
  QString shotDir;            // "App.ScreenShotDir"
  bool relatedDir = false;    // "Video.CreateRelatedDirectoryName"
  std::int64_t positionMs = 0;
  QString picturesDir;        // the user's pictures folder
  QString documentsDir;       // the user's documents folder
};
// The inputs from the settings and the user's standard folders.
TScreenshotDirInputs ScreenshotDirInputsFor(const CXMLPrefs &prefs, std::int64_t positionMs);
// "H-MM-SS-mmm" of a position; a position of 0 or less gives "0-00-00-000".
QString ScreenshotStamp(std::int64_t ms);
// The folder (with a trailing "/") for screenshots of `fileName`, followed by
// "<base>-<stamp>.<ext>" when `withName` (the base cut, never inside a UTF-8 character, so that
// the name fits 255 bytes). The folder is created when missing; when it cannot be created or
// written, the documents folder is used. `forceBmp` forces ".bmp".
QString DetermineScreenshotDir(const QString &fileName, bool withName, bool forceBmp,
                               const TScreenshotDirInputs &in);
// `path` when no entry (a file, a folder, a link, even a dangling one) has that name; else the
// first free "<name> (2).<ext>", "<name> (3).<ext>", ...: a screenshot never takes the name of
// a file the user has (two films of one name shot at one position). Each name fits 255 bytes:
// the part before the stamp ("-H-MM-SS-mmm") gives up its end, never inside a UTF-8 character.
QString FreeScreenshotName(const QString &path);
