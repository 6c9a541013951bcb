// Dialogs opened from the advanced playlist, which stays on top, under a window manager
// (openbox): the folder chooser (Edit, Add Folder: the "F" button), the open dialog (Edit, Add
// Files) and the save chooser (Playlist, Save to file) each show above the playlist, stacked over
// it as the window manager lists its windows.
#include "XProgram.h"

#include <functional>

using namespace xprogram;

namespace {

class DialogStacking : public ProgramTest {};

// The managed windows from the bottom of the stack to its top (_NET_CLIENT_LIST_STACKING).
QList<quint64> stackingOrder() {
  const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  QList<quint64> ids;
  for (const QString &id : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
    ids << id.trimmed().toULongLong(nullptr, 16);
  return ids;
}

TEST_F(DialogStacking, DialogsOpenedFromTheAdvancedPlaylistShowAboveIt) {
  requireTools({"xprop"});
  if (IsSkipped()) return;
  QProcess *p = start({}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  xsession::focusedKey(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  const qint64 pid = p->processId();
  // Opens the menu whose title lies `x` pixels into the menu bar with a click (no item chosen
  // yet) and takes the item reached with `keys`.
  const auto menuItem = [&](int x, const QStringList &keys) {
    const QRect g = windowGeometry(adv);
    ASSERT_TRUE(clickOpensWindow(pid, g.left() + x, g.top() + 10, 1)) << "the menu did not open";
    xdo(QStringList{QStringLiteral("key")} + keys);
  };
  const struct {
    const char *what;
    std::function<void()> open;
    QString title;
  } cases[] = {
      // The second menu (Edit): its first item is "Add Files...", its second "Add Folder..." (the
      // "F" button).
      {"the folder chooser",
       [&] { menuItem(78, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}); },
       QStringLiteral("Select a folder")},
      // The first menu's (Playlist's) last item.
      {"the save chooser", [&] { menuItem(22, {QStringLiteral("Up"), QStringLiteral("Return")}); },
       QStringLiteral("Save playlist")},
      {"the open dialog", [&] { menuItem(78, {QStringLiteral("Down"), QStringLiteral("Return")}); },
       QStringLiteral("Add files")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A click on the list's empty part makes the playlist the active window, as a user's would.
    const QRect g = windowGeometry(adv);
    xdo({QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.bottom() - 60),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] {
      return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong() == adv;
    })) << "the playlist is not the active window";
    c.open();
    if (HasFatalFailure()) return;
    const quint64 dialog = findWindow(c.title, 20000);
    ASSERT_NE(dialog, 0u) << c.what << " did not open";
    QList<quint64> stack;
    EXPECT_TRUE(waitFor([&] {
      stack = stackingOrder();
      return stack.contains(dialog) && stack.indexOf(dialog) > stack.indexOf(adv);
    }, 10000)) << c.what << " lies under the advanced playlist";
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   QStringLiteral("stacking_%1.png").arg(QString::fromLatin1(c.what).replace(u' ', u'_'))});
    key(dialog, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(c.title)) << c.what << " did not close";
  }
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
