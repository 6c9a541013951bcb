/*
 * Carries the common life of the property dialogs: load on show, check on OK, write the record,
 * tell the host. Tag selects the mode, 0 for adding a record and 1 for changing the selected one;
 * derived dialogs supply the fields, the checks and the writing. The picker functions link a
 * picture list to the list of its areas and cut out the chosen area. They share the model's
 * CurImage and CurArea as cursors: a successful search leaves its result there, to be read before
 * another search moves them.
 */
#include "skineditor/PropDialogBase.h"
#include "skineditor/DialogBalloon.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "skineditor/Lng.h"
#include "skineditor/PreviewPaint.h"

namespace qx::skineditor {

// Accepts surrounding spaces and the range -32768 to 32767, so " 12 " passes while "" and "32768"
// fail. On failure *out keeps its value, which num() relies on.
bool parseInt16(const QString &text, int16_t *out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < -32768 || v > 32767) return false;
  if (out) *out = int16_t(v);
  return true;
}

PropDialogBase::PropDialogBase(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent)
    : QDialog(parent), m_model(model), m_lng(lng), m_host(host) {
  setModal(true);
  btOk = new QPushButton(this);
  btOk->setObjectName(QStringLiteral("btOk"));
  // With autoDefault on, a focused button would take Enter as its own click; here keyPressEvent()
  // turns Enter into OK.
  btOk->setAutoDefault(false);
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setAutoDefault(false);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString PropDialogBase::L(const char *key) const { return m_lng.get(QLatin1String(key)); }

void PropDialogBase::tabOrder(std::initializer_list<QWidget *> order) {
  const QWidget *prev = nullptr;
  for (QWidget *w : order) {
    if (prev) setTabOrder(const_cast<QWidget *>(prev), w);
    prev = w;
  }
}

QLabel *PropDialogBase::label(const QString &name) {
  auto *l = new QLabel(this);
  l->setObjectName(name);
  return l;
}

QLineEdit *PropDialogBase::numField(const QString &name) {
  auto *e = new QLineEdit(this);
  e->setObjectName(name);
  e->setMaximumWidth(80);
  return e;
}

// Text that is no int16 gives 0, so record writing should read only fields that a Number check has
// passed.
int16_t PropDialogBase::num(const QLineEdit *e) {
  int16_t v = 0;
  parseInt16(e->text(), &v);
  return v;
}

void PropDialogBase::setNum(QLineEdit *e, int v) { e->setText(QString::number(v)); }

void PropDialogBase::showModeTexts(const char *prefix) {
  if (Tag != 0 && Tag != 1) return;
  setWindowTitle(m_lng.get(QLatin1String(prefix) + (Tag == 0 ? QLatin1String(".0") : QLatin1String(".1"))));
  btOk->setText(L(Tag == 0 ? "Common.Add" : "Common.Apply"));
}

void PropDialogBase::showEvent(QShowEvent *e) {
  // Runs at each show, before the focus is set, so a dialog object that is shown again starts from
  // fresh values.
  FormShow();
  QDialog::showEvent(e);
  if (QWidget *f = firstField()) f->setFocus();
}

void PropDialogBase::keyPressEvent(QKeyEvent *e) {
  // Enter confirms wherever the focus is (also in a list or a field); Esc closes.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    btOkClick();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void PropDialogBase::balloon(QWidget *control, const QString &title, const QString &text) {
  hintTitle = title;
  hintText = text;
  hintControl = control;
  showBalloon(control, title, text);
}

// Shows one balloon, for the first rule broken, and skips the rest. Filled doesn't trim, so a
// single space passes it, while the number rules treat spaces as empty. With NumberNot0, "abc"
// gets the bad-number text but "0" gets the check's own text.
bool PropDialogBase::runChecks(const std::vector<Check> &list) {
  for (const Check &c : list) {
    QString text;
    if (auto *cb = qobject_cast<QComboBox *>(c.control)) text = cb->currentText();
    else if (auto *le = qobject_cast<QLineEdit *>(c.control)) text = le->text();
    bool pass = true;
    bool wrongNumber = false;
    switch (c.rule) {
      case Check::Filled: pass = !text.isEmpty(); break;
      case Check::Number:
      case Check::NumberNot0: {
        int16_t v = 0;
        if (text.trimmed().isEmpty()) {
          pass = false;
        } else if (!parseInt16(text, &v)) {
          pass = false;
          wrongNumber = true;
        } else {
          pass = !(c.rule == Check::NumberNot0 && v == 0);
        }
        break;
      }
      case Check::Custom: pass = c.passes(); break;
    }
    if (pass) continue;
    if (wrongNumber)
      balloon(c.control, L("BH.WrongParam"), L("BH.BadNumber"));
    else
      balloon(c.control, L(c.title), L(c.key));
    return false;
  }
  return true;
}

// Returns true only when a record was written. The record is written before placeNode() and
// afterApply(), so both find the new values in the model. In add mode the dialog may stay open for
// another record, as closesAfterAdd() decides.
bool PropDialogBase::btOkClick() {
  if (!runChecks(checks())) return false;
  m_model.SkinModified = true;  // also when the table then turns out to be full
  if (Tag == 0) {
    const int i = m_model.firstFree(kind());
    if (i < 0) {
      reportFull();
      return false;
    }
    const SlotRef s{kind(), i};
    writeRecord(s);
    m_host.placeNode(s);
    afterApply(s);
    if (closesAfterAdd()) accept();
    return true;
  }
  if (Tag == 1) {
    const SlotRef s = m_host.selectedSlot();
    // The selection is read again at OK; if it is now of another kind or its record is unused,
    // nothing is written and the dialog stays open.
    if (s.kind != kind() || !m_model.isUsed(s)) return false;
    writeRecord(s);
    m_host.placeNode(s);
    afterApply(s);
    accept();
    return true;
  }
  return false;
}

void PropDialogBase::reportFull() {
  platform::dialogs().message(this, noSpaceMessage(m_lng, kind()), QString(), platform::DialogIcon::Warning,
                              {platform::DialogButton::Ok}, platform::DialogButton::Ok);
}

namespace {
// Stands between a preview control and the main host: mouse presses and moves end here, so they
// don't reach the main host, while property clicks, clock and colours are passed on.
class DialogPreviewHost : public PreviewHost {
 public:
  explicit DialogPreviewHost(DialogHost &h) : m_main(h.previewHost()) {}
  void CtlMouseDown(QWidget *, Qt::MouseButton, const QPoint &) override {}
  void CtlMouseMove(QWidget *, const QPoint &) override {}
  void PropertyClick(QWidget *sender) override { m_main.PropertyClick(sender); }
  PreviewClock &previewClock() override { return m_main.previewClock(); }
  QColor previewColor(int row) const override { return m_main.previewColor(row); }
  bool editorActive() const override { return true; }

 private:
  PreviewHost &m_main;
};
}  // namespace

PreviewHost *PropDialogBase::dialogPreviewHost() {
  if (!m_previewHost) m_previewHost = std::make_unique<DialogPreviewHost>(m_host);
  return m_previewHost.get();
}

// Negative values count from the right edge. In a panel 300 wide, left 20 and width -10 give 300 -
// 10 - 20 = 270, leaving 10 free on the right; left -50 gives 250. Centring replaces only x, after
// the width was worked out from left. Vertically the control is always centred, and negative sizes
// become 0.
void PropDialogBase::layoutPreview(QWidget *c, const QWidget *panel, int left, int width, int height, bool centre) {
  const int W = panel->width(), H = panel->height();
  const int l = left < 0 ? W + left : left;
  const int w = width < 0 ? W + width - l : width;
  const int x = centre ? (W - w) / 2 : l;
  c->setGeometry(x, (H - height) / 2, qMax(0, w), qMax(0, height));
}

// ---- picture then area ----

void PropDialogBase::makePicker(AreaPicker &p, const QString &file, const QString &area, const QString &box,
                                const QString &size, const QString &change) {
  // The lambdas below keep the address of p, so the picker must stay in place as long as its
  // widgets live.
  p.file = new QComboBox(this);
  p.file->setObjectName(file);
  p.area = new QComboBox(this);
  p.area->setObjectName(area);
  if (!box.isEmpty()) {
    p.box = label(box);
    p.box->setAlignment(Qt::AlignCenter);
    p.box->setMinimumSize(40, 24);
  }
  if (!size.isEmpty()) p.size = label(size);
  if (!change.isEmpty()) {
    p.change = new QPushButton(this);
    p.change->setObjectName(change);
    p.change->setAutoDefault(false);
    connect(p.change, &QPushButton::clicked, this, [this, &p] { pickerChangeArea(p); });
  }
  // activated fires for user choices only, not for setCurrentIndex(), so code that selects an area
  // calls pickerAreaChanged() itself.
  connect(p.file, &QComboBox::activated, this, [this, &p] { pickerFileChanged(p); });
  connect(p.area, &QComboBox::activated, this, [this, &p] { pickerAreaChanged(p); });
}

void PropDialogBase::clearPicker(AreaPicker &p) {
  p.file->clear();
  p.area->clear();
  p.picture = QImage();
  p.imageSlot = p.areaSlot = -1;
  if (p.box) p.box->clear();
  if (p.size) p.size->clear();
}

void PropDialogBase::fillPicker(AreaPicker &p, const QString &imageId, const QString &areaId) {
  clearPicker(p);
  for (int i = 0; i < kMaxImages; ++i) {
    const st_FilesName &img = m_model.Images[std::size_t(i)];
    if (!img.Used) continue;
    p.file->addItem(img.ID);
    if (!imageId.isEmpty() && img.ID == imageId) {
      p.file->setCurrentIndex(p.file->count() - 1);
      m_model.CurImage = i;
    }
  }
  // A combo box selects its first item by itself when filled. If imageId is empty or unknown, that
  // accidental choice is undone and the area list stays empty.
  if (p.file->currentText() != imageId || imageId.isEmpty()) {
    p.file->setCurrentIndex(-1);
    return;
  }
  for (int a = 0; a < kMaxAreas; ++a) {
    const st_InputArea &ar = m_model.Areas[std::size_t(a)];
    if (!ar.Used || ar.ImageID != imageId) continue;
    p.area->addItem(ar.ID);
    if (!areaId.isEmpty() && ar.ID == areaId) {
      p.area->setCurrentIndex(p.area->count() - 1);
      m_model.CurArea = a;
    }
  }
  if (p.area->currentText() != areaId || areaId.isEmpty()) {
    p.area->setCurrentIndex(-1);
    return;
  }
  pickerAreaChanged(p);
}

void PropDialogBase::pickerFileChanged(AreaPicker &p) {
  const QString id = p.file->currentText();
  p.area->clear();
  p.picture = QImage();
  p.areaSlot = -1;
  if (p.box) p.box->clear();
  if (p.size) p.size->clear();
  for (int a = 0; a < kMaxAreas; ++a) {
    const st_InputArea &ar = m_model.Areas[std::size_t(a)];
    if (ar.Used && ar.ImageID == id) p.area->addItem(ar.ID);
  }
  // Undoes the automatic choice of the first item: after a new picture the user has to pick an
  // area.
  p.area->setCurrentIndex(-1);
  if (p.changed) p.changed();
}

bool PropDialogBase::pickerAreaChanged(AreaPicker &p) {
  const QString img = p.file->currentText(), area = p.area->currentText();
  p.picture = QImage();
  p.imageSlot = p.areaSlot = -1;
  // The slots are copied from the model's cursors right after the search. If nothing is found they
  // stay -1, and the null picture empties the box.
  const bool found = m_model.FindImageArea(img, area);
  if (found) {
    p.imageSlot = m_model.CurImage;
    p.areaSlot = m_model.CurArea;
    CopyAreaToBitmap(m_model, &p.picture, img, area);
  }
  if (p.box) p.box->setPixmap(QPixmap::fromImage(p.picture));
  if (p.size) {
    if (found) {
      const st_InputArea &a = m_model.Areas[std::size_t(p.areaSlot)];
      p.size->setText(QStringLiteral("%1 x %2").arg(a.Width).arg(a.Height));
    } else {
      p.size->clear();
    }
  }
  if (p.changed) p.changed();
  return found;
}

void PropDialogBase::pickerChangeArea(AreaPicker &p) {
  if (!m_model.FindImageArea(p.file->currentText(), p.area->currentText())) return;
  // Copied before the area dialog opens, so the code after it doesn't depend on where the cursors
  // are then.
  const int image = m_model.CurImage, area = m_model.CurArea;
  // The area dialog edits the area in place; afterwards the area is cut again from its picture.
  if (!m_host.editArea(image, area)) return;
  const st_InputArea &a = m_model.Areas[std::size_t(area)];
  const int at = p.area->findText(a.ID);
  if (at >= 0) p.area->setCurrentIndex(at);
  pickerAreaChanged(p);
}

// ---- parent and link ----

void PropDialogBase::fillParents(QComboBox *cb, SlotRef select, bool containersOnly) {
  cb->clear();
  const auto &t = m_model.ControlTables;
  int chosen = -1;
  for (int i = 0; i < kMaxCtlDefs; ++i) {
    if (!t.CtlDefs[std::size_t(i)].Used) continue;
    // count() before addItem() is the row about to be added. With definitions 0 and 2 used, slot 2
    // becomes row 1.
    if (select == SlotRef{KindCtlDef, i}) chosen = cb->count();
    cb->addItem(t.CtlDefs[std::size_t(i)].ID);
  }
  if (!containersOnly)
    for (int i = 0; i < kMaxPanels; ++i) {
      if (!t.Panels[std::size_t(i)].Used) continue;
      if (select == SlotRef{KindPanel, i}) chosen = cb->count();
      cb->addItem(t.Panels[std::size_t(i)].ID);
    }
  cb->setCurrentIndex(chosen);
  if (chosen >= 0) m_model.CurParent = select;
  // chosenParent() reads the text, not the index, so without a preselection the text must be empty
  // too.
  if (cb->isEditable() && chosen < 0) cb->setEditText(QString());
}

SlotRef PropDialogBase::chosenParent(QComboBox *cb, bool containersOnly) const {
  const SlotRef s = m_model.FindParent(cb->currentText());
  // A panel's name gives the same empty result that the bar dialogs' check tests with isNull().
  if (containersOnly && s.kind != KindCtlDef) return {};
  return s;
}

void PropDialogBase::fillLinks(QComboBox *cb) {
  // Rows follow commandTable(), and the bar records store the row as Link, so the list must not be
  // sorted. Keeping the index preserves the choice when the names change language.
  const int at = cb->currentIndex();
  cb->clear();
  for (const st_CommandControl &c : commandTable())
    cb->addItem(m_lng.get(QStringLiteral("Command.%1").arg(c.Number)));
  cb->setCurrentIndex(at);
}

}  // namespace qx::skineditor
