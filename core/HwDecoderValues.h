#pragma once
// The video decoder's two hardware decoding values, kept in the current user's registry store
// under one key: how strictly a stream is checked before the hardware decodes it, and whether
// standard-definition pictures are decoded in software. The options' decoder page edits them;
// the playback side hands them to the renderer library with every set-up.
#include <QString>

struct THwDecoderValues {
  // 0 full check, 1 without the level check, 2 without the reference-frames check, 3 none.
  int compatCheck = 3;
  bool offForSD = true;
};

class HwDecoderValues {
 public:
  static const QString &Key();
  // The stored values; a missing key gives the defaults (no check, SD in software), a value
  // that is missing or outside its range gives that value's default.
  static THwDecoderValues Read();
  // True when the key exists.
  static bool Stored();
  // Creates the key when needed and writes both values; false when the store refused.
  static bool Write(const THwDecoderValues &values);
};
