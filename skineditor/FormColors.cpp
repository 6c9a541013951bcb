/*
 * Edits a column of pixels in the skin's picture "Color" through a column of cells, writing each
 * change into the live model and holding a copy of the picture to undo it. FormShow finds the
 * set's area, takes the copy and fills the cells; setCell then paints a cell and writes its pixel,
 * and follow makes the preview take up the result. OK, Cancel and closing all end in done, which
 * puts the copy back unless btOkClick has set m_accepted. The one-colour buffer is shown as a
 * swatch, three spin boxes and a hex field, and m_armed keeps these from setting each other off.
 */
#include "skineditor/FormColors.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "skineditor/FormMain.h"
#include "skineditor/PreviewBuilder.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/PreviewWindows.h"

namespace qx::skineditor {

namespace {
// Indexed by mode in the same order as kRowGroups and the ids in setId, so a change of order must
// be made in all three.
const char *const kTitleKeys[6] = {"Colors.PL", "Colors.Menu", "Colors.FOD_TV", "Colors.SOD_TV", "Colors.CAP", "Colors.OSD"};
// Row labels are "Colors.<group>.<row>"; both chooser sets share the group "TV".
const char *const kRowGroups[6] = {"PL", "Menu", "TV", "TV", "CAP", "OSD"};

// The colour is also stored as a property of the label, which cellColor reads back; the style
// sheet alone would have to be parsed.
void paintCell(QLabel *cell, const QColor &c) {
  cell->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(c.name()));
  cell->setProperty("color", c);
}
}  // namespace

// Area ids within the picture "Color". Set 4 is the area "QXCaption" although its texts use "CAP".
// A number outside 0-5 gives an empty string instead of reading past the table.
const char *TFormColors::setId(int set) {
  static const char *const ids[6] = {"PL", "Menu", "FOD_TV", "SOD_TV", "QXCaption", "OSD"};
  return set >= 0 && set < 6 ? ids[set] : "";
}

// Builds the widgets once for all later showings. m_armed stays false until the end, so values set
// during construction don't count as edits.
TFormColors::TFormColors(TFormMain &main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("FormColor"));
  setMinimumSize(400, 600);
  resize(472, 593);
  chooseColor = [](const QColor &initial, QWidget *p) { return QColorDialog::getColor(initial, p); };
  auto *outer = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  lbBuffer = new QLabel(this);
  ShapeBuffer = new QLabel(this);
  ShapeBuffer->setObjectName(QStringLiteral("ShapeBuffer"));
  ShapeBuffer->setFixedSize(25, 25);
  // A QLabel has no clicked signal, so presses on the swatch, and on the cells below, are caught
  // in eventFilter.
  ShapeBuffer->installEventFilter(this);
  top->addWidget(lbBuffer);
  top->addWidget(ShapeBuffer);
  auto spin = [this, top](const char *name, const QString &label) {
    auto *s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 255);
    top->addWidget(new QLabel(label, this));
    top->addWidget(s);
    // Captures this rather than the boxes, because seGreen and seBlue don't exist yet when the
    // first box is connected.
    connect(s, &QSpinBox::valueChanged, this, [this] {
      if (!m_armed) return;
      m_buffer = QColor(seRed->value(), seGreen->value(), seBlue->value());
      m_armed = false;
      // Each part is padded to two digits, so 10, 171, 0 becomes "0AAB00".
      EditBuffer->setText(QStringLiteral("%1%2%3")
                              .arg(m_buffer.red(), 2, 16, QLatin1Char('0'))
                              .arg(m_buffer.green(), 2, 16, QLatin1Char('0'))
                              .arg(m_buffer.blue(), 2, 16, QLatin1Char('0'))
                              .toUpper());
      paintCell(ShapeBuffer, m_buffer);
      m_armed = true;
    });
    return s;
  };
  seRed = spin("seRed", QStringLiteral("R:"));
  seGreen = spin("seGreen", QStringLiteral("G:"));
  seBlue = spin("seBlue", QStringLiteral("B:"));
  EditBuffer = new QLineEdit(QStringLiteral("000000"), this);
  EditBuffer->setObjectName(QStringLiteral("EditBuffer"));
  EditBuffer->setMaxLength(6);
  EditBuffer->setMaximumWidth(80);
  // textEdited comes from the user's typing and not from setText, so putting back the upper-case
  // text doesn't run this again. setText moves the cursor to the end, hence the saved position.
  connect(EditBuffer, &QLineEdit::textEdited, this, [this](const QString &t) {
    const int pos = EditBuffer->cursorPosition();
    EditBuffer->setText(t.toUpper());
    EditBuffer->setCursorPosition(pos);
    if (m_armed) setBufferFromHex(t);
  });
  top->addWidget(EditBuffer);
  top->addStretch();
  outer->addLayout(top);
  auto *grid = new QGridLayout;
  for (int i = 0; i < kRows; ++i) {
    Cells[i] = new QLabel(this);
    Cells[i]->setObjectName(QStringLiteral("Cell%1").arg(i));
    Cells[i]->setFixedSize(20, 20);
    Cells[i]->installEventFilter(this);
    CellLabels[i] = new QLabel(this);
    grid->addWidget(Cells[i], i, 0);
    grid->addWidget(CellLabels[i], i, 1);
  }
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid);
  outer->addStretch();
  auto *buttons = new QHBoxLayout;
  btCopyColors = new QPushButton(this);
  btCopyColors->setObjectName(QStringLiteral("btCopyColors"));
  btDefaultColor = new QPushButton(this);
  btDefaultColor->setObjectName(QStringLiteral("btDefaultColor"));
  btOk = new QPushButton(this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  buttons->addWidget(btCopyColors);
  buttons->addWidget(btDefaultColor);
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  outer->addLayout(buttons);
  btOk->setDefault(true);
  connect(btCopyColors, &QPushButton::clicked, this, [this] { btCopyColorsClick(); });
  connect(btDefaultColor, &QPushButton::clicked, this, [this] { btDefaultColorClick(); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  paintCell(ShapeBuffer, m_buffer);
  m_armed = true;
  UpdateLang();
}

// Refuses while the dialog is visible, so that the set can't change under a backup taken for
// another one. The mode goes in before show(), which runs FormShow. True means the dialog was
// shown, not that OK was pressed.
bool TFormColors::openSet(TFormMain &main, int set) {
  TFormColors *d = main.FormColors;
  if (!d || d->isVisible() || set < 0 || set > 5) return false;
  d->mode = set;
  d->show();
  d->raise();
  return true;
}

// Rows from m_rows on get an empty label, so FormShow calls this after it has counted the rows.
void TFormColors::UpdateLang() {
  const TLng &l = m_main.lng();
  // A backslash followed by n in the language text becomes a real line break in the tool tip.
  QString hint = l.get("Colors.Hint").replace(QLatin1String("\\n"), QLatin1String("\n"));
  for (int i = 0; i < kRows; ++i) {
    Cells[i]->setToolTip(hint);
    CellLabels[i]->setText(i < m_rows ? l.get(QStringLiteral("Colors.%1.%2").arg(QLatin1String(kRowGroups[mode])).arg(i)) : QString());
  }
  btCancel->setText(l.get("Common.Cancel"));
  btOk->setText(l.get("Common.Ok"));
  btDefaultColor->setText(l.get("Colors.Default"));
  lbBuffer->setText(l.get("Colors.ColInBuf"));
  if (mode >= 0 && mode < 6) setWindowTitle(l.get(kTitleKeys[mode]));
}

void TFormColors::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

// Starts an editing session: picture and area index, backup and row count. If the area isn't
// found, m_rows stays 0 and m_image -1, so the cells are white, the row methods return early and
// restore does nothing.
void TFormColors::FormShow() {
  SkinModel &m = m_main.model();
  btCopyColors->hide();
  m_rows = 0;
  m_image = m_area = -1;
  m_backup = QImage();
  // The result of the lookup is left in CurImage and CurArea, so both are saved before the next
  // lookup moves them.
  if (m.FindImageArea(QStringLiteral("Color"), QLatin1String(setId(mode)))) {
    m_image = m.CurImage;
    m_area = m.CurArea;
    const Bitmap &bmp = m.Images[std::size_t(m_image)].bitmap;
    if (bmp) m_backup = bmp->copy();
    // The area's height is the number of colours, limited to the cells there are: a height of 25
    // gives 18 rows, a negative one 0.
    m_rows = qBound(0, int(m.Areas[std::size_t(m_area)].Height), int(kRows));
  }
  if (mode == 2 || mode == 3) {
    btCopyColors->setText(mode == 2 ? QStringLiteral("SOD -> FOD") : QStringLiteral("FOD -> SOD"));
    const QString other = QLatin1String(setId(mode == 2 ? 3 : 2));
    // The lookup of the other set only tells whether there is something to copy from; the model's
    // current picture and area are put back after it.
    const int ci = m.CurImage, ca = m.CurArea;
    btCopyColors->setEnabled(m.FindImageArea(QStringLiteral("Color"), other));
    m.CurImage = ci;
    m.CurArea = ca;
    btCopyColors->show();
  }
  btDefaultColor->setEnabled(mode != 5);
  UpdateLang();
  QImage column;
  if (m_image >= 0) CopyAreaToBitmap(m, &column, QStringLiteral("Color"), QLatin1String(setId(mode)));
  // Row i of the set is pixel (0, i) of the copied column. valid() is false for a null image too,
  // so a row without a pixel shows white.
  for (int i = 0; i < kRows; ++i)
    paintCell(Cells[i], i < m_rows && column.valid(0, i) ? QColor(column.pixel(0, i)) : QColor(Qt::white));
  // The dialog is reused, so an earlier OK must not keep done from restoring this time.
  m_accepted = false;
}

QColor TFormColors::cellColor(int row) const { return Cells[std::size_t(row)]->property("color").value<QColor>(); }

// Returns false without writing when the set, the picture or the pixel doesn't exist. The model's
// current picture and area are put back before the first return. Rows count from the area's top:
// with PosX 4 and PosY 10, row 3 is pixel (4, 13).
bool TFormColors::writePixel(int set, int row, const QColor &c) {
  SkinModel &m = m_main.model();
  const int ci = m.CurImage, ca = m.CurArea;
  const bool found = m.FindImageArea(QStringLiteral("Color"), QLatin1String(setId(set)));
  const int img = m.CurImage, area = m.CurArea;
  m.CurImage = ci;
  m.CurArea = ca;
  if (!found) return false;
  const st_InputArea &a = m.Areas[std::size_t(area)];
  const Bitmap &bmp = m.Images[std::size_t(img)].bitmap;
  const int x = a.PosX, y = a.PosY + row;
  if (!bmp || !bmp->valid(x, y) || row >= a.Height) return false;
  // In an indexed image setPixel expects a palette index, not a colour, so a picture of low depth
  // becomes 32-bit first. Its format then differs from the backup's, which restore checks.
  if (bmp->depth() < 24) *bmp = bmp->convertToFormat(QImage::Format_RGB32);
  bmp->setPixel(x, y, c.rgb());
  return true;
}

// Doesn't call follow; the callers do so after their last row, so changing 18 rows refreshes the
// preview once.
void TFormColors::setCell(int row, const QColor &c, bool intoPicture) {
  paintCell(Cells[std::size_t(row)], c);
  if (intoPicture) writePixel(mode, row, c);
}

// setValue emits valueChanged, so m_armed is off meanwhile. Going from 000000 to FF8040, the
// handler run by the first box would otherwise store FF0000 in m_buffer.
void TFormColors::setBuffer(const QColor &c) {
  m_buffer = c;
  m_armed = false;
  paintCell(ShapeBuffer, c);
  seRed->setValue(c.red());
  seGreen->setValue(c.green());
  seBlue->setValue(c.blue());
  EditBuffer->setText(QStringLiteral("%1%2%3")
                          .arg(c.red(), 2, 16, QLatin1Char('0'))
                          .arg(c.green(), 2, 16, QLatin1Char('0'))
                          .arg(c.blue(), 2, 16, QLatin1Char('0'))
                          .toUpper());
  m_armed = true;
}

// Leaves EditBuffer alone, since the user is typing in it. Text that isn't hexadecimal, such as
// "12G", keeps the previous colour.
void TFormColors::setBufferFromHex(const QString &t) {
  // RRGGBB: the colour value (blue, green, red from the top byte) is the hexadecimal number
  // of characters 5-6, then 3-4, then 1-2 of the text, each empty where the text is shorter,
  // so "ABC" is red AB, green 0C, blue 00.
  if (t.isEmpty()) {
    m_buffer = QColor(0, 0, 0);
  } else {
    const QString full = t.left(6);
    // "FF8040" becomes "4080FF", whose lowest byte FF is red, then 80 green and 40 blue.
    const QString value = full.mid(4, 2) + full.mid(2, 2) + full.mid(0, 2);
    bool ok = false;
    const uint v = value.toUInt(&ok, 16);
    if (!ok) return;
    m_buffer = QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
  }
  m_armed = false;
  paintCell(ShapeBuffer, m_buffer);
  seRed->setValue(m_buffer.red());
  seGreen->setValue(m_buffer.green());
  seBlue->setValue(m_buffer.blue());
  m_armed = true;
}

// Cells past the set's rows are white filler and not colours of the skin, so they can't be copied.
void TFormColors::copyToBuffer(int row) {
  if (row < 0 || row >= m_rows) return;
  setBuffer(cellColor(row));
}

void TFormColors::pasteFromBuffer(int row) {
  if (row < 0 || row >= m_rows) return;
  setCell(row, m_buffer, true);
  follow();
}

// Alt is tested before Ctrl, so a press with both held copies and doesn't paste.
void TFormColors::cellPressed(int row, Qt::KeyboardModifiers mods) {
  if (row < 0 || row >= m_rows) return;
  if (mods & Qt::AltModifier) {
    copyToBuffer(row);
  } else if (mods & Qt::ControlModifier) {
    pasteFromBuffer(row);
  } else {
    const QColor c = chooseColor(cellColor(row), this);
    if (!c.isValid()) return;
    setCell(row, c, true);
    follow();
  }
}

// Reloads just the colours that the edited set feeds; the two chooser sets share one loader. The
// main preview may not exist, hence the test before the repaint.
void TFormColors::follow() {
  PreviewBuilder &b = m_main.previewBuilder();
  switch (mode) {
    case 0: b.LoadPlaylistColors(); break;
    case 2:
    case 3:
      b.LoadFileDialogColors();
      m_main.refreshChoosers();
      break;
    case 5: b.LoadOsdColors(); break;
    default: break;  // the menu and caption sets follow at the next rebuild
  }
  if (m_main.previewMain()) m_main.previewMain()->update();
}

// The set on show is the target: in mode 2 SOD_TV is read and FOD_TV written.
void TFormColors::btCopyColorsClick() {
  if (mode != 2 && mode != 3) return;
  SkinModel &m = m_main.model();
  const int from = mode == 2 ? 3 : 2;
  QImage src;
  CopyAreaToBitmap(m, &src, QStringLiteral("Color"), QLatin1String(setId(from)));
  // The shorter column decides: 12 source rows into a set of 10 change 10. A null source has
  // height 0, so nothing is copied.
  const int n = qMin(src.height(), m_rows);
  for (int i = 0; i < n; ++i) setCell(i, QColor(src.pixel(0, i)), true);
  follow();
}

// Defaults go through setCell like other edits, so Cancel can still take them back.
void TFormColors::btDefaultColorClick() {
  for (int i = 0; i < m_rows; ++i) {
    QRgb c;
    if (!PreviewBuilder::defaultColor(mode, i, &c)) return;
    setCell(i, QColor(c), true);
  }
  follow();
}

// Cancel runs this twice, from btCancelClick and again from done; the second run writes the same
// pixels and changes nothing.
void TFormColors::restore() {
  if (m_image < 0 || m_area < 0 || m_backup.isNull()) return;
  SkinModel &m = m_main.model();
  const Bitmap &bmp = m.Images[std::size_t(m_image)].bitmap;
  if (!bmp) return;
  // Rows can be copied bytewise only between images of one layout. If writePixel has converted the
  // picture, the whole backup goes back instead.
  if (bmp->format() != m_backup.format() || bmp->size() != m_backup.size()) {
    *bmp = m_backup;
    return;
  }
  // Only the set's rows go back, byte for byte; the rest of the picture is left alone.
  const st_InputArea &a = m.Areas[std::size_t(m_area)];
  // Clipped to the picture so that the copy stays inside each scan line. The width is at least 1
  // because the colours sit in the area's first column.
  const QRect r = QRect(a.PosX, a.PosY, qMax(1, int(a.Width)), int(a.Height)).intersected(bmp->rect());
  // Bytes per pixel: with 32 bits and left 4, the copy starts at byte 16 of the line.
  const int bpp = bmp->depth() / 8;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(bmp->scanLine(y) + r.left() * bpp, m_backup.constScanLine(y) + r.left() * bpp,
                std::size_t(r.width() * bpp));
}

// The pixels are already in the model. m_accepted must be set before accept(), which calls done
// and would otherwise undo them.
void TFormColors::btOkClick() {
  m_main.model().SkinModified = true;
  m_accepted = true;
  accept();
}

void TFormColors::btCancelClick() {
  restore();
  m_accepted = false;
  reject();
}

// Escape and the window's close button don't pass through btCancelClick but do reach this, so
// their undo happens here. follow comes after restore so that the preview shows the colours that
// were kept.
void TFormColors::done(int r) {
  if (!m_accepted) restore();
  QDialog::done(r);
  follow();
  m_main.tree()->setFocus();
}

// The swatch reacts to any mouse button, a cell only to the left one, which leaves the right one
// for the menu.
bool TFormColors::eventFilter(QObject *o, QEvent *e) {
  if (o == ShapeBuffer && e->type() == QEvent::MouseButtonPress) {
    const QColor c = chooseColor(m_buffer, this);
    if (c.isValid()) setBuffer(c);
    return true;
  }
  for (int i = 0; i < kRows; ++i) {
    if (o != Cells[std::size_t(i)]) continue;
    if (e->type() == QEvent::MouseButtonPress) {
      auto *me = static_cast<QMouseEvent *>(e);
      if (me->button() == Qt::LeftButton) cellPressed(i, me->modifiers());
      return me->button() == Qt::LeftButton;
    }
    if (e->type() == QEvent::ContextMenu && i < m_rows) {
      // Alt+click is taken by many window managers: the same two actions on a menu.
      QMenu menu(this);
      menu.setObjectName(QStringLiteral("CellMenu"));
      const TLng &l = m_main.lng();
      QAction *copy = menu.addAction(l.get("Colors.CopyToBuffer"));
      QAction *paste = menu.addAction(l.get("Colors.PasteFromBuffer"));
      // exec() returns null when the menu is closed without a choice, which matches neither
      // action.
      QAction *chosen = menu.exec(static_cast<QContextMenuEvent *>(e)->globalPos());
      if (chosen == copy) copyToBuffer(i);
      else if (chosen == paste) pasteFromBuffer(i);
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace qx::skineditor
