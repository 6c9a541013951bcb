#pragma once
// A registry of hierarchical keys with named values, kept in files under
// $XDG_CONFIG_HOME/Velvane/ (one file per root). HKLM is read-only unless running as root.
// Key paths use "\" or "/" as separators and match without regard to letter case.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qx::platform {

class RegistryStore {
 public:
  enum class Root { CurrentUser, LocalMachine };

  // The store of one root, loaded from its file on first use; writes save at once (atomically).
  static RegistryStore &instance(Root root);
  // Forgets cached contents, so the next call reads the files again: what another process
  // saved since shows (writes always apply to the file as it is).
  static void reloadAll();
  // Tests: decide "running as administrator" instead of the effective user id (nullopt
  // restores the real check). Decides whether LocalMachine is writable.
  static void setAdministratorOverride(std::optional<bool> admin);

  bool keyExists(const QString &key) const;
  bool createKey(const QString &key);
  bool deleteKey(const QString &key);  // with its subkeys
  QStringList subKeys(const QString &key) const;
  QStringList valueNames(const QString &key) const;

  // An empty value name is the key's default value.
  std::optional<QString> readString(const QString &key, const QString &name) const;
  std::optional<qint64> readInteger(const QString &key, const QString &name) const;
  bool writeString(const QString &key, const QString &name, const QString &value);
  bool writeInteger(const QString &key, const QString &name, qint64 value);
  bool deleteValue(const QString &key, const QString &name);

  bool writable() const;
  QString filePath() const;

 private:
  explicit RegistryStore(Root root);
  struct Data;
  Data *d;
};

}  // namespace qx::platform
