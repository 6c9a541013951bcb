#pragma once
// A registry of hierarchical keys with named values, kept in files under
// $XDG_CONFIG_HOME/Velvane/ (one file per root). HKLM is read-only unless running as root.
// Key paths use "\" or "/" as separators and match without regard to letter case.
//
// Reads are served from memory and never wait for the file. A write changes the memory at once
// and is saved to the file under the lock file "<file>.lock" that every process sharing the
// file takes: at once, or when the writer's batch ends. While the GUI thread's event loop runs,
// that thread reads a store file only to load it (first use, reloadAll) and writes none: its
// writes are saved by a job on the long-job pool (SpareThreads.h). The GUI thread never waits
// for that lock; another thread waits a fraction of a second. While another process holds the
// lock, the changes stay in memory and are saved by a retry (timed by the GUI thread's event
// loop, made on the pool); meanwhile they are kept in a file of this process beside the store
// as well, so that none is lost should the process be killed. The user is told when that
// lasts, and at exit one last short try is made: what it cannot save is left in that file for
// the next start, and the user told. The next save by any program (the first soon after a
// program opens the store) applies the files of programs that ended, oldest first, then
// removes them. Any thread.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qx::platform {

class RegistryStore {
 public:
  enum class Root { CurrentUser, LocalMachine };

  // The store of one root, loaded from its file on first use.
  static RegistryStore &instance(Root root);
  // Forgets cached contents, so the next call reads the files again: what another process
  // saved since shows (changes not saved yet are kept on top; writes always apply to the file
  // as it is).
  static void reloadAll();
  // Tests: decide "running as administrator" instead of the effective user id (nullopt
  // restores the real check). Decides whether LocalMachine is writable.
  static void setAdministratorOverride(std::optional<bool> admin);
  // The caption of the messages the store shows the user; the program's name
  // (QCoreApplication::applicationName) until set. Any thread.
  static void setMessageCaption(const QString &caption);
  // The last try at exit: waits for a save under way on another thread, then saves what every
  // store still holds unsaved on the calling thread, waiting a short bounded time for the lock
  // file; keeps what could not be saved for the next start and tells the user. True when
  // nothing is left unsaved.
  static bool flushAtExit();
  // Takes up what a program ending while it kept its changes beside a store's file left under
  // a temporary name: whole, as its kept changes; else set aside and the user told. Called
  // before the folder's leftover temporary files are cleared away (opening a store does it too);
  // reads no other file of kept changes.
  static void takeLeftoverKeptChanges();

  // Holds back the saving of the store's writes (from any thread) while alive: the writes of
  // one moment are saved together, with one take of the lock file, when the last batch ends.
  class Batch {
   public:
    explicit Batch(RegistryStore &store);
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

   private:
    RegistryStore &store_;
  };

  bool keyExists(const QString &key) const;
  bool createKey(const QString &key);
  bool deleteKey(const QString &key);  // with its subkeys
  QStringList subKeys(const QString &key) const;
  QStringList valueNames(const QString &key) const;

  // An empty value name is the key's default value.
  std::optional<QString> readString(const QString &key, const QString &name) const;
  std::optional<qint64> readInteger(const QString &key, const QString &name) const;
  // Writes return false when the store is read-only, when there was nothing to change (a
  // missing key or value to delete), or when the save failed for a reason other than the lock
  // (the change is then dropped). A change waiting for the lock, or saved on the pool for the
  // GUI thread (a failed save then drops it from memory), counts as made.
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
