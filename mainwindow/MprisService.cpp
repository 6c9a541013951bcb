/*
 * Keeps a copy of the playback state, serves it to session bus clients through two adaptors, and
 * turns their requests into calls on the hooks. Update is the inward path: it compares the new
 * state with the stored one, stores it, and sends one PropertiesChanged signal holding the
 * differences. The getters answer from that stored state, except position, volume and rate, which
 * ask a hook at each call. Start has to succeed before signals go out, but Update stores state
 * before then too. Requests are checked against the same stored state that clients are shown.
 */
#include "mainwindow/MprisService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/SessionLog.h"
#include "mainwindow/MprisAdaptors.h"
#include "mainwindow/MprisNames.h"
#include "platform/AddressPasswords.h"
#include "platform/Paths.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QUrl>

TMprisService::TMprisService(QObject *parent) : QObject(parent) {
  // The adaptors take this object as parent: ExportAdaptors in Start exposes the adaptors attached
  // to the registered object, so they must exist by then. No pointer is kept, since Qt deletes
  // children with their parent.
  new qx::mpris::TMprisRoot(this);
  new qx::mpris::TMprisPlayer(this);
}

TMprisService::~TMprisService() {
  if (!started_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(qx::mpris::ObjectPath));
  bus.unregisterService(QString::fromLatin1(qx::mpris::Service));
}

bool TMprisService::Start() {
  if (started_) return true;
  // Asking for the session bus without one named may start a bus of its own on a bare display.
  if (!qx::platform::sessionBusNamed() || !QDBusConnection::sessionBus().isConnected()) {
    LogMsg("!Mpris: no session bus, the player's state is not published");
    return false;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object is registered before the name is requested, so a client that sees the name appear
  // already finds the object behind it.
  if (!bus.registerObject(QString::fromLatin1(qx::mpris::ObjectPath), this, QDBusConnection::ExportAdaptors)) {
    LogMsg("!Mpris: the object path is taken");
    return false;
  }
  // A name another copy holds (one hung at its exit, beside this restart) is queued for: the bus
  // hands it to this copy as soon as that one lets it go.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
      QString::fromLatin1(qx::mpris::Service), QDBusConnectionInterface::QueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    LogMsgW(QStringLiteral("!Mpris: the name cannot be asked for: ") + reply.error().message());
    // Undoes the registration above, because the destructor cleans up only when started_ is set; a
    // later Start can then register the path again.
    bus.unregisterObject(QString::fromLatin1(qx::mpris::ObjectPath));
    return false;
  }
  if (reply.value() == QDBusConnectionInterface::ServiceQueued)
    LogMsg("!Mpris: the name is another copy's; this one takes it once that one lets it go");
  started_ = true;
  return true;
}

TMprisService::TCaps TMprisService::CapsOf(const TTaskbarState &state, const TTaskbarInputs &in) {
  TCaps c{state.playPauseEnabled, state.nextEnabled};
  // With a file loaded, or with an empty list, the taskbar's own flags stand. The rest applies to
  // an idle player whose list has entries.
  if (state.hidden || in.fileLoaded || in.entryCount <= 0) return c;
  c.play = true;
  // With 5 entries and playingIndex 4, 4 < 4 fails and only searchForNewFiles can allow Next; with
  // index 3 it is allowed.
  c.next = in.playingIndex < in.entryCount - 1 || in.searchForNewFiles;
  return c;
}

QString TMprisService::StatusOf(const TTaskbarState &state) {
  if (state.overlay == TTaskbarState::Playing) return QStringLiteral("Playing");
  if (state.overlay == TTaskbarState::Paused) return QStringLiteral("Paused");
  return QStringLiteral("Stopped");
}

QString TMprisService::UriOf(const QString &path) {
  if (path.isEmpty()) return QString();
  const QUrl url = path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path);
  return QString::fromLatin1(url.toEncoded());
}

QVariantMap TMprisService::Metadata() const {
  QVariantMap m;
  // The id is present even when nothing is loaded (NoTrack then), while title, URL and length are
  // left out when unset. The QDBusObjectPath wrapper makes it travel as an object path instead of
  // a plain string.
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId())));
  // Every client of the session bus reads these: an address is named without its password, as
  // the display and the log name it.
  if (!title_.isEmpty()) m.insert(QStringLiteral("xesam:title"), qx::platform::withoutPasswords(title_));
  if (!path_.isEmpty()) m.insert(QStringLiteral("xesam:url"), UriOf(qx::platform::withoutPasswords(path_)));
  if (lengthUs_ > 0) m.insert(QStringLiteral("mpris:length"), lengthUs_);
  return m;
}

qlonglong TMprisService::Position() const {
  const qint64 ms = hooks_.position ? hooks_.position() : -1;
  return ms > 0 ? qlonglong(ms) * 1000 : 0;
}

void TMprisService::SeekBy(qlonglong offsetUs) {
  if (!CanSeek()) return;
  qlonglong target = 0;
  // Position() is never negative, so only a large positive offset can overflow. The target then
  // saturates at the maximum, which counts as past the end when the duration is known.
  if (__builtin_add_overflow(Position(), offsetUs, &target))
    target = offsetUs > 0 ? std::numeric_limits<qlonglong>::max() : 0;
  const qint64 durationMs = hooks_.duration ? hooks_.duration() : -1;
  // For a 200000 ms file at 195 s, an offset of +10 s gives 205000 ms and goes to Next. An offset
  // of -300 s gives a negative target, which is raised to 0 below.
  if (durationMs > 0 && target / 1000 > durationMs) {
    LogMsg("MPRIS Seek past the end: next");
    if (hooks_.mediaKey) hooks_.mediaKey(TMouseWheel::acNext);
    return;
  }
  SeekTo(std::max<qlonglong>(0, target));
}

void TMprisService::SeekTo(qlonglong positionUs) {
  if (!CanSeek()) return;
  // CanSeek has already checked that the seek hook is set. The division drops the part below a
  // millisecond: 1999 becomes 1.
  hooks_.seek(std::max<qlonglong>(0, positionUs) / 1000);
}

QString TMprisService::TrackId() const {
  if (path_.isEmpty() || trackNumber_ == 0) return QString::fromLatin1(qx::mpris::NoTrack);
  return QString::fromLatin1(qx::mpris::TrackPathStem) + QString::number(trackNumber_);
}

void TMprisService::SetPosition(const QString &trackId, qlonglong positionUs) {
  // An id the client read before the track changed no longer matches, so a late request cannot
  // move the new track.
  if (!CanSeek() || trackId != TrackId() || positionUs < 0) return;
  const qint64 durationMs = hooks_.duration ? hooks_.duration() : -1;
  // Compared in microseconds, so the exact end is accepted and one microsecond more is ignored;
  // unlike SeekBy, this does not go to Next.
  if (durationMs > 0 && positionUs > qlonglong(durationMs) * 1000) return;
  hooks_.seek(positionUs / 1000);
}

QString TMprisService::LocalFileOfUri(const QString &uri) {
  const QUrl url(uri);
  if (!url.isValid() || url.scheme() != QLatin1String("file")) return QString();
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return QString();
  const QString path = url.path(QUrl::FullyDecoded);
  return path.startsWith(QLatin1Char('/')) ? path : QString();
}

void TMprisService::OpenUri(const QString &uri) {
  // Refused unread: parsing, logging and opening a name of megabytes held the window for seconds.
  if (uri.size() > LongestFileUri) {
    LogMsgW(QStringLiteral("MPRIS OpenUri: refused, a URI of %1 characters is longer than any path").arg(uri.size()));
    return;
  }
  const QString path = LocalFileOfUri(uri);
  if (path.isEmpty()) {
    LogMsgW(QStringLiteral("MPRIS OpenUri: not a local file, nothing opened: ") + uri);
    return;
  }
  LogMsgW(QStringLiteral("MPRIS OpenUri: ") + path);
  // Opening may wait for the file; the caller has its answer first.
  QMetaObject::invokeMethod(
      this, [this, path] {
        // The hook is tested when the queued call runs, not when it is posted. With this object as
        // context, Qt drops the call if the service is destroyed first.
        if (hooks_.openFile) hooks_.openFile(path);
      },
      Qt::QueuedConnection);
}

double TMprisService::Volume() const { return hooks_.volume ? hooks_.volume() / 100.0 : 0.0; }

void TMprisService::SetVolume(double volume) {
  // Clamping comes before scaling, so the hook gets 0..100; 0.375 is rounded to 38.
  if (hooks_.setVolume) hooks_.setVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

double TMprisService::Rate() const {
  const double r = hooks_.rate ? hooks_.rate() : 0.0;
  return r > 0 ? r : 1.0;
}

void TMprisService::SetRate(double rate) {
  // A rate of 0 means pause to MPRIS clients; the pause is theirs to ask.
  if (rate <= 0 || !hooks_.setRate) return;
  hooks_.setRate(std::clamp(rate, MinimumRate, MaximumRate));
}

void TMprisService::Update(const TTaskbarState &state, const TTaskbarInputs &inputs, const QString &title,
                           const QString &path, const void *entry) {
  // Everything compared later is captured before the members are overwritten: CanSeek reads
  // status_, CanPause reads state_, and TrackId reads path_ and trackNumber_. Moving an assignment
  // up would hide a change.
  const QString status = StatusOf(state);
  const TCaps caps = CapsOf(state, inputs);
  QVariantMap changed;
  if (status != status_) changed.insert(QStringLiteral("PlaybackStatus"), status);
  const bool couldSeek = CanSeek();
  const bool couldPause = CanPause();
  const TCaps oldCaps = caps_;
  // A stop and a play of the same entry keep its id; another entry or file gets the next one.
  const QString oldTrack = TrackId();
  // An empty path leaves the number and its entry alone, which lets a replay find its old id. The
  // same file played from two list entries gets two ids, since the entry pointers differ.
  if (!path.isEmpty() && (trackNumber_ == 0 || entry != trackEntry_ || path != trackPath_)) {
    ++trackNumber_;
    trackEntry_ = entry;
    trackPath_ = path;
  }
  // The length once the file's is known (0: none).
  const qint64 durationMs = !path.isEmpty() && hooks_.duration ? hooks_.duration() : -1;
  const qlonglong length = durationMs > 0 ? qlonglong(durationMs) * 1000 : 0;
  const TTaskbarState old = state_;
  const QString oldTitle = title_, oldPath = path_;
  const qlonglong oldLength = lengthUs_;
  state_ = state;
  caps_ = caps;
  status_ = status;
  title_ = title;
  path_ = path;
  lengthUs_ = length;
  const bool metaChanged = title != oldTitle || TrackId() != oldTrack || path != oldPath || length != oldLength;
  // Metadata() reads the members, so it must follow the assignments. The whole map is sent again
  // even if only the length has become known.
  if (metaChanged) changed.insert(QStringLiteral("Metadata"), Metadata());
  if (oldCaps.next != caps.next) changed.insert(QStringLiteral("CanGoNext"), CanGoNext());
  if (old.prevEnabled != state.prevEnabled) changed.insert(QStringLiteral("CanGoPrevious"), CanGoPrevious());
  if (oldCaps.play != caps.play) changed.insert(QStringLiteral("CanPlay"), CanPlay());
  if (couldPause != CanPause()) changed.insert(QStringLiteral("CanPause"), CanPause());
  if (couldSeek != CanSeek()) changed.insert(QStringLiteral("CanSeek"), CanSeek());
  // The new state is already stored here, so clients read current values once Start succeeds.
  if (!started_ || changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(qx::mpris::ObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The arguments are the interface, the changed values and the names of invalidated properties;
  // that last list is empty because each change carries its value.
  signal << QString::fromLatin1(qx::mpris::PlayerInterface) << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

