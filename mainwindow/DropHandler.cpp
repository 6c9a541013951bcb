/*
 * Turns a list of dropped paths into one action on the player or the playlist. HandleDrop()
 * filters the paths, then takes a single branch chosen by the panel hit, the kind of the last
 * path, whether media is loaded and the replacing setting. It reaches the playlist and the player
 * only through the two interfaces, with TPlayListDropAdapter forwarding to the real list. The menu
 * hands its answer over through the settings: an item stores its index, and HandleDrop() reads it
 * back once the menu has closed. Work that follows an add is passed along as a callback, which may
 * run after HandleDrop() has returned.
 */
#include "mainwindow/DropHandler.h"

#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/UserFiles.h"
#include "playlist/PlayList.h"

#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace S = qx::settings;

// ---- TPlayListDropAdapter ----

int TPlayListDropAdapter::FileKind(const QString &path) const { return list_.FileKind(path, false); }
bool TPlayListDropAdapter::IsSubtitleFile(const QString &path) const { return TPlayList::IsSubtitleFile(path); }
bool TPlayListDropAdapter::IsAudioFile(const QString &path) const {
  return list_.IsAudioFile(path, false, false, true);
}
int TPlayListDropAdapter::Count() const { return list_.Count(); }
void TPlayListDropAdapter::Clear() { list_.Clear(); }
void TPlayListDropAdapter::AddList(const QStringList &paths, int place) { list_.AddList(paths, place); }
void TPlayListDropAdapter::AddListThen(const QStringList &paths, int place, std::function<void()> then) {
  // While an add runs in the background, this one waits behind it, so adds keep their order.
  if (!list_.BackgroundAddRunning() &&
      !std::any_of(paths.begin(), paths.end(), [](const QString &p) { return TPlayList::IsListFileName(p); })) {
    // The base version adds and calls `then` before it returns, so on this path the caller's
    // callback has already run when HandleDrop() continues.
    TDropPlaylist::AddListThen(paths, place, std::move(then));
    return;
  }
  list_.AddListInBackground(paths, place, [then = std::move(then)](int) { then(); });
}
int TPlayListDropAdapter::IndexOfPath(const QString &path) const { return list_.IndexOfPath(path); }
void TPlayListDropAdapter::PlayIndex(int index) { list_.PlayIndex(index, -1, true); }
int TPlayListDropAdapter::PlayingIndex() const { return list_.PlayingIndex(); }
void TPlayListDropAdapter::SetCurrentIndex(int index) { list_.SetCurrentIndex(index); }

void TDropEnvironment::Log(const QString &text) { LogMsgW(text); }

// ---- TDragToPLMenu ----

TDragToPLMenu::TDragToPLMenu(QWidget *parent, CXMLPrefs *prefs)
    : menu_(new QMenu(parent)), prefs_(prefs) {
  menu_->setObjectName(QStringLiteral("pmDragToPL"));
  // The group makes the three positions exclude each other. The loop index is also the stored
  // value and the `place` given to the add (0 cursor, 1 end, 2 start), so the three arrays must
  // keep the same order.
  auto *group = new QActionGroup(menu_);
  const char *names[] = {"Addtocurrentpos1", "Addtoplend1", "Addtoplstart1"};
  const QString texts[] = {Translate(QStringLiteral("DragToPL.0")), Translate(QStringLiteral("DragToPL.1")),
                           Translate(QStringLiteral("DragToPL.2"))};
  const char *fallback[] = {"Add to current pos", "Add to pl end", "Add to pl start"};
  for (int i = 0; i < 3; ++i) {
    const QString &text = texts[i];
    QAction *a = menu_->addAction(text.isEmpty() ? QString::fromLatin1(fallback[i]) : text);
    a->setObjectName(QLatin1String(names[i]));
    a->setCheckable(true);
    group->addAction(a);
    QObject::connect(a, &QAction::triggered, menu_, [this, i] {
      if (prefs_) S::Playlist_DragToPL.set(prefs_, i);
    });
  }
  menu_->addSeparator()->setObjectName(QStringLiteral("N1"));
  const QString ask = Translate(QStringLiteral("DragToPL.3"));
  QAction *never = menu_->addAction(ask.isEmpty() ? QStringLiteral("Do not ask anymore") : ask);
  never->setObjectName(QStringLiteral("Donotaskanymore1"));
  never->setCheckable(true);
  QObject::connect(never, &QAction::triggered, menu_, [this](bool checked) {
    if (prefs_) S::Playlist_AskOnDropFiles.set(prefs_, !checked);
    // Shown again so that a position can still be chosen.
    QMetaObject::invokeMethod(menu_, [this] { menu_->popup(at_); }, Qt::QueuedConnection);
  });
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] { onAboutToShow(); });
}

// The menu's handlers capture `this`, so the menu must not outlive this object.
TDragToPLMenu::~TDragToPLMenu() { delete menu_; }

void TDragToPLMenu::onAboutToShow() {
  // Without settings the value is 3, which matches none of the indexes 0 to 2, so no position is
  // marked. The loop relies on the three positions being the menu's first actions.
  const int place = prefs_ ? S::Playlist_DragToPL.get(prefs_) : 3;
  const QList<QAction *> actions = menu_->actions();
  for (int i = 0; i < 3 && i < actions.size(); ++i) actions.at(i)->setChecked(i == place);
}

void TDragToPLMenu::Popup(const QPoint &at) {
  // Kept for the "Do not ask anymore" item, which shows the menu again at this point.
  at_ = at;
  menu_->exec(at);
}

// ---- TDropHandler ----

TDropOutcome TDropHandler::HandleDrop(const QStringList &paths, const TDropMarks &marks) {
  CXMLPrefs *prefs = env_.Prefs();
  env_.Log(QStringLiteral("+TfrMain.OnDropFiles"));
  env_.Log(QStringLiteral(" Count: %1").arg(paths.size()));
  const bool loaded = !env_.CurrentFileName().isEmpty();
  // A drop on the control panel counts as a track for the playing media only while a file with
  // video is loaded.
  const bool trackDrop = marks.onControl && loaded && env_.HasVideo();
  const bool extPrecise = S::Playlist_ExtPrecise.orDefault(prefs);
  const int replacing = S::Playlist_AddReplacing.orDefault(prefs);

  QStringList accepted;
  bool startAfterAdd = true;
  QString last;
  // Whether a path is a folder is looked at through the bounded looks: a share that stopped
  // answering holds a look, never the window. After a look that did not answer, the paths after
  // it (mostly of the same share) are taken by their names alone, so the drop waits for one look.
  bool looking = true;
  for (const QString &path : paths) {
    // Set before the filter, so `last` can be a path that is not accepted. Such a path cannot
    // start a track load: subtitles pass the filter in every case, and so do audio files when
    // trackDrop is set.
    last = path;
    const bool isSubs = list_.IsSubtitleFile(path);
    bool isDir = false;
    if (looking) {
      const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(path);
      looking = look.answer != qx::platform::FileAnswer::NotAnswering;
      isDir = look.isDir;
    }
    bool accept = true;
    if (extPrecise) {
      const int kind = list_.FileKind(path);
      accept = kind == 0 || kind == 2 || kind == 3 || isDir || isSubs ||
               (trackDrop && list_.IsAudioFile(path));
    }
    if (!accept) continue;
    // One accepted folder or subtitle is enough to skip the position question further down.
    if (isDir || isSubs) startAfterAdd = false;
    accepted << path;
  }

  TDropOutcome outcome = TDropOutcome::Nothing;
  if (!accepted.isEmpty()) {
    const int playing = list_.PlayingIndex();
    const bool lastIsAudio = list_.IsAudioFile(last);
    const bool lastIsSubs = list_.IsSubtitleFile(last);
    // The adds may finish after this returns (a list file is read on a worker thread): what
    // follows them runs when the first entry is in, with what it needs captured by value.
    TDropPlaylist &list = list_;
    const QString first = accepted.first();
    // The index is looked up when the callback runs, because the place of the first path in the
    // list is known only after the add.
    const auto playFirst = [&list, first] { list.PlayIndex(list.IndexOfPath(first)); };
    const auto nothing = [] {};
    // This lambda captures by reference and is called only before HandleDrop() returns; the
    // callback inside it may run later and so copies its values. wasEmpty has to be read before
    // the add. Into an empty list the first path starts playing, otherwise the current entry is
    // set back to the one that was playing.
    auto addAndPlayFirst = [&](int place) {
      const bool wasEmpty = list_.Count() == 0;
      list_.AddListThen(accepted, place, [&list, playFirst, wasEmpty, playing] {
        if (wasEmpty)
          playFirst();
        else
          list.SetCurrentIndex(playing);
      });
    };
    // Track loads come first and never touch the playlist.
    if (trackDrop && lastIsAudio) {
      env_.LoadExternalAudio(last);
      // The new track is taken to be the last stream: with three streams after the load, index 2
      // is selected.
      env_.SetAudioStream(env_.AudioStreamCount() - 1);
      outcome = TDropOutcome::ExternalAudio;
    } else if (trackDrop && lastIsSubs) {
      env_.LoadExternalSubs(last);
      outcome = TDropOutcome::ExternalSubs;
    } else if (lastIsSubs && loaded) {
      // With media loaded, a subtitle as the last path is loaded wherever it lands, ahead of the
      // playlist branches. Only that path is used; the others in the drop are not added.
      env_.LoadExternalSubs(last);
      outcome = TDropOutcome::ExternalSubs;
    } else if (marks.onPlaylist && env_.PlaylistButtonDown()) {
      if (replacing >= 2) {
        env_.Log(QStringLiteral("TfrMain.OnDropFiles: PL AddReplacing=2"));
        list_.Clear();
        list_.AddListThen(accepted, -1, nothing);
        outcome = TDropOutcome::ReplacedPlaylist;
      } else {
        // Stays -1, a plain add at the end, when the drop holds a folder or a subtitle.
        int place = -1;
        if (startAfterAdd) {
          if ((S::Playlist_AskOnDropFiles.orDefault(prefs) || S::Playlist_DragToPL.orDefault(prefs) == 3) &&
              list_.Count() > 0 && menu_)
            menu_->Popup(marks.at);
          env_.ProcessEvents();
          // Read after the menu and the pending events, so a choice just made is the one used.
          // With asking off and 2 stored, no menu appears and the paths go to the start.
          place = S::Playlist_DragToPL.orDefault(prefs);
          if (place != 0 && place != 2) place = 1;  // no choice (3) adds at the end
        }
        addAndPlayFirst(place);
        outcome = TDropOutcome::AddedToPlaylist;
      }
    } else if (replacing == 0) {
      env_.Log(QStringLiteral("TfrMain.OnDropFiles: videopanel - first case"));
      // Here only a drop on the video panel can start playing, and only while the "add, not play"
      // setting is off.
      const bool play = !S::Playlist_AddNotPlay.orDefault(prefs) && marks.onVideo;
      list_.AddListThen(accepted, -1, [playFirst, play] {
        if (play) playFirst();
      });
      outcome = TDropOutcome::AddedToPlaylist;
    } else if (replacing >= 2) {
      env_.Log(QStringLiteral("TfrMain.OnDropFiles: videopanel - third case"));
      list_.Clear();
      list_.AddListThen(accepted, -1, playFirst);
      outcome = TDropOutcome::ReplacedPlaylist;
    } else if (replacing == 1) {
      env_.Log(QStringLiteral("TfrMain.OnDropFiles: videopanel - second case"));
      // On the video panel the list is replaced and played; on the control panel the paths are
      // added and the first is played; anywhere else they are only added.
      if (marks.onVideo) list_.Clear();
      const bool play = marks.onVideo || marks.onControl;
      list_.AddListThen(accepted, -1, [playFirst, play] {
        if (play) playFirst();
      });
      outcome = marks.onVideo ? TDropOutcome::ReplacedPlaylist : TDropOutcome::AddedToPlaylist;
    }
  }
  env_.Log(QStringLiteral("-TfrMain.OnDropFiles"));
  return outcome;
}
