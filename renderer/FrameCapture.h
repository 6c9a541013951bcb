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

  // Saves an image in the format of a code (0 BMP, 1 JPEG, 2 PNG; quality for JPEG).
  static bool writeImage(const QImage &image, const QString &path, int formatCode,
                         int quality = 90);
  static QString extension(int formatCode);
  // "H:MM:SS" of a time in milliseconds.
  static QString formatTime(int64_t ms);

 private:
  MpvEngine &engine_;
};

}  // namespace km
