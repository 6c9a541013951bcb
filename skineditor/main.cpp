// QX Skin Editor: creates its windows, starts the repaint timer and runs until the main
// window closes.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <clocale>
#include <exception>

#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorAssociations.h"
#include "skineditor/FormMain.h"
#include "platform/TerminationRequests.h"

int main(int argc, char **argv) {
  // Before any thread starts: the requests to end are taken on the window's thread only.
  qx::platform::HoldTerminationSignals();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Velvane Skin Editor"));
  // The program's icon, which skin files take too when they are associated with the editor.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(qx::skineditor::EditorAssociations::editorIcon(48))));
  // A logout, a kill or Ctrl+C ends the editor as its own exit does, asking nothing.
  qx::platform::TerminationRequests requests;
  try {
    qx::skineditor::TFormMain main;
    QObject::connect(&requests, &qx::platform::TerminationRequests::requested, &main,
                     &qx::skineditor::TFormMain::endOnRequest);
    main.setCommandLine(app.arguments().mid(1));
    main.startRepaintTimer();
    main.show();
    app.exec();
  } catch (const std::exception &e) {
    qx::platform::dialogs().error(nullptr, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    qx::platform::dialogs().error(nullptr, QString());
  }
  // What the settings store could not save yet (its lock held by another process).
  qx::platform::RegistryStore::flushAtExit();
  return 0;
}
