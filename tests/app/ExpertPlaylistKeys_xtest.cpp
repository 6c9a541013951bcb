// The expert keys of the playlist in the real player on a real X server: while the playlist
// shows, Ctrl+End moves the cursor's entry to the last place (the kept playlist follows), and
// with "Zarar.MyExpert" on Ctrl+A selects every entry, so Delete leaves the playing one alone,
// and the bracket key makes the playlist wide (the window's width less 200) and back.
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace S = qx::settings;

namespace {

class ExpertPlaylistKeysProgram : public ProgramTest {};

// The clip names of the kept playlist in their order.
QStringList keptOrder(const QString &qxp) {
  const QByteArray bytes = qxtest::readFile(qxp);  // UTF-16 LE after its byte-order mark
  if (bytes.size() < 2) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  QList<std::pair<qsizetype, QString>> found;
  for (const QString &name : {QStringLiteral("short1"), QStringLiteral("short2"), QStringLiteral("short3")})
    if (const qsizetype at = text.indexOf(name); at >= 0) found.append({at, name});
  std::sort(found.begin(), found.end());
  QStringList order;
  for (const auto &f : found) order << f.second;
  return order;
}

TEST_F(ExpertPlaylistKeysProgram, CtrlEndMovesTheEntryAndCtrlASelectsAll) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    S::ExtHotKey_ExpertHotKey.set(&p, true);
    S::Zarar_MyExpert.set(&p, true);
  });
  if (HasFatalFailure()) return;
  // The first clip stays loaded and plays on.
  rendererOptions = QStringLiteral("ao=null loop-file=inf");
  const QString qxp = dataFile(QStringLiteral("QX.qxp"));
  QProcess *p = start({qxtest::media(QStringLiteral("short1.mkv")), qxtest::media(QStringLiteral("short2.mkv")),
                       qxtest::media(QStringLiteral("short3.mkv"))});
  const quint64 w = findWindow(QStringLiteral("short1.mkv"));
  ASSERT_NE(w, 0u);
  const QStringList start{QStringLiteral("short1"), QStringLiteral("short2"), QStringLiteral("short3")};
  ASSERT_TRUE(waitFor([&] { return keptOrder(qxp) == start; }, 15000)) << keptOrder(qxp).join(' ').toStdString();

  // The cursor rests on the playing first entry: Ctrl+End moves it to the last place.
  key(w, QStringLiteral("ctrl+End"));
  const QStringList moved{QStringLiteral("short2"), QStringLiteral("short3"), QStringLiteral("short1")};
  EXPECT_TRUE(waitFor([&] { return keptOrder(qxp) == moved; }, 15000)) << keptOrder(qxp).join(' ').toStdString();

  // Ctrl+A selects all three and Delete removes all but the playing entry. Without Ctrl+A only
  // the cursor's entry, the playing one, is selected and nothing would go.
  key(w, QStringLiteral("ctrl+a"));
  key(w, QStringLiteral("Delete"));
  EXPECT_TRUE(waitFor([&] { return keptOrder(qxp) == QStringList{QStringLiteral("short1")}; }, 15000))
      << keptOrder(qxp).join(' ').toStdString();

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

TEST_F(ExpertPlaylistKeysProgram, BracketKeyWidensThePlaylistAndBack) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 170);
    S::ExtHotKey_ExpertHotKey.set(&p, true);
    S::Zarar_MyExpert.set(&p, true);
  });
  if (HasFatalFailure()) return;
  rendererOptions = QStringLiteral("ao=null loop-file=inf");
  // The player keeps the playlist's width when it ends: the width the key left.
  const auto widthAfter = [&](const QStringList &keys) {
    QProcess *p = start({qxtest::media(QStringLiteral("short1.mkv"))});
    const quint64 w = findWindow(QStringLiteral("short1.mkv"));
    EXPECT_NE(w, 0u);
    if (!w) return std::pair(-1, -1);
    const int window = windowGeometry(w).width();
    for (const QString &k : keys) key(w, k);
    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
    CXMLPrefs prefs;
    EXPECT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
    return std::pair(window, prefs.GetInteger(QStringLiteral("Playlist.InternalPlaylistWidth")));
  };
  const auto [window, wide] = widthAfter({QStringLiteral("bracketleft")});
  ASSERT_GT(window, 400);
  EXPECT_EQ(wide, window - 200);
  // Back: from the wide width to the width it had before.
  editSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 170); });
  const auto [window2, back] = widthAfter({QStringLiteral("bracketleft"), QStringLiteral("bracketleft")});
  EXPECT_EQ(back, 170) << "window " << window2;
}

}  // namespace
