#pragma once
// Colour arithmetic, gradient fills and a bounded text copy, shared by the skin and language
// lists of the options dialog, the start-options window, the core and the playlist.
//
// Colours here are COLORREF values: red in the lowest byte, then green, then blue; the top
// byte is ignored (and returned as 0).
#include <QObject>
#include <QPainter>
#include <QString>

#include <cstdint>

using TColorRef = std::uint32_t;

TColorRef MakeColor(int red, int green, int blue);
inline int ColorRed(TColorRef c) { return int(c & 0xFF); }
inline int ColorGreen(TColorRef c) { return int((c >> 8) & 0xFF); }
inline int ColorBlue(TColorRef c) { return int((c >> 16) & 0xFF); }
QColor ColorRefToQColor(TColorRef c);

// Each channel: ((255 - alpha) * channel of `colour`) / 256 + (channel of `other` * alpha) / 256,
// alpha 0..255 (clamped): 0 keeps `colour`, 255 gives almost `other`.
TColorRef BlendColor(TColorRef colour, TColorRef other, int alpha);
// Each channel + delta, limited to 0..255.
TColorRef ShiftColor(TColorRef colour, int delta);

void FillSolidRect(QPainter &painter, int left, int top, int width, int height, TColorRef colour);
// Two-colour linear gradient from the left (or top, when `vertical`) edge in colour1 to the
// right (bottom) edge in colour2; `swap` exchanges the colours first.
void GradientRect(QPainter &painter, int left, int top, int width, int height, TColorRef colour1,
                  TColorRef colour2, bool swap, bool vertical);
// Gouraud fill of two triangles over the rectangle's corners (top-left, top-right,
// bottom-right, bottom-left colours). Normally the triangles are (TL, TR, BL) and (TR, BR, BL);
// with `mirror` the top pair and the bottom pair of colours are exchanged and the triangles
// are (TL, TR, BR) and (TL, BR, BL).
void FourCornerGradient(QPainter &painter, int left, int top, int width, int height,
                        TColorRef topLeft, TColorRef topRight, TColorRef bottomRight,
                        TColorRef bottomLeft, bool mirror);
// A glossy four-quarter gradient from `base`, blended toward `blendTo` by `alpha`.
void DrawGlossGradient(QPainter &painter, int left, int top, int width, int height,
                       TColorRef base, TColorRef blendTo, int alpha, bool raised);

// Copies `count` characters of `text` from 1-based `start` into `dest`. Nothing happens when
// `text` is empty or start or count is 0 or less; dest becomes empty when start lies beyond
// the end.
void SafeCopy(const QString &text, int start, int count, QString &dest);

// Repaints controls when the system hides or shows keyboard accelerators. Qt repaints those
// itself, so this object only exists for the owners that create it; it does nothing.
class TVistaAltFix : public QObject {
  Q_OBJECT
public:
  explicit TVistaAltFix(QObject *owner = nullptr) : QObject(owner) {}
};
