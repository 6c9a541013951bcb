/*
 * Writes playlist entries into the play history as their media keys arrive, and keeps on disk
 * which ones are still awaited. Each telling of keys goes through RecordInHistory, which saves the
 * history first and updates the pending file after it. A stop between the two leaves entries
 * pending that are already recorded; recording them again under the same key rewrites their record
 * instead of doubling it. Nothing is held in memory between tellings: each file is read anew when
 * it is needed.
 */
#include "openwindows/HistoryRecords.h"

#include "core/LanguageManager.h"
#include "core/PlayHistory.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace S = qx::settings;

namespace {

QString historyPath(OpenWindowsHost &host) { return host.DataDir() + QStringLiteral("History.ini"); }
QString pendingPath(OpenWindowsHost &host) { return host.DataDir() + QStringLiteral("History.pending"); }

// The pending requests by id; empty when there are none (or the file cannot be read).
QJsonObject readPending(OpenWindowsHost &host) {
  const qx::platform::TUserFileRead read =
      qx::platform::ReadUserFile(pendingPath(host), 64 << 20, qx::platform::kDataFileWaitMs);
  if (!read.ok()) return {};
  // Damaged JSON gives an empty object too, since fromJson then returns a null document.
  return QJsonDocument::fromJson(read.bytes).object();
}

void writePending(OpenWindowsHost &host, const QJsonObject &pending) {
  const QString path = pendingPath(host);
  if (pending.isEmpty()) {
    // An empty set of requests is kept as no file at all. If the look for the file gets no answer
    // it counts as absent, so no removal is tried.
    if (qx::platform::UserFileExists(path, qx::platform::kDataFileWaitMs).value_or(false) && !QFile::remove(path))
      LogMsgW(QStringLiteral("!History: cannot remove ") + path);
    return;
  }
  QString error;
  if (!qx::platform::writeFileAtomically(path, QJsonDocument(pending).toJson(QJsonDocument::Compact), &error))
    LogMsgW(QStringLiteral("!History: the entries still to be recorded cannot be kept: ") + error);
}

// Brings the request's entry in the pending file up to date after a telling. Of five files, a
// first telling with two still waiting stores those two; the last telling removes the id. Other
// requests are written back as they were read.
void keepWaiting(OpenWindowsHost &host, const THistoryRequest &request, const OpenWindowsHost::EntryKeys &keys) {
  QJsonObject pending = readPending(host);
  const bool had = pending.contains(request.id);
  if (keys.last || keys.waiting.isEmpty()) {
    // A request whose keys all came in one telling was never stored, so there is nothing to
    // rewrite.
    if (!had) return;
    pending.remove(request.id);
  } else {
    QJsonObject r;
    r.insert(QStringLiteral("endPlay"), request.endPlay);
    r.insert(QStringLiteral("comment"), request.comment);
    r.insert(QStringLiteral("files"), QJsonArray::fromStringList(keys.waiting));
    pending.insert(request.id, r);
  }
  writePending(host, pending);
}

}  // namespace

THistoryRequest NewHistoryRequest(OpenWindowsHost &host) {
  THistoryRequest r;
  r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  r.endPlay = TPlayHistory::FormatDate(QDateTime::currentDateTime());
  r.comment = S::History_Comment_DefaultInPLComent.get(host.Prefs());
  return r;
}

bool RecordInHistory(OpenWindowsHost &host, const THistoryRequest &request, const OpenWindowsHost::EntryKeys &keys) {
  bool recorded = false;
  if (!keys.keyed.empty()) {
    TPlayHistory history;
    if (!history.Load(historyPath(host))) {
      host.Alert(Translate("History.Unreadable").arg(history.Error()));
      return false;  // still pending: the next start tries again
    }
    for (const auto &[path, key] : keys.keyed) {
      // Seconds already stored under this key are kept; a record without them starts at 0.
      const QString seconds = history.Value(key, QStringLiteral("prosm"));
      history.SetValue(key, QStringLiteral("fName"), QFileInfo(path).fileName());
      history.SetValue(key, QStringLiteral("fpatch"), path);
      history.SetValue(key, QStringLiteral("prosm"), seconds.isEmpty() ? QStringLiteral("0") : seconds);
      history.SetValue(key, QStringLiteral("EndPlay"), request.endPlay);
      // An empty comment leaves the one stored before untouched.
      if (!request.comment.isEmpty()) history.SetValue(key, QStringLiteral("prim"), request.comment);
    }
    if (!history.Save(historyPath(host))) {
      host.Alert(Translate("History.NotSaved").arg(history.Error()));
      return false;
    }
    recorded = true;
    LogMsgW(QStringLiteral("History: %1 playlist entries recorded").arg(keys.keyed.size()));
  }
  keepWaiting(host, request, keys);
  if (!keys.unreadable.isEmpty()) {
    LogMsgW(QStringLiteral("!History: %1 playlist entries not recorded, their files could not be read").arg(keys.unreadable.size()));
    // The first names only: a message of a thousand lines cannot be read (the log has the count).
    constexpr int kNamed = 20;
    QStringList named = keys.unreadable.mid(0, kNamed);
    // With 23 unreadable files, 20 are named and the last line ends in (+3).
    if (keys.unreadable.size() > kNamed) named << QStringLiteral("... (+%1)").arg(keys.unreadable.size() - kNamed);
    host.Alert(Translate("History.NotRecorded") + QLatin1Char('\n') + named.join(QLatin1Char('\n')));
  }
  return recorded;
}

void ResumePendingHistory(OpenWindowsHost &host) {
  const QJsonObject pending = readPending(host);
  // This is a copy, so a telling that rewrites the pending file does not disturb the loop. The
  // stored id is reused so that keepWaiting shrinks or drops the same entry.
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    THistoryRequest request;
    request.id = it.key();
    request.endPlay = o.value(QStringLiteral("endPlay")).toString();
    request.comment = o.value(QStringLiteral("comment")).toString();
    QStringList files;
    for (const QJsonValue &f : o.value(QStringLiteral("files")).toArray()) files << f.toString();
    LogMsgW(QStringLiteral("History: %1 entries chosen in an earlier run are recorded once their keys are read").arg(files.size()));
    host.KeysOf(files, [&host, request](const OpenWindowsHost::EntryKeys &keys) { RecordInHistory(host, request, keys); });
  }
}
