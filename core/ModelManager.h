#pragma once
// The model registry: named, shared state and actions between parts of the player that do
// not know each other. A model is registered under a dotted name ("App.Exit", "Playback.Play",
// "PlayList"); skin buttons execute models by name, windows subscribe to names to refresh
// themselves, and the application logic binds the names to player commands.
//
// Three kinds of model: TCommandModel (an action), TSInt32Model (an integer whose changes are
// announced) and TObjectModel (hands out an object). Each name has one slot (TModelProxy) that
// lives for the whole run; asking for a name creates its empty slot, so a subscriber may attach
// before the model exists and is told when it arrives.
//
// Ownership: registering does not hand over the model; whoever registers it frees it through
// TBasicModelManager::Unregister (or TLazyModeller's destruction). Models still registered when
// the manager is destroyed are freed then.
//
// GUI thread only; no locking.
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class TModelProxy;

// A parameterless handler: an owner object plus the code to run. Handlers compare equal when
// both the owner and the code identity agree, so unsubscribing one object's handler never
// silences the same method of another object.
struct TBlindHandler {
  using Code = std::array<unsigned char, 2 * sizeof(void *)>;

  const void *Object = nullptr;  // the owner; identifies the handler together with Id
  Code Id{};                     // identity of the code (member pointer bytes or caller's tag)
  std::function<void()> Call;    // empty = no code

  TBlindHandler() = default;
  // A handler with an explicit identity: `tag` tells apart several handlers of one owner.
  TBlindHandler(const void *owner, std::function<void()> fn, std::uintptr_t tag = 0)
      : Object(owner), Call(std::move(fn)) {
    std::memcpy(Id.data(), &tag, sizeof tag);
  }
  // A member function of `obj`: TBlindHandler::of(this, &TfrMain::PlayChanged).
  template <class T>
  static TBlindHandler of(T *obj, void (T::*method)()) {
    TBlindHandler h;
    h.Object = obj;
    static_assert(sizeof(method) <= sizeof(Code));
    std::memcpy(h.Id.data(), &method, sizeof(method));
    h.Call = [obj, method] { (obj->*method)(); };
    return h;
  }

  bool hasCode() const { return static_cast<bool>(Call); }
  bool sameAs(const TBlindHandler &other) const { return Object == other.Object && Id == other.Id; }
};

// Handlers in the order they were added. Entries are never removed, only blanked, so removing
// during a notification is safe.
class TBlindNotifier {
 public:
  void Add(const TBlindHandler &handler);  // duplicates allowed
  // Blanks every entry of the same owner and code.
  void Remove(const TBlindHandler &handler);
  // Blanks every entry of `owner` (a window going away).
  void RemoveObject(const void *owner);
  // Calls every entry that has code, in list order. Entries added during the call run too.
  void Notify();
  int Count() const { return static_cast<int>(entries_.size()); }  // including blanked entries
  int ActiveCount() const;

 private:
  std::vector<TBlindHandler> entries_;
};

// Base of all models. Models are freed only explicitly (by their registrant or the manager).
class TModel {
 public:
  explicit TModel(const TBlindHandler &handler = TBlindHandler());
  virtual ~TModel();
  TModel(const TModel &) = delete;
  TModel &operator=(const TModel &) = delete;

  void Subscribe(const TBlindHandler &handler) { Listeners.Add(handler); }
  void Unsubscribe(const TBlindHandler &handler) { Listeners.Remove(handler); }
  // Notifies the model's own listeners, then (when registered) the slot's value listeners.
  void Changed();

  TBlindNotifier Listeners;
  TModelProxy *Proxy = nullptr;  // the slot it is registered in, or nullptr
};

// An action. Execute runs OnExecute unless disabled.
class TCommandModel : public TModel {
 public:
  explicit TCommandModel(std::function<void()> onExecute = {});
  void Execute();
  bool IsEnabled() const { return !Disabled; }

  bool Disabled = false;
  std::function<void()> OnExecute;
};

// A signed 32-bit state value; a change (and only a change) is announced.
class TSInt32Model : public TModel {
 public:
  explicit TSInt32Model(int value = 0, const TBlindHandler &handler = TBlindHandler());
  int GetValue() const { return Value; }
  void SetValue(int v);

  int Value = 0;
};

// Hands out an object (the playlist under "PlayList"). Does not own it.
class TObjectModel : public TModel {
 public:
  explicit TObjectModel(void *instance = nullptr) : Instance(instance) {}
  template <class T>
  T *As() const { return static_cast<T *>(Instance); }

  void *Instance = nullptr;
};

// One slot per distinct name (case-insensitive); slots are never removed.
class TModelProxy {
 public:
  explicit TModelProxy(const QString &name) : Name(name) {}
  // Stores the model (nullptr allowed), then notifies ModelListeners, then ValueListeners.
  void SetModel(TModel *model);

  TModel *Model = nullptr;
  QString Name;                   // as first asked for
  TBlindNotifier ModelListeners;  // a model is put in or taken out
  TBlindNotifier ValueListeners;  // that, and whenever the model announces a change
};

class TBasicModelManager {
 public:
  TBasicModelManager() = default;
  // Logs the slot count and every model still registered, then frees those models.
  virtual ~TBasicModelManager();
  TBasicModelManager(const TBasicModelManager &) = delete;
  TBasicModelManager &operator=(const TBasicModelManager &) = delete;

  // The slot of `name` (ASCII case ignored); created empty when missing. Never nullptr.
  TModelProxy *FindProxy(const QString &name);
  TModel *GetModel(const QString &name);
  template <class M>
  M *Get(const QString &name) { return dynamic_cast<M *>(GetModel(name)); }
  // Puts `model` (may be nullptr) into the slot of `name`. A model already there is replaced
  // but not freed (its registrant still owns it); it is detached from the slot and logged.
  TModelProxy *Register(const QString &name, TModel *model);
  // Takes the model out of the slot and frees it; nothing when the slot is empty.
  void Unregister(const QString &name);

  int ProxyCount() const { return static_cast<int>(proxies_.size()); }

 protected:
  std::vector<std::unique_ptr<TModelProxy>> proxies_;  // in creation order
};

class TModelManager : public TBasicModelManager {
 public:
  // Model listeners (model put in / taken out); works before any model exists under the name.
  void Subscribe(const QString &name, const TBlindHandler &handler);
  // Model and value listeners.
  void SubscribeAll(const QString &name, const TBlindHandler &handler);
  void Unsubscribe(const QString &name, const TBlindHandler &handler);
  void UnsubscribeAll(const QString &name, const TBlindHandler &handler);
  // Removes every subscription of `owner` from every slot and from the models' own listeners
  // (a window being destroyed).
  void UnsubscribeObject(const void *owner);

  // Logs "Execute:<name>"; a command model runs, an integer model toggles (0 -> 1, else -> 0);
  // empty slots and object models do nothing.
  void Execute(const QString &name);
  // The integer model's value; 0 for an empty slot or another kind.
  int GetInt(const QString &name);
  // Sets the integer model's value; nothing for an empty slot or another kind.
  void SetInt(const QString &name, int v);
};

class TLazyModeller;

// Fluent registration helper: modeller.Named("X").Int(0).
class TLazyProxy {
 public:
  explicit TLazyProxy(TLazyModeller *modeller) : Modeller(modeller) {}
  TLazyProxy &Command(std::function<void()> onExecute);
  TLazyProxy &Int(int v);
  // Adds the handler to the listeners of the model under Name, when one exists.
  TLazyProxy &Subscribe(const TBlindHandler &handler);

  QString Name;
  TLazyModeller *Modeller;
};

// Registers models on behalf of an owner and unregisters (frees) them all when destroyed.
class TLazyModeller {
 public:
  explicit TLazyModeller(TModelManager *manager);
  ~TLazyModeller();  // UnregisterAll
  TLazyModeller(const TLazyModeller &) = delete;
  TLazyModeller &operator=(const TLazyModeller &) = delete;

  // The shared proxy with its name set (each call overwrites the name).
  TLazyProxy &Named(const QString &name);
  bool Exists(const QString &name);
  // Registers a command model when the name has no model; an existing model is left alone.
  void Command(const QString &name, std::function<void()> onExecute);
  // Registers an integer model of value v when the name has no model; then SetInt(name, v).
  void Int(const QString &name, int v);
  void UnregisterAll();

  TModelManager *Manager;
  QList<QString> Names;  // registered by this modeller, in order

 private:
  std::unique_ptr<TLazyProxy> proxy_;
};

// Binds window controls to models under a name prefix ("App.VideoProps"). No binding kinds
// exist, so it only keeps the prefix.
class TVCL2Model {
 public:
  TVCL2Model(TModelManager *manager, const QString &namePrefix)
      : Manager(manager), NamePrefix(namePrefix) {}
  void Clear() {}

  TModelManager *Manager;
  QString NamePrefix;
};

// Raised while code writes a model value that the application logic also listens to, so that
// the model's change handler does not post the command back. Guarded handlers return at once
// while it is set.
extern bool ModelUpdateGuard;

// Holds ModelUpdateGuard raised for its scope and restores the previous state on exit (also
// on an exception), so nested guards work.
class ModelUpdateScope {
 public:
  ModelUpdateScope() : previous_(ModelUpdateGuard) { ModelUpdateGuard = true; }
  ~ModelUpdateScope() { ModelUpdateGuard = previous_; }
  ModelUpdateScope(const ModelUpdateScope &) = delete;
  ModelUpdateScope &operator=(const ModelUpdateScope &) = delete;

 private:
  bool previous_;
};
