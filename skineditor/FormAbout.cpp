/*
 * Shows a small box of fixed size with the editor's version and two labels that work as links. The
 * constructor creates those labels without text and UpdateLang() fills them, so it has to run
 * before the box is shown and again after a change of language. One event filter serves both
 * links: it changes their colour under the mouse and opens the page on a click.
 */
#include "skineditor/FormAbout.h"
#include "platform/TerminationRequests.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "skineditor/Lng.h"

namespace qx::skineditor {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header makes this one visible to others.
const char *const kEditorVersion = "1.1.0.1";

namespace {
// The product's pages, as the player's About box and skin links give them.
const char *const kSiteUrl = "https://www.velvane.org/";
const char *const kForumUrl = "https://www.velvane.org/forum/skineditor";

// A new style sheet replaces the old one entirely, so the underline is given again with each
// colour.
void setLinkColour(QLabel *l, const char *colour) {
  l->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(QLatin1String(colour)));
}
}  // namespace

// Only a reference to lng is kept, so it must outlive the dialog.
TFormAbout::TFormAbout(const TLng &lng, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_lng(lng) {
  setObjectName(QStringLiteral("FormAbout"));
  setFixedSize(294, 127);
  auto *layout = new QVBoxLayout(this);
  auto *maker = new QLabel(QStringLiteral("Velvane Skin Editor"), this);
  QFont f = maker->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 3);
  maker->setFont(f);
  lbVersion = new QLabel(this);
  lbVersion->setObjectName(QStringLiteral("lbVersion"));
  lbQXSEsite = new QLabel(this);
  lbQXSEsite->setObjectName(QStringLiteral("lbQXSEsite"));
  lbQXsite = new QLabel(this);
  lbQXsite->setObjectName(QStringLiteral("lbQXsite"));
  for (QLabel *l : {lbQXSEsite, lbQXsite}) {
    setLinkColour(l, "blue");
    l->installEventFilter(this);
  }
  layout->addWidget(maker);
  layout->addWidget(lbVersion);
  layout->addStretch();
  layout->addWidget(lbQXSEsite);
  layout->addWidget(lbQXsite);
}

void TFormAbout::UpdateLang() {
  setWindowTitle(m_lng.get("About.Cap"));
  lbQXSEsite->setText(m_lng.get("About.WWW"));
  lbQXsite->setText(m_lng.get("About.Forum"));
  lbVersion->setText(m_lng.get("About.Ver") + QLatin1Char(' ') + QLatin1String(kEditorVersion) +
                     QLatin1Char(' '));
}

void TFormAbout::showEvent(QShowEvent *e) {
  // With the parent at (50, 60) the box goes to (250, 160). Without a parent no position is set
  // here.
  if (QWidget *p = parentWidget()) move(p->geometry().left() + 200, p->geometry().top() + 100);
  QDialog::showEvent(e);
}

bool TFormAbout::eventFilter(QObject *o, QEvent *e) {
  auto *l = qobject_cast<QLabel *>(o);
  if (l && (l == lbQXSEsite || l == lbQXsite)) {
    switch (e->type()) {
      case QEvent::Enter:
        setLinkColour(l, "red");
        setCursor(Qt::PointingHandCursor);
        break;
      case QEvent::Leave:
        setLinkColour(l, "blue");
        unsetCursor();
        break;
      // A release of whichever button opens the page and ends here, while Enter and Leave still go
      // on to the base class.
      case QEvent::MouseButtonRelease:
        qx::platform::WithTerminationSignalsOpen(
            [&] { return QDesktopServices::openUrl(QUrl(QLatin1String(l == lbQXSEsite ? kSiteUrl : kForumUrl))); });
        return true;
      default: break;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace qx::skineditor
