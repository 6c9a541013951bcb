// The player's fixed dialogs on a real X server tell the window manager they have one size
// (least size = greatest size in WM_NORMAL_HINTS), so it draws no resize handle along their
// bottom edge and offers no maximise button: the first-start dialog, the picture and audio
// settings, the thumbnail-sheet options and the options dialog.
#include "XProgram.h"

#include <QRegularExpression>

using namespace xprogram;

namespace {

// The least and greatest size the window `id` asks of the window manager (invalid when unset).
struct SizeHints {
  QSize least, greatest;
};
SizeHints sizeHints(quint64 id) {
  const QString text = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                     QStringLiteral("WM_NORMAL_HINTS")});
  auto size = [&](const char *what) {
    const QRegularExpression re(QStringLiteral("program specified %1 size: (\\d+) by (\\d+)").arg(QLatin1String(what)));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
  };
  return {size("minimum"), size("maximum")};
}

void expectOneSize(quint64 id, const char *name) {
  const SizeHints h = sizeHints(id);
  EXPECT_TRUE(h.greatest.isValid()) << name << ": no greatest size, the window manager lets it be resized";
  EXPECT_EQ(h.least, h.greatest) << name;
  EXPECT_EQ(windowGeometry(id).size(), h.greatest) << name;
}

class DialogFrames : public ProgramTest {};

TEST_F(DialogFrames, FirstStartDialogHasOneSize) {
  // The player as a user starts it the first time: no unattended first-start answer.
  auto *p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_FIRST_START"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(program, {});
  procs << p;
  ASSERT_TRUE(p->waitForStarted());
  const quint64 dialog = findWindow(QStringLiteral("First start options"), 20000);
  ASSERT_NE(dialog, 0u) << "no first-start dialog";
  expectOneSize(dialog, "first start");
  EXPECT_EQ(windowGeometry(dialog).size(), QSize(636, 398));
  key(dialog, QStringLiteral("Escape"));
}

TEST_F(DialogFrames, SettingsWindowsThumbnailSheetAndOptionsHaveOneSize) {
  useEngineSocket();
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  prepareSettings([&](CXMLPrefs &p) { p.SetString(QStringLiteral("Command.c303"), QStringLiteral("Ctrl+Alt+T|")); });
  if (HasFatalFailure()) return;
  start({clip}, true);
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  key(w, QStringLiteral("space"));

  // Each window opened by its key, measured, and closed before the next.
  const struct {
    const char *key, *title;
  } windows[] = {{"shift+v", "Picture settings"},
                 {"shift+a", "Audio settings"},
                 {"ctrl+alt+t", "Thumbnail sheet"},
                 {"F10", "Settings"}};
  for (const auto &c : windows) {
    const QString title = QString::fromLatin1(c.title);
    key(w, QString::fromLatin1(c.key));
    const quint64 id = findWindow(title);
    ASSERT_NE(id, 0u) << c.title << " did not open";
    ASSERT_TRUE(waitForFocus(id));
    expectOneSize(id, c.title);
    key(id, QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return findWindow(title, 200) == 0; }, 10000)) << c.title << " did not close";
  }
}

}  // namespace
