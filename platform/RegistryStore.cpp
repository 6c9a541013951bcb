#include "platform/RegistryStore.h"

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SpareThreads.h"
#include "platform/UserFiles.h"
#include "platform/WriteLane.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File format (UTF-8 JSON, one file per root):
//   {"format": "qx-registry-1",
//    "keys": [{"path": "Software\\Velvane", "values": [{"name": "", "type": "sz", "data": "x"},
//                                                      {"name": "n", "type": "int", "data": "5"}]}]}
// Integers are stored as decimal text so that 64-bit values survive.
//
// The changes a program cannot save because another process holds the lock are kept beside the
// file in a file of that process, "<file>.pending-<pid>" ("-<n>" added while an earlier one of
// the same process id is still there), in the order they were made:
//   {"format": "qx-registry-pending-1", "written": <ms since 1970>,
//    "changes": [{"op": "createKey", "key": "a\\b"}, {"op": "deleteKey", "key": "a"},
//                {"op": "put", "key": "a", "name": "n", "type": "int", "data": "5"},
//                {"op": "deleteValue", "key": "a", "name": "n"}]}
// It is written as soon as a save finds the lock held, rewritten (replaced in one step) as more
// changes wait, and removed once a save under the lock has applied them. While its program
// lives it holds an flock on it, and no other program applies it; the program lets go of it at
// its end (or the system does when the program is killed). The next save by any program (the
// first comes when a program opens the store) applies the files no one holds, oldest first,
// under the lock and before its own changes, then removes them. A file of kept changes left
// half-made ("<name>.tmp-XXXXXX", its program ended while writing it) is taken as one when it
// is whole, else renamed "<name>.damaged" and the user told.

namespace qx::platform {
// The tree in memory and the changes made to it (in a named namespace: the store's data,
// declared in the header, holds them).
namespace registry {

struct Value {
  QString name;
  bool isInteger = false;
  qint64 integer = 0;
  QString text;
};

struct Key {
  QString path;  // as first created
  QList<Value> values;
  int indexOf(const QString &name) const {
    for (int i = 0; i < values.size(); ++i)
      if (values[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
};

using KeyMap = QMap<QString, Key>;  // by folded path; "" is the root

// One change a write makes, kept until it is in the file, so that it can be applied again to
// the file as another process left it.
struct Change {
  enum Kind { CreateKey, DeleteKey, PutValue, DeleteValue } kind;
  QString key;  // normalized
  Value value;  // PutValue: the value; DeleteValue: its name
};

}  // namespace registry
using namespace registry;

namespace {

const QString kFormat = QStringLiteral("qx-registry-1");
const QString kPendingFormat = QStringLiteral("qx-registry-pending-1");
// A settings file larger than this is refused unread.
constexpr qint64 kMaxFileBytes = 64 << 20;
// How long a save waits for another process's lock: a save of its own takes milliseconds.
constexpr int kWorkerLockWaitMs = 200;  // off the GUI thread (which never waits)
constexpr int kExitLockWaitMs = 500;    // the last try at exit
// Retries while the lock stays held: the delay doubles from the first to the last.
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 2000;
// The user is told once the changes have waited this long for the lock.
constexpr int kTellAfterMs = 5000;

std::atomic<int> g_adminOverride{-1};  // -1 real check, 0 no, 1 yes

// "a/b\\\\c\\" -> "a\\b\\c".
QString normalize(const QString &key) {
  QString k = key;
  k.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return k.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}
QString fold(const QString &normalized) { return normalized.toCaseFolded(); }

QString parentOf(const QString &normalized) {
  const qsizetype cut = normalized.lastIndexOf(QLatin1Char('\\'));
  return cut < 0 ? QString() : normalized.left(cut);
}

// Creates the key and its missing ancestors; returns it.
Key &ensureKey(KeyMap &keys, const QString &normalized) {
  auto it = keys.find(fold(normalized));
  if (it != keys.end()) return it.value();
  if (!normalized.isEmpty()) ensureKey(keys, parentOf(normalized));
  Key k;
  k.path = normalized;
  return keys.insert(fold(normalized), k).value();
}

KeyMap emptyTree() {
  KeyMap keys;
  ensureKey(keys, QString());
  return keys;
}

// Applies the change; false (and `keys` untouched) when there was nothing to change.
bool apply(KeyMap &keys, const Change &c) {
  switch (c.kind) {
    case Change::CreateKey:
      ensureKey(keys, c.key);
      return true;
    case Change::DeleteKey: {
      const QString f = fold(c.key);
      if (f.isEmpty() || !keys.contains(f)) return false;
      const QString prefix = f + QLatin1Char('\\');
      for (auto it = keys.begin(); it != keys.end();) {
        if (it.key() == f || it.key().startsWith(prefix)) it = keys.erase(it);
        else ++it;
      }
      return true;
    }
    case Change::PutValue: {
      Key &k = ensureKey(keys, c.key);
      const int at = k.indexOf(c.value.name);
      if (at >= 0) {
        Value v = c.value;
        v.name = k.values[at].name;  // keeps the name as first written
        k.values[at] = v;
      } else {
        k.values.append(c.value);
      }
      return true;
    }
    case Change::DeleteValue: {
      auto it = keys.find(fold(c.key));
      if (it == keys.end()) return false;
      const int at = it->indexOf(c.value.name);
      if (at < 0) return false;
      it->values.removeAt(at);
      return true;
    }
  }
  return false;
}

KeyMap withChanges(KeyMap keys, const QList<Change> &changes) {
  for (const Change &c : changes) apply(keys, c);
  return keys;
}

bool onGuiThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The GUI thread while its event loop runs: a window may be waiting for it. Before the loop
// runs (a program's set-up, a test, a tool) nothing is, and a write is saved at once.
bool guiLoopRunning() { return onGuiThread() && QThread::currentThread()->loopLevel() > 0; }

// The caption of the store's messages as setMessageCaption set it (empty: not set).
QMutex captionMutex;
QString chosenCaption;

QString messageCaption() {
  QMutexLocker lock(&captionMutex);
  return chosenCaption.isEmpty() ? QCoreApplication::applicationName() : chosenCaption;
}

// Shows `text` in the program's message box: at once when `now` and on the GUI thread, else
// queued to the GUI thread, so that no store call runs a dialog's event loop.
// A queued message is dropped when `stillDue`, asked as it is about to show, says it is stale.
void tellUser(const QString &text, bool now = false, std::function<bool()> stillDue = {}) {
  const auto show = [text, caption = messageCaption(), stillDue = std::move(stillDue)] {
    if (stillDue && !stillDue()) return;
    dialogs().message(nullptr, text, caption, DialogIcon::Warning, {DialogButton::Ok}, DialogButton::Ok);
  };
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || (now && onGuiThread())) show();
  else QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

// Tells the user and logs `text` once in the process's life (a file reread does not repeat it).
void tellUserOnce(const QString &logLine, const QString &text) {
  static QMutex mutex;
  static QSet<QString> told;
  {
    QMutexLocker lock(&mutex);
    if (told.contains(text)) return;
    told.insert(text);
  }
  platformLog(logLine);
  tellUser(text);
}

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// Keeps the settings file that cannot be used as "<file>.damaged", unchanged: that name is made
// a second name of the file (nothing is read, so a file that cannot be read is kept too, and
// the file keeps its place), else a copy. The file's own name is left to the caller. Empty when
// kept (or already kept under that name), else why not.
QString keepAside(const QString &file, const QString &aside) {
  // Through a link, only a regular file is kept: a second name of the FIFO or device a link leads
  // to would be a second way into the user's own, and a copy would open it.
  QFileInfo info(file);
  if (info.isSymLink()) {
    const TUserFileLook look = LookAtUserFile(file, kDataFileWaitMs);
    if (look.answer == FileAnswer::NotAnswering) return QStringLiteral("it does not answer");
    if (look.exists && !look.isFile) return QStringLiteral("it leads to no regular file");
  }
  const QString target = info.isSymLink() ? info.canonicalFilePath() : file;
  struct stat a, b;
  if (::stat(encoded(target).constData(), &a) == 0 && ::stat(encoded(aside).constData(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return QString();
  // Made under a temporary name first, so an earlier kept file is replaced only by a kept one.
  const QString temp = aside + QStringLiteral(".tmp-") + QString::number(::getpid());
  ::unlink(encoded(temp).constData());
  QString why;
  if (::link(encoded(target).constData(), encoded(temp).constData()) != 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
    if (!QFile::copy(target, temp)) return why;
  }
  if (::rename(encoded(temp).constData(), encoded(aside).constData()) != 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(encoded(temp).constData());
    return why;
  }
  return QString();
}


// ---- the changes kept for the next start ----

const char *const kOps[] = {"createKey", "deleteKey", "put", "deleteValue"};

QByteArray encodeChanges(const QList<Change> &changes) {
  QJsonArray list;
  for (const Change &c : changes) {
    QJsonObject o;
    o.insert(QStringLiteral("op"), QLatin1String(kOps[c.kind]));
    o.insert(QStringLiteral("key"), c.key);
    if (c.kind == Change::PutValue || c.kind == Change::DeleteValue) o.insert(QStringLiteral("name"), c.value.name);
    if (c.kind == Change::PutValue) {
      o.insert(QStringLiteral("type"), c.value.isInteger ? QStringLiteral("int") : QStringLiteral("sz"));
      o.insert(QStringLiteral("data"), c.value.isInteger ? QString::number(c.value.integer) : c.value.text);
    }
    list.append(o);
  }
  QJsonObject root;
  root.insert(QStringLiteral("format"), kPendingFormat);
  root.insert(QStringLiteral("written"), QString::number(QDateTime::currentMSecsSinceEpoch()));
  root.insert(QStringLiteral("changes"), list);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Reads a file of kept changes; false (with the reason in `why`) when any part of it is not one.
bool decodeChanges(const QByteArray &bytes, QList<Change> *changes, qint64 *written, QString *why) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError) {
    *why = err.errorString();
    return false;
  }
  const QJsonObject root = doc.object();
  bool ok = false;
  *written = root.value(QStringLiteral("written")).toString().toLongLong(&ok);
  if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != kPendingFormat || !ok ||
      !root.value(QStringLiteral("changes")).isArray()) {
    *why = QStringLiteral("not a file of kept settings changes");
    return false;
  }
  for (const QJsonValue cv : root.value(QStringLiteral("changes")).toArray()) {
    const QJsonObject o = cv.toObject();
    const QString op = o.value(QStringLiteral("op")).toString();
    int kind = 0;
    while (kind < 4 && op != QLatin1String(kOps[kind])) ++kind;
    const QJsonValue key = o.value(QStringLiteral("key")), name = o.value(QStringLiteral("name"));
    Change c{Change::Kind(kind), normalize(key.toString()), {}};
    bool valid = kind < 4 && key.isString();
    if (valid && (c.kind == Change::PutValue || c.kind == Change::DeleteValue)) {
      valid = name.isString();
      c.value.name = name.toString();
    }
    if (valid && c.kind == Change::PutValue) {
      const QString type = o.value(QStringLiteral("type")).toString();
      const QString data = o.value(QStringLiteral("data")).toString();
      c.value.isInteger = type == QLatin1String("int");
      if (c.value.isInteger) c.value.integer = data.toLongLong(&valid);
      else c.value.text = data;
      valid = valid && (c.value.isInteger || type == QLatin1String("sz")) && o.value(QStringLiteral("data")).isString();
    }
    if (!valid || (c.kind == Change::DeleteKey && c.key.isEmpty())) {
      *why = QStringLiteral("change %1 cannot be read").arg(changes->size() + 1);
      return false;
    }
    changes->append(c);
  }
  return true;
}

// One file of changes kept by a program that has ended.
struct KeptChanges {
  QString path;
  qint64 written = 0;
  QList<Change> changes;
  QString damaged;  // why the file cannot be used; empty when it can
};

// Whether the file of kept changes at `path` is held by the live program that writes it (this
// one included): an flock on it that cannot be taken. A file replaced meanwhile counts as held
// (the next look sees the new one).
bool heldByItsWriter(const QString &path) {
  const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  struct stat opened, now;
  if (!held)
    held = ::fstat(fd, &opened) != 0 || ::stat(encoded(path).constData(), &now) != 0 || opened.st_dev != now.st_dev ||
           opened.st_ino != now.st_ino;
  ::close(fd);
  return held;
}

// A whole file of kept changes left under its temporary name by a program that ended while
// writing it becomes a file of kept changes of that program ("<name>-<n>": a new name, never
// one in use); false when it was taken meanwhile by another program.
bool adoptLeftover(const QString &dir, const QString &leftover, const QString &baseName) {
  for (int n = 2; n < 1000; ++n) {
    const QString target = dir + QLatin1Char('/') + baseName + QLatin1Char('-') + QString::number(n);
    if (::renameat2(AT_FDCWD, encoded(leftover).constData(), AT_FDCWD, encoded(target).constData(),
                    RENAME_NOREPLACE) == 0) {
      platformLog(QStringLiteral("Registry: %1 was left half-saved but whole; kept as %2").arg(leftover, target));
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void setKeptAside(const QString &path, const QString &why);

// The files of kept changes beside the settings file `file` that no live program holds, oldest
// first (damaged ones last). The leftovers of ended programs' writes are taken first: a whole
// one as a file of kept changes, one that is not (cut short) set aside and the user told. With
// `leftoversOnly` nothing more is read (none is returned).
QList<KeptChanges> keptChangesOf(const QString &file, bool leftoversOnly = false) {
  const QFileInfo info(file);
  const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(info.fileName()) +
                                QStringLiteral("\\.pending-\\d+(-\\d+)?(\\.tmp-[A-Za-z0-9]{6})?$"));
  const QDir dir(info.absolutePath());
  QStringList entries = dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
  // Leftovers first: a whole one joins the list under its new name.
  for (const QString &entry : QStringList(entries)) {
    const QRegularExpressionMatch m = name.match(entry);
    if (!m.hasMatch() || m.captured(2).isEmpty()) continue;
    entries.removeOne(entry);
    const QString path = info.absolutePath() + QLatin1Char('/') + entry;
    if (heldByItsWriter(path)) continue;  // being written now
    QByteArray bytes;
    QString why;
    if (!readRegularFile(path, kMaxFileBytes, &bytes, &why)) {
      if (QFileInfo::exists(path)) setKeptAside(path, why);
      continue;
    }
    // Made but not written to yet: it holds no change (the usual clean-up of leftovers takes it).
    if (bytes.isEmpty()) continue;
    QList<Change> changes;
    qint64 written = 0;
    if (!decodeChanges(bytes, &changes, &written, &why)) {
      setKeptAside(path, QStringLiteral("was left half-saved (%1)").arg(why));
      continue;
    }
    const QString baseName = entry.left(entry.size() - m.captured(2).size());
    if (adoptLeftover(info.absolutePath(), path, baseName)) entries = dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
  }
  if (leftoversOnly) return {};
  QList<KeptChanges> out;
  for (const QString &entry : entries) {
    const QRegularExpressionMatch m = name.match(entry);
    if (!m.hasMatch() || !m.captured(2).isEmpty()) continue;
    KeptChanges k;
    k.path = info.absolutePath() + QLatin1Char('/') + entry;
    if (heldByItsWriter(k.path)) continue;  // its program lives and may add to it
    QByteArray bytes;
    QString why;
    if (!readRegularFile(k.path, kMaxFileBytes, &bytes, &why)) {
      if (!QFileInfo::exists(k.path)) continue;  // applied and removed by another program meanwhile
      k.damaged = why;
    } else if (!decodeChanges(bytes, &k.changes, &k.written, &why)) {
      k.damaged = QStringLiteral("is damaged (%1)").arg(why);
      k.changes.clear();
    }
    out.append(k);
  }
  std::stable_sort(out.begin(), out.end(), [](const KeptChanges &a, const KeptChanges &b) {
    if (a.damaged.isEmpty() != b.damaged.isEmpty()) return a.damaged.isEmpty();
    return a.written != b.written ? a.written < b.written : a.path < b.path;
  });
  return out;
}

// A name for this process's file of kept changes beside `file`, not in use.
QString newKeptName(const QString &file) {
  const QString base = file + QStringLiteral(".pending-") + QString::number(::getpid());
  QString target = base;
  for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
    target = base + QLatin1Char('-') + QString::number(n);
  return target;
}

// Writes `data` to `target`, replacing it in one step, with an flock held on the new file from
// before its first byte: the returned descriptor holds it (-1, with the reason in `error`, when
// it could not be written).
int writeHeldFile(const QString &target, const QByteArray &data, QString *error) {
  const QString refused = writesRefusedFor(target);
  if (!refused.isEmpty()) {
    *error = refused;
    return -1;
  }
  const QByteArray finalName = encoded(target);
  for (int attempt = 0; attempt < 3; ++attempt) {
    QByteArray temp = finalName + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) break;
    // Another program looking at the folder may hold the new empty file a moment: another one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    ::fchmod(fd, 0600);
    bool ok = true;
    for (qint64 at = 0; ok && at < data.size();) {
      const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      at += n;
    }
    ok = ok && FlushUnlessExit(fd) && ::rename(temp.constData(), finalName.constData()) == 0;
    if (!ok) {
      *error = QString::fromLocal8Bit(std::strerror(errno));
      ::unlink(temp.constData());
      ::close(fd);
      return -1;
    }
    const int dfd = ::open(encoded(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      FlushUnlessExit(dfd);
      ::close(dfd);
    }
    return fd;
  }
  *error = QString::fromLocal8Bit(std::strerror(errno));
  return -1;
}

// A file of kept changes that cannot be used is renamed "<name>.damaged", and the user told.
void setKeptAside(const QString &path, const QString &why) {
  const QString aside = path + QStringLiteral(".damaged");
  if (::rename(encoded(path).constData(), encoded(aside).constData()) == 0)
    tellUserOnce(QStringLiteral("!Registry: %1 %2; kept as %3, its changes not applied").arg(path, why, aside),
                 QStringLiteral("The file %1 %2, so the settings changes kept in it cannot be applied. It is "
                                "kept as %3.").arg(path, why, aside));
  else
    platformLog(QStringLiteral("!Registry: %1 %2 and cannot be renamed: %3")
                    .arg(path, why, QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

struct RegistryStore::Data {
  Root root;
  mutable QMutex mutex;  // guards what follows; never held while waiting for the lock file
  mutable bool loaded = false;
  // The file as last read or saved, with the changes not saved yet applied on top.
  mutable KeyMap keys;
  QList<Change> pending;  // made but not in the file yet, oldest first
  bool replayDue = false;  // changes kept by ended programs were seen: the next save applies them
  int batches = 0;        // Batch objects alive
  bool flushing = false;  // a thread is saving `pending`; others only add to it
  bool flushAgain = false;
  QWaitCondition flushEnded;
  bool retryScheduled = false;
  int retryDelay = 0;
  bool saveQueued = false;  // a save job waits on the long-job pool
  QElapsedTimer lockedSince;  // valid while a save waits for another process's lock
  bool toldLocked = false;
  // The exit's last try began: it tells what becomes of the changes, so the wait for the lock
  // is told no more (retries go on, should the program go on after all) until the next change.
  bool exitTried = false;
  QString lockHolder;  // who holds the lock, as last seen
  quint64 pendingGeneration = 0;  // counts the changes to `pending`
  // This process's file of kept changes (see keepPending), and what it holds.
  QMutex keptMutex;  // guards what follows; taken before `mutex`, never after it
  QString keptPath;
  int keptFd = -1;  // holds the file's flock while it is there
  quint64 keptGeneration = 0;

  enum class FileState { Missing, Read, Unusable };
  enum class Outcome { Saved, Locked, Failed };

  QString path() const {
    QString base = QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Velvane/") +
                           (root == Root::CurrentUser ? QStringLiteral("HKCU.json")
                                                      : QStringLiteral("HKLM.json")));
  }

  // Reads the file into `out`. A file that cannot be used (larger than the limit, not readable,
  // not a regular file, damaged) leaves `out` empty with the reason in `why`.
  static FileState readFile(const QString &file, KeyMap *out, QString *why) {
    *out = emptyTree();
    // A regular file only, within a bounded wait: a FIFO or /proc file in its place, or a link to
    // a share that stopped answering, would hold the read.
    const TUserFileRead read = ReadUserFile(file, kMaxFileBytes, kDataFileWaitMs);
    if (read.answer == FileAnswer::Answered && !read.exists) return FileState::Missing;
    if (!read.ok()) {
      *why = read.why;
      return FileState::Unusable;
    }
    const QByteArray &bytes = read.bytes;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value(QStringLiteral("format")).toString() != kFormat) {
      *why = QStringLiteral("is damaged (%1)")
                 .arg(err.error != QJsonParseError::NoError ? err.errorString()
                                                           : QStringLiteral("not a settings file"));
      return FileState::Unusable;
    }
    for (const QJsonValue kv : doc.object().value(QStringLiteral("keys")).toArray()) {
      const QJsonObject ko = kv.toObject();
      Key &key = ensureKey(*out, normalize(ko.value(QStringLiteral("path")).toString()));
      for (const QJsonValue vv : ko.value(QStringLiteral("values")).toArray()) {
        const QJsonObject vo = vv.toObject();
        Value v;
        v.name = vo.value(QStringLiteral("name")).toString();
        const QString data = vo.value(QStringLiteral("data")).toString();
        if (vo.value(QStringLiteral("type")).toString() == QLatin1String("int")) {
          bool ok = false;
          v.integer = data.toLongLong(&ok);
          if (!ok) continue;
          v.isInteger = true;
        } else {
          v.text = data;
        }
        const int at = key.indexOf(v.name);
        if (at >= 0) key.values[at] = v;
        else key.values.append(v);
      }
    }
    return FileState::Read;
  }

  // The file cannot be used: it is kept aside, so the next save (which starts it anew) loses
  // nothing, and the user is told. False when it could not be kept aside: then it must not be
  // replaced.
  static bool setAside(const QString &file, const QString &why) {
    const QString aside = file + QStringLiteral(".damaged");
    const QString failed = keepAside(file, aside);
    if (failed.isEmpty()) {
      tellUserOnce(QStringLiteral("!Registry: %1 %2; kept as %3, starting empty").arg(file, why, aside),
                   QStringLiteral("The settings file %1 %2. It is kept as %3, and these settings start "
                                  "anew.").arg(file, why, aside));
      return true;
    }
    tellUserOnce(QStringLiteral("!Registry: %1 %2 and cannot be kept aside (%3): left as it is, changes are not "
                                "saved").arg(file, why, failed),
                 QStringLiteral("The settings file %1 %2 and could not be kept aside (%3). It is left as it "
                                "is, and changes to these settings are not saved.").arg(file, why, failed));
    return false;
  }

  // Loads the file on first use (under `mutex`), without the lock file: a save replaces the
  // file in one step, so a read sees the old file or the new one. The changes that ended
  // programs kept for the next start show at once; a save applies them to the file soon.
  void ensureLoaded() {
    if (loaded) return;
    loaded = true;
    const QString file = path();
    KeyMap base;
    QString why;
    if (readFile(file, &base, &why) == FileState::Unusable) setAside(file, why);
    const QList<KeptChanges> kept = keptChangesOf(file);
    for (const KeptChanges &k : kept) base = withChanges(base, k.changes);
    keys = withChanges(base, pending);
    if (!kept.isEmpty() && writableLocked()) {
      replayDue = true;
      scheduleRetryLocked();
    }
  }

  bool save(const KeyMap &content) const {
    QJsonArray keyArray;
    for (const Key &k : content) {
      QJsonArray values;
      for (const Value &v : k.values) {
        QJsonObject vo;
        vo.insert(QStringLiteral("name"), v.name);
        vo.insert(QStringLiteral("type"), v.isInteger ? QStringLiteral("int") : QStringLiteral("sz"));
        vo.insert(QStringLiteral("data"), v.isInteger ? QString::number(v.integer) : v.text);
        values.append(vo);
      }
      QJsonObject ko;
      ko.insert(QStringLiteral("path"), k.path);
      ko.insert(QStringLiteral("values"), values);
      keyArray.append(ko);
    }
    QJsonObject rootObject;
    rootObject.insert(QStringLiteral("format"), kFormat);
    rootObject.insert(QStringLiteral("keys"), keyArray);
    const QString file = path();
    makePrivateFolder(QFileInfo(file).absolutePath());
    QString error;
    if (!writeFileAtomically(file, QJsonDocument(rootObject).toJson(QJsonDocument::Indented), &error)) {
      platformLog(QStringLiteral("!Registry: cannot save %1: %2").arg(file, error));
      return false;
    }
    return true;
  }

  // Makes `change` in memory and saves it, now or when the batch ends. The player and the skin
  // editor share the file, and several copies of either may run: the changes are applied to
  // the file as it is when saved, so a save never puts back values another process replaced.
  bool change(const Change &c) {
    {
      QMutexLocker lock(&mutex);
      if (!writableLocked()) return false;
      ensureLoaded();
      if (!apply(keys, c)) return false;
      exitTried = false;
      pending.append(c);
      ++pendingGeneration;
    }
    return saveSoon();
  }

  // Saves the pending changes now, unless a batch is open (its end saves them) or a retry
  // waits for another process's lock (it saves them; the changes are kept beside the store
  // meanwhile). While the GUI thread's event loop runs, a job on the long-job pool does it
  // for that thread, which never reads or writes a store file then. Without the loop the GUI
  // thread does not wait for the lock; another thread waits a little.
  bool saveSoon() {
    {
      QMutexLocker lock(&mutex);
      if (batches > 0) return true;
    }
    if (guiLoopRunning()) {
      saveInBackground();
      return true;
    }
    return saveHere(onGuiThread() ? 0 : kWorkerLockWaitMs);
  }

  bool saveHere(int waitMs) {
    bool waiting = false;
    {
      QMutexLocker lock(&mutex);
      if (batches > 0) return true;
      waiting = retryScheduled;
    }
    // While the lock is held elsewhere, the change is kept on the disk at once.
    if (waiting) {
      keepPending();
      return true;
    }
    return flush(waitMs);
  }

  // Queues saveHere on the long-job pool (its threads are started ahead, so queuing never
  // waits for a thread's start); one job waits at a time, and it saves what is pending when
  // it runs.
  void saveInBackground() {
    {
      QMutexLocker lock(&mutex);
      if (saveQueued) return;
      saveQueued = true;
    }
    LongJobPool()->start([this] {
      {
        QMutexLocker lock(&mutex);
        saveQueued = false;
      }
      saveHere(kWorkerLockWaitMs);
    });
  }

  // Brings this process's file of kept changes in line with `pending`: while a save waits for
  // another process's lock (or once the file is there) it holds every change not saved yet, so
  // that a program killed meanwhile loses none; once none is left it is removed. With `handOver`
  // (the program ends) the file is let go of, for the next program that can take the lock, its
  // path in `keptAs`, and the changes in it leave `pending`. False when the changes could not be
  // kept (the reason in `error`).
  bool keepPending(bool handOver = false, QString *keptAs = nullptr, QString *error = nullptr) {
    QMutexLocker keptLock(&keptMutex);
    QList<Change> changes;
    quint64 generation = 0;
    QString file;
    {
      QMutexLocker lock(&mutex);
      const bool wanted = !pending.isEmpty() && (handOver || lockedSince.isValid() || keptFd >= 0);
      if (wanted) changes = pending;
      generation = pendingGeneration;
      file = path();
    }
    if (changes.isEmpty()) {
      if (keptFd >= 0) {
        ::unlink(encoded(keptPath).constData());  // before the flock goes: no one applies it meanwhile
        ::close(keptFd);
        keptFd = -1;
        keptPath.clear();
      }
      return true;
    }
    QString why;
    if (keptFd < 0 || keptGeneration != generation) {
      if (keptPath.isEmpty()) keptPath = newKeptName(file);
      const int fd = writeHeldFile(keptPath, encodeChanges(changes), &why);
      if (fd < 0) {
        if (keptFd < 0) keptPath.clear();
        platformLog(QStringLiteral("!Registry: cannot keep the changes waiting for the lock of %1: %2").arg(file, why));
        if (error) *error = why;
        if (!handOver) return false;
        // The older file, if any, still holds the changes made before: left to the next program.
        if (keptFd >= 0) {
          ::close(keptFd);
          keptFd = -1;
        }
        keptPath.clear();
        return false;
      }
      if (keptFd >= 0) ::close(keptFd);
      keptFd = fd;
      keptGeneration = generation;
    }
    if (handOver) {
      ::close(keptFd);
      keptFd = -1;
      if (keptAs) *keptAs = keptPath;
      keptPath.clear();  // a later change is kept in a file of its own
      QMutexLocker lock(&mutex);
      pending.remove(0, changes.size());
      ++pendingGeneration;
      // Applied by this process's next save, should it go on after all.
      replayDue = true;
    }
    return true;
  }

  // Saves the pending changes, waiting at most `waitMs` for the lock file. While another thread
  // saves, that one takes these changes too. False when a save failed (its changes dropped).
  bool flush(int waitMs) {
    {
      QMutexLocker lock(&mutex);
      if (flushing) {
        flushAgain = true;
        return true;
      }
      if (pending.isEmpty() && !replayDue) return true;
      flushing = true;
    }
    bool ok = true;
    for (;;) {
      const Outcome outcome = flushOnce(waitMs);
      QMutexLocker lock(&mutex);
      if (outcome == Outcome::Failed) ok = false;
      if (outcome == Outcome::Locked) noteLockedLocked();
      if (outcome == Outcome::Saved) noteSavedLocked();
      const bool again = outcome != Outcome::Locked && flushAgain && !pending.isEmpty();
      flushAgain = false;
      if (again) continue;
      flushing = false;
      flushEnded.wakeAll();
      lock.unlock();
      if (outcome == Outcome::Locked) keepPending();
      return ok;
    }
  }

  // One save of the changes pending now, under the lock file, after the changes that ended
  // programs kept for the next start.
  Outcome flushOnce(int waitMs) {
    QList<Change> changes;
    QString file;
    bool replay = false;
    {
      QMutexLocker lock(&mutex);
      changes = pending;
      replay = replayDue;
      file = path();
    }
    if (changes.isEmpty() && !replay) return Outcome::Saved;
    makePrivateFolder(QFileInfo(file).absolutePath());
    QLockFile fileLock(file + QStringLiteral(".lock"));
    if (!fileLock.tryLock(waitMs) && fileLock.error() == QLockFile::LockFailedError) {
      qint64 pid = 0;
      QString host, app;
      const QString holder = fileLock.getLockInfo(&pid, &host, &app)
                                 ? QStringLiteral("%1 (process %2)").arg(app.isEmpty() ? QStringLiteral("?") : app)
                                       .arg(pid)
                                 : QStringLiteral("another program");
      QMutexLocker lock(&mutex);
      lockHolder = holder;
      return Outcome::Locked;
    }
    // A lock that cannot be made at all (a read-only folder) does not hold the save back: the
    // save itself then tells whether the folder takes files.
    QList<Change> all;
    QStringList applied;
    for (const KeptChanges &k : keptChangesOf(file)) {
      if (!k.damaged.isEmpty()) {
        setKeptAside(k.path, k.damaged);
        continue;
      }
      all += k.changes;
      applied << k.path;
    }
    if (changes.isEmpty() && applied.isEmpty()) {
      QMutexLocker lock(&mutex);
      replayDue = false;
      return Outcome::Saved;
    }
    all += changes;
    KeyMap base;
    QString why;
    if (readFile(file, &base, &why) == FileState::Unusable) {
      if (!setAside(file, why)) return dropped(changes.size(), base);
      // The new file takes the usual permissions, not those of the one kept aside.
      ::unlink(encoded(file).constData());
    }
    KeyMap next = withChanges(base, all);
    if (!save(next)) return dropped(changes.size(), std::move(base));
    base = KeyMap();
    // Applied once only: another program's save must not apply them again over later changes.
    for (const QString &kept : applied) {
      if (::unlink(encoded(kept).constData()) == 0)
        platformLog(QStringLiteral("Registry: the changes kept in %1 are applied to %2").arg(kept, file));
      else
        platformLog(QStringLiteral("!Registry: cannot remove %1 after applying it: %2")
                        .arg(kept, QString::fromLocal8Bit(std::strerror(errno))));
    }
    KeyMap shown;
    {
      QMutexLocker lock(&mutex);
      pending.remove(0, changes.size());
      ++pendingGeneration;
      replayDue = false;
      shown = showLocked(std::move(next));
    }
    // This process's kept changes are in the file now: their file goes (or keeps the later
    // ones) while the lock is still held, so no program applies them a second time.
    keepPending();
    return Outcome::Saved;
  }

  // Serves `file` (the file as saved or read) with the pending changes on top from now on.
  // Returns the tree served before, to be let go of after `mutex`: a large one takes a while.
  KeyMap showLocked(KeyMap file) {
    KeyMap before = std::move(keys);
    keys = withChanges(std::move(file), pending);
    loaded = true;
    return before;
  }

  // The first `count` pending changes could not be saved and are given up.
  Outcome dropped(qsizetype count, KeyMap base) {
    KeyMap shown;
    {
      QMutexLocker lock(&mutex);
      pending.remove(0, count);
      ++pendingGeneration;
      shown = showLocked(std::move(base));
    }
    keepPending();
    return Outcome::Failed;
  }

  void noteLockedLocked() {
    if (!lockedSince.isValid()) {
      lockedSince.start();
      platformLog(QStringLiteral("!Registry: %1 is locked by %2; the changes are kept for a retry")
                      .arg(path(), lockHolder));
    } else if (!toldLocked && !exitTried && lockedSince.elapsed() >= kTellAfterMs) {
      toldLocked = true;
      // Shown later on the GUI thread: by then the exit may have told what becomes of the changes.
      tellUser(QStringLiteral("The settings file %1 is locked by %2, so changes to these settings cannot be "
                              "saved now. They are kept, and saved once the lock is released.")
                   .arg(path(), lockHolder),
               false, [this] {
                 QMutexLocker lock(&mutex);
                 return !exitTried;
               });
    }
    scheduleRetryLocked();
  }

  void noteSavedLocked() {
    if (lockedSince.isValid())
      platformLog(QStringLiteral("Registry: %1 saved after %2 ms of waiting for its lock")
                      .arg(path())
                      .arg(lockedSince.elapsed()));
    lockedSince.invalidate();
    toldLocked = false;
    retryDelay = 0;
    retryScheduled = false;  // writes save at once again (a retry still due finds nothing)
  }

  // Another try after a delay, timed by the GUI thread's event loop and made by a job on the
  // long-job pool (without an application, the next write or the exit tries again).
  void scheduleRetryLocked() {
    QCoreApplication *app = QCoreApplication::instance();
    if (retryScheduled || !app) return;
    retryScheduled = true;
    retryDelay = retryDelay == 0 ? kFirstRetryMs : qMin(retryDelay * 2, kLastRetryMs);
    const int delay = retryDelay;
    QMetaObject::invokeMethod(
        app,
        [this, delay] {
          QTimer::singleShot(delay, QCoreApplication::instance(), [this] {
            {
              QMutexLocker lock(&mutex);
              retryScheduled = false;
            }
            saveInBackground();
          });
        },
        Qt::QueuedConnection);
  }

  // True when nothing is left unsaved; else the changes are kept for the next start (or, when
  // even that fails, lost) and the user is told. A save under way on another thread (the
  // GUI thread's saves run on the long-job pool) is waited for to its end: it holds changes
  // made before the exit, and its wait for the lock is short.
  // `toTell` (when given) takes the message for the user instead of showing it here; the lock
  // held elsewhere is waited for at most `lockWaitMs`.
  bool flushAtExit(QStringList *toTell = nullptr, int lockWaitMs = kExitLockWaitMs) {
    {
      QMutexLocker lock(&mutex);
      exitTried = true;
      while (flushing) flushEnded.wait(&mutex);
      if (pending.isEmpty() && !replayDue) return true;
    }
    flush(lockWaitMs);
    QMutexLocker lock(&mutex);
    while (flushing) flushEnded.wait(&mutex);
    // Changes kept by ended programs that could not be applied stay kept for the next start.
    if (pending.isEmpty()) return true;
    const QString file = path();
    const QString holder = lockHolder.isEmpty() ? QStringLiteral("another program") : lockHolder;
    const QList<Change> left = pending;
    flushing = true;  // no other thread saves while the changes are handed over
    lock.unlock();
    QString error, kept;
    keepPending(true, &kept, &error);
    lock.relock();
    flushing = false;
    flushEnded.wakeAll();
    QString text;
    if (!kept.isEmpty()) {
      platformLog(QStringLiteral("!Registry: %1 is still locked by %2 at exit: %3 changes kept in %4 for the next start")
                      .arg(file, holder)
                      .arg(left.size())
                      .arg(kept));
      text = QStringLiteral("The settings file %1 is still locked by %2, so the changes to these settings made since "
                            "it was locked could not be saved now. They are kept in %3 and will be applied at the next "
                            "start.").arg(file, holder, kept);
    } else {
      platformLog(QStringLiteral("!Registry: %1 is still locked by %2 at exit, and its changes cannot be kept (%3): %4 "
                                 "changes are not saved").arg(file, holder, error).arg(left.size()));
      text = QStringLiteral("The settings file %1 is still locked by %2, and the changes to these settings made since "
                            "it was locked could not be kept for the next start (%3): they are lost.")
                 .arg(file, holder, error);
    }
    lock.unlock();
    if (toTell) *toTell << text;
    else tellUser(text, true);
    return false;
  }

  bool writableLocked() const {
    if (root == Root::CurrentUser) return true;
    const int o = g_adminOverride.load();
    return o < 0 ? isAdministrator() : o == 1;
  }

  const Key *findKey(const QString &key) const {
    auto it = keys.constFind(fold(normalize(key)));
    return it == keys.constEnd() ? nullptr : &it.value();
  }
  const Value *findValue(const QString &key, const QString &name) const {
    const Key *k = findKey(key);
    if (!k) return nullptr;
    const int at = k->indexOf(name);
    return at < 0 ? nullptr : &k->values[at];
  }
};

RegistryStore::RegistryStore(Root root) : d(new Data) { d->root = root; }

RegistryStore &RegistryStore::instance(Root root) {
  static RegistryStore currentUser(Root::CurrentUser);
  static RegistryStore localMachine(Root::LocalMachine);
  return root == Root::CurrentUser ? currentUser : localMachine;
}

void RegistryStore::reloadAll() {
  for (Root r : {Root::CurrentUser, Root::LocalMachine}) {
    RegistryStore &s = instance(r);
    QMutexLocker lock(&s.d->mutex);
    s.d->loaded = false;
  }
}

void RegistryStore::setAdministratorOverride(std::optional<bool> admin) {
  g_adminOverride = admin.has_value() ? (*admin ? 1 : 0) : -1;
}

void RegistryStore::setMessageCaption(const QString &caption) {
  QMutexLocker lock(&captionMutex);
  chosenCaption = caption;
}

bool RegistryStore::flushAtExit() {
  // On the write lane, waited for a bounded time: a settings file or folder that does not answer
  // (or a save of its own held by one) holds the lane, never the exit. Once given up, a later
  // call (the exit's last) queues nothing more behind it.
  static std::atomic<bool> givenUp{false};
  if (givenUp) return false;
  struct Outcome {
    bool all = true;
    QStringList toTell;
  };
  auto out = std::make_shared<Outcome>();
  // Another process's lock is waited for no longer than leaves the exit's saves time to keep the
  // changes beside the store instead.
  constexpr int kKeepTimeMs = 300;
  const int left = WriteWaitLeft(-1);
  const int lockWaitMs = left < 0 ? kExitLockWaitMs : std::clamp(left - kKeepTimeMs, 0, kExitLockWaitMs);
  const bool ended = RunOnWriteLane([out, lockWaitMs] {
    for (Root r : {Root::CurrentUser, Root::LocalMachine})
      if (!instance(r).d->flushAtExit(&out->toTell, lockWaitMs)) out->all = false;
  }, -1);
  if (ended) {
    for (const QString &text : std::as_const(out->toTell)) tellUser(text, true);
    return out->all;
  }
  givenUp = true;
  platformLog(QStringLiteral("!Registry: %1 does not answer: the changes not saved yet are not saved in time, the "
                             "file is left as it was").arg(instance(Root::CurrentUser).d->path()));
  return false;
}

void RegistryStore::takeLeftoverKeptChanges() {
  for (Root r : {Root::CurrentUser, Root::LocalMachine}) (void)keptChangesOf(instance(r).d->path(), true);
}

RegistryStore::Batch::Batch(RegistryStore &store) : store_(store) {
  QMutexLocker lock(&store_.d->mutex);
  ++store_.d->batches;
}

RegistryStore::Batch::~Batch() {
  {
    QMutexLocker lock(&store_.d->mutex);
    --store_.d->batches;
  }
  store_.d->saveSoon();
}

bool RegistryStore::keyExists(const QString &key) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  return d->findKey(key) != nullptr;
}

bool RegistryStore::createKey(const QString &key) {
  if (keyExists(key)) return true;
  return d->change({Change::CreateKey, normalize(key), {}});
}

bool RegistryStore::deleteKey(const QString &key) {
  const QString n = normalize(key);
  if (n.isEmpty()) return false;  // the root stays
  return d->change({Change::DeleteKey, n, {}});
}

QStringList RegistryStore::subKeys(const QString &key) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  const QString f = fold(normalize(key));
  const QString prefix = f.isEmpty() ? QString() : f + QLatin1Char('\\');
  QStringList out;
  for (auto it = d->keys.cbegin(); it != d->keys.cend(); ++it) {
    if (it.key().isEmpty() || !it.key().startsWith(prefix)) continue;
    const QString rest = it.key().mid(prefix.size());
    if (rest.isEmpty() || rest.contains(QLatin1Char('\\'))) continue;
    out.append(it->path.section(QLatin1Char('\\'), -1));
  }
  return out;
}

QStringList RegistryStore::valueNames(const QString &key) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  QStringList out;
  if (const Key *k = d->findKey(key))
    for (const Value &v : k->values) out.append(v.name);
  return out;
}

std::optional<QString> RegistryStore::readString(const QString &key, const QString &name) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  const Value *v = d->findValue(key, name);
  if (!v || v->isInteger) return std::nullopt;
  return v->text;
}

std::optional<qint64> RegistryStore::readInteger(const QString &key, const QString &name) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  const Value *v = d->findValue(key, name);
  if (!v || !v->isInteger) return std::nullopt;
  return v->integer;
}

bool RegistryStore::writeString(const QString &key, const QString &name, const QString &value) {
  Value v;
  v.name = name;
  v.text = value;
  return d->change({Change::PutValue, normalize(key), v});
}

bool RegistryStore::writeInteger(const QString &key, const QString &name, qint64 value) {
  Value v;
  v.name = name;
  v.isInteger = true;
  v.integer = value;
  return d->change({Change::PutValue, normalize(key), v});
}

bool RegistryStore::deleteValue(const QString &key, const QString &name) {
  Value v;
  v.name = name;
  return d->change({Change::DeleteValue, normalize(key), v});
}

bool RegistryStore::writable() const {
  QMutexLocker lock(&d->mutex);
  return d->writableLocked();
}

QString RegistryStore::filePath() const { return d->path(); }

}  // namespace qx::platform
