#pragma once
// Pictures of the video: screenshots of the shown frame, packs of screenshots spread over the
// file, and thumbnail sheets made from a second, invisible decoder so the picture on screen
// never jumps. Pictures are written as BMP, JPEG or PNG by format code.
#include "renderer/KMRendererApi.h"

#include <QImage>
#include <QString>

namespace km {

class MpvEngine;

class FrameCapture {
 public:
  explicit FrameCapture(MpvEngine &engine) : engine_(engine) {}

  // The frame on screen (with subtitles); a null image when there is none.
  QImage currentFrame();
  // Writes the frame, optionally stamped with its time and the information text.
  HRESULT saveScreenshot(const QString &path, int formatCode, bool timeStamp,
                         const QString &info);
  // `count` screenshots at evenly spaced times. `base` is a folder (files "<media>_NNN.ext"
  // inside it) or a path prefix. Playback is paused meanwhile; the caller seeks back.
  HRESULT saveScreenshotsPack(const QString &base, int formatCode, int count, bool timeStamp,
                              const QString &info);
  // Writes a sheet of rows x cols frames of the open file with a header of its properties.
  HRESULT saveThumbnails(const TThumbnailParams &p);

  // What writeImage may do to a file already named `path`.
  enum class Existing { Keep, Replace };
  // Saves an image in the format of a code (0 BMP, 1 JPEG, 2 PNG; quality for JPEG), in one
  // step: the picture is made in memory, written to a temporary file beside `path` and renamed
  // to it, so a failure (a full disk) leaves the folder as it was. A link at `path` is never
  // followed: Replace puts the file in the link's place, Keep fails when anything has the name.
  static bool writeImage(const QImage &image, const QString &path, int formatCode, int quality = 90,
                         Existing existing = Existing::Replace);
  static QString extension(int formatCode);
  // "H:MM:SS" of a time in milliseconds.
  static QString formatTime(int64_t ms);

 private:
  MpvEngine &engine_;
};

}  // namespace km
