#include "platform/RegistryStore.h"

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QMutex>

#include <atomic>

// File format (UTF-8 JSON, one file per root):
//   {"format": "qx-registry-1",
//    "keys": [{"path": "Software\\Velvane", "values": [{"name": "", "type": "sz", "data": "x"},
//                                                      {"name": "n", "type": "int", "data": "5"}]}]}
// Integers are stored as decimal text so that 64-bit values survive.

namespace qx::platform {
namespace {

const QString kFormat = QStringLiteral("qx-registry-1");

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

}  // namespace

struct RegistryStore::Data {
  Root root;
  mutable QMutex mutex;
  mutable bool loaded = false;
  mutable KeyMap keys;

  QString path() const {
    QString base = QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Velvane/") +
                           (root == Root::CurrentUser ? QStringLiteral("HKCU.json")
                                                      : QStringLiteral("HKLM.json")));
  }

  // Loads the file on first use (under the lock). A damaged file is kept aside as
  // "<file>.damaged" and the store starts empty, so the next write does not lose it silently.
  void ensureLoaded() const {
    if (loaded) return;
    loaded = true;
    keys.clear();
    ensureKey(keys, QString());
    const QString file = path();
    if (!QFile::exists(file)) return;
    // A regular file only: a FIFO or /proc file in its place would hold the read.
    QByteArray bytes;
    QString why;
    if (!readRegularFile(file, 64 << 20, &bytes, &why)) {
      platformLog(QStringLiteral("!Registry: cannot read %1: %2").arg(file, why));
      return;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value(QStringLiteral("format")).toString() != kFormat) {
      platformLog(QStringLiteral("!Registry: %1 is damaged (%2); kept as %1.damaged, starting empty")
                      .arg(file, err.errorString()));
      QFile::remove(file + QStringLiteral(".damaged"));
      QFile::copy(file, file + QStringLiteral(".damaged"));
      return;
    }
    for (const QJsonValue kv : doc.object().value(QStringLiteral("keys")).toArray()) {
      const QJsonObject ko = kv.toObject();
      Key &key = ensureKey(keys, normalize(ko.value(QStringLiteral("path")).toString()));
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

  // Applies `change` to a copy of the contents and keeps it only when the file was saved.
  // The player and the skin editor share the file, and several copies of either may run: the
  // change is applied to the file as it is now (read again under a lock file that the other
  // processes take too), so a write never puts back values another process has replaced.
  template <class F>
  bool modify(F change) {
    QMutexLocker lock(&mutex);
    if (!writableLocked()) return false;
    const QString file = path();
    makePrivateFolder(QFileInfo(file).absolutePath());
    QLockFile fileLock(file + QStringLiteral(".lock"));
    // A lock still held after a few seconds (a process hung over it) does not stop the write.
    fileLock.tryLock(3000);
    loaded = false;
    ensureLoaded();
    KeyMap copy = keys;
    if (!change(copy)) return false;
    if (!save(copy)) return false;
    keys = copy;
    return true;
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

bool RegistryStore::keyExists(const QString &key) const {
  QMutexLocker lock(&d->mutex);
  d->ensureLoaded();
  return d->findKey(key) != nullptr;
}

bool RegistryStore::createKey(const QString &key) {
  {
    QMutexLocker lock(&d->mutex);
    d->ensureLoaded();
    if (d->findKey(key)) return true;
  }
  return d->modify([&](KeyMap &keys) {
    ensureKey(keys, normalize(key));
    return true;
  });
}

bool RegistryStore::deleteKey(const QString &key) {
  const QString n = normalize(key);
  if (n.isEmpty()) return false;  // the root stays
  return d->modify([&](KeyMap &keys) {
    const QString f = fold(n);
    if (!keys.contains(f)) return false;
    const QString prefix = f + QLatin1Char('\\');
    for (auto it = keys.begin(); it != keys.end();) {
      if (it.key() == f || it.key().startsWith(prefix)) it = keys.erase(it);
      else ++it;
    }
    return true;
  });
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

namespace {
bool putValue(KeyMap &keys, const QString &key, const Value &value) {
  Key &k = ensureKey(keys, normalize(key));
  const int at = k.indexOf(value.name);
  if (at >= 0) {
    Value v = value;
    v.name = k.values[at].name;  // keeps the name as first written
    k.values[at] = v;
  } else {
    k.values.append(value);
  }
  return true;
}
}  // namespace

bool RegistryStore::writeString(const QString &key, const QString &name, const QString &value) {
  Value v;
  v.name = name;
  v.text = value;
  return d->modify([&](KeyMap &keys) { return putValue(keys, key, v); });
}

bool RegistryStore::writeInteger(const QString &key, const QString &name, qint64 value) {
  Value v;
  v.name = name;
  v.isInteger = true;
  v.integer = value;
  return d->modify([&](KeyMap &keys) { return putValue(keys, key, v); });
}

bool RegistryStore::deleteValue(const QString &key, const QString &name) {
  return d->modify([&](KeyMap &keys) {
    auto it = keys.find(fold(normalize(key)));
    if (it == keys.end()) return false;
    const int at = it->indexOf(name);
    if (at < 0) return false;
    it->values.removeAt(at);
    return true;
  });
}

bool RegistryStore::writable() const {
  QMutexLocker lock(&d->mutex);
  return d->writableLocked();
}

QString RegistryStore::filePath() const { return d->path(); }

}  // namespace qx::platform
