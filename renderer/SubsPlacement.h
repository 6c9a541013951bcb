#pragma once
// Where text subtitles sit in the picture: the subtitle record's alignment code and margins
// turned into mpv's alignment and margin options.
//
// The alignment code follows a numeric keypad: 1 2 3 along the bottom (left, centre, right),
// 4 5 6 across the middle, 7 8 9 along the top. Any other code means bottom centre, the
// default. Margins are pixels of a 288-line picture, the same reference the font size uses;
// mpv measures its margins on a 720-line scale, hence the factor 2.5. mpv has one horizontal
// and one vertical margin, so the margin of the edge the text is aligned to is taken (for
// centred text, the mean of both edges).
//
// mpv's alignment options move only plain text subtitles; ASS and SSA files keep their own
// styles. A position other than the default is forced on their styles too (mpv's forced
// style "Alignment="). libass takes a forced alignment in SSA's numbering for both kinds of
// file (1 2 3 bottom, 5 6 7 top, 9 10 11 middle, left to right), so the keypad code is
// converted; the default position leaves the files' own placement alone.
#include <algorithm>
#include <cstdint>

namespace km {

struct SubsPlacement {
  const char *alignX;  // "left", "center" or "right"
  const char *alignY;  // "top", "center" or "bottom"
  int marginX;         // mpv scaled pixels
  int marginY;
  int forcedAlignment;  // SSA numbering for the forced style; 0: the files keep their own
};

inline SubsPlacement PlaceSubtitles(int32_t code, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom) {
  if (code < 1 || code > 9) code = 2;
  const int column = (code - 1) % 3;  // 0 left, 1 centre, 2 right
  const int row = (code - 1) / 3;     // 0 bottom, 1 middle, 2 top
  auto scaled = [](int32_t margin) { return std::max<int32_t>(0, margin) * 5 / 2; };
  static const char *const kX[] = {"left", "center", "right"};
  static const char *const kY[] = {"bottom", "center", "top"};
  static const int kSsaRow[] = {0, 8, 4};
  SubsPlacement p{kX[column], kY[row], 0, 0, code == 2 ? 0 : column + 1 + kSsaRow[row]};
  p.marginX = column == 0   ? scaled(left)
              : column == 2 ? scaled(right)
                            : (scaled(left) + scaled(right)) / 2;
  p.marginY = row == 0   ? scaled(bottom)
              : row == 2 ? scaled(top)
                         : (scaled(top) + scaled(bottom)) / 2;
  return p;
}

// How big text subtitles are drawn for the record's resolution choice: 0 the desktop's (the
// text keeps its size in screen pixels whatever the window), 1 the video's (text and picture
// subtitles scale with the picture), 2 a picture of `width` x `height` fitted into the video
// (its width first made a multiple of 32 with the MOD32 fix). The font size counts lines of a
// 288-line picture for choices 0 and 1 and of the fitted picture for 2; `fontFactor` turns it
// into mpv's 720ths of the picture height. `videoAspect` is the picture's width / height.
struct SubsResolution {
  bool scaleByWindow;      // the text follows the window's size
  bool imagesAtVideoSize;  // picture subtitles are drawn at the video's size
  double fontFactor;
};

inline SubsResolution SubsResolutionFor(int32_t choice, int32_t width, int32_t height, bool mod32,
                                        double videoAspect) {
  constexpr double kBase = 720.0 / 288.0;
  if (choice == 0) return {false, false, kBase};
  if (choice != 2 || width <= 0 || height <= 0 || videoAspect <= 0) return {true, true, kBase};
  const double w = mod32 ? double((int64_t(width) + 31) / 32 * 32) : double(width);
  // The fitted picture spans the video's height, or its width when the picture is wider.
  return {true, true, std::min(720.0 / height, 720.0 * videoAspect / w)};
}

// The band kept free below the picture for the vertical padding choice 0 (none) to 4, as a
// fraction of the window's height.
inline double SubsPaddingRatio(int32_t choice) { return std::clamp<int32_t>(choice, 0, 4) * 0.05; }

}  // namespace km
