/*
 * Keeps named slots that hold one model at a time, and tells listeners when a slot's model or its
 * value changes. A slot is made the first time its name is asked for, so subscribing may come
 * before registering. A value change runs from SetValue through Changed to the model's own
 * listeners, then to the slot's value listeners. The manager deletes a registered model in
 * Unregister or at its own end. TLazyModeller records the names it registered itself and
 * unregisters them when destroyed.
 */
#include "core/ModelManager.h"

#include "core/SessionLog.h"

#include <algorithm>

bool ModelUpdateGuard = false;

// ---- TBlindNotifier ----

void TBlindNotifier::Add(const TBlindHandler &handler) { entries_.push_back(handler); }

// Clears Call but leaves the entry in place, so the positions a running Notify has yet to visit do
// not shift.
void TBlindNotifier::Remove(const TBlindHandler &handler) {
  for (auto &e : entries_)
    if (e.hasCode() && e.sameAs(handler)) e.Call = nullptr;
}

void TBlindNotifier::RemoveObject(const void *owner) {
  for (auto &e : entries_)
    if (e.Object == owner) e.Call = nullptr;
}

// The size is read anew at each step, so a handler added by another handler is called in this same
// pass.
void TBlindNotifier::Notify() {
  // Index loop: a handler may add entries (reallocating the vector) or blank others.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].hasCode()) continue;
    const std::function<void()> call = entries_[i].Call;  // survives a blanking of itself
    call();
  }
}

int TBlindNotifier::ActiveCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const TBlindHandler &h) { return h.hasCode(); }));
}

// ---- models ----

TModel::TModel(const TBlindHandler &handler) {
  if (handler.hasCode()) Listeners.Add(handler);
}

TModel::~TModel() {
  // A model freed while still in a slot must not leave the slot pointing at freed memory.
  if (Proxy && Proxy->Model == this) {
    LogMsgW(QStringLiteral("!TModel: freed while registered as \"%1\"").arg(Proxy->Name));
    // This runs the slot's listeners inside the base destructor: they find the slot empty, and the
    // derived part of the model is already gone.
    Proxy->SetModel(nullptr);
  }
}

void TModel::Changed() {
  Listeners.Notify();
  if (Proxy) Proxy->ValueListeners.Notify();
}

TCommandModel::TCommandModel(std::function<void()> onExecute) : OnExecute(std::move(onExecute)) {}

void TCommandModel::Execute() {
  if (!Disabled && OnExecute) OnExecute();
}

TSInt32Model::TSInt32Model(int value, const TBlindHandler &handler) : TModel(handler), Value(value) {}

void TSInt32Model::SetValue(int v) {
  // Setting the same value again tells nobody, so a listener that writes the value back does not
  // start an endless round.
  if (v == Value) return;
  Value = v;
  Changed();
}

void TModelProxy::SetModel(TModel *model) {
  // Stored before anyone is told, so listeners that ask the slot see the new model, or null. Value
  // listeners are told too, as another model may bring another value.
  Model = model;
  ModelListeners.Notify();
  ValueListeners.Notify();
}

// ---- TBasicModelManager ----

TBasicModelManager::~TBasicModelManager() {
  LogMsgW(QStringLiteral("TBasicModelManager.Destroy: Proxies left=%1").arg(proxies_.size()));
  for (auto &p : proxies_)
    if (p->Model)
      LogMsgW(QStringLiteral("!TBasicModelManager.Destroy: Not freed entity=\"%1\"").arg(p->Name));
  for (auto &p : proxies_) {
    TModel *m = p->Model;
    if (!m) continue;
    // Detach first: listeners are not told during shutdown.
    p->Model = nullptr;
    if (m->Proxy == p.get()) m->Proxy = nullptr;
    delete m;
  }
}

// Does not return null: an unknown name gets a new empty slot, even when the caller only asks.
// Each slot is allocated on its own, so the pointer stays valid when proxies_ grows.
TModelProxy *TBasicModelManager::FindProxy(const QString &name) {
  for (auto it = proxies_.rbegin(); it != proxies_.rend(); ++it)
    if ((*it)->Name.compare(name, Qt::CaseInsensitive) == 0) return it->get();
  proxies_.push_back(std::make_unique<TModelProxy>(name));
  return proxies_.back().get();
}

TModel *TBasicModelManager::GetModel(const QString &name) { return FindProxy(name)->Model; }

// Puts the model into the slot; null empties it. A replaced model is detached but not deleted
// here.
TModelProxy *TBasicModelManager::Register(const QString &name, TModel *model) {
  TModelProxy *slot = FindProxy(name);
  TModel *old = slot->Model;
  if (old && old != model) {
    if (model)
      LogMsgW(QStringLiteral("!TBasicModelManager.Register: replaced model of \"%1\"").arg(slot->Name));
    if (old->Proxy == slot) old->Proxy = nullptr;
  }
  if (model) {
    // Moving a model from another slot empties that slot.
    if (model->Proxy && model->Proxy != slot && model->Proxy->Model == model)
      model->Proxy->SetModel(nullptr);
    // Set before SetModel notifies, so a listener that changes the value during that call already
    // reaches the slot's value listeners.
    model->Proxy = slot;
  }
  slot->SetModel(model);
  return slot;
}

void TBasicModelManager::Unregister(const QString &name) {
  TModelProxy *slot = FindProxy(name);
  TModel *m = slot->Model;
  if (!m) return;
  // Listeners run while the model still exists, so one that holds a pointer to it can let go
  // before the delete.
  Register(name, nullptr);
  m->Proxy = nullptr;
  delete m;
}

// ---- TModelManager ----

void TModelManager::Subscribe(const QString &name, const TBlindHandler &handler) {
  FindProxy(name)->ModelListeners.Add(handler);
}

void TModelManager::SubscribeAll(const QString &name, const TBlindHandler &handler) {
  TModelProxy *slot = FindProxy(name);
  slot->ModelListeners.Add(handler);
  slot->ValueListeners.Add(handler);
}

void TModelManager::Unsubscribe(const QString &name, const TBlindHandler &handler) {
  FindProxy(name)->ModelListeners.Remove(handler);
}

void TModelManager::UnsubscribeAll(const QString &name, const TBlindHandler &handler) {
  TModelProxy *slot = FindProxy(name);
  slot->ModelListeners.Remove(handler);
  slot->ValueListeners.Remove(handler);
}

void TModelManager::UnsubscribeObject(const void *owner) {
  for (auto &p : proxies_) {
    p->ModelListeners.RemoveObject(owner);
    p->ValueListeners.RemoveObject(owner);
    // Models are reached through their slots, so one that is in no slot keeps its entries for this
    // owner.
    if (p->Model) p->Model->Listeners.RemoveObject(owner);
  }
}

// Runs a command unless it is disabled, or flips an integer: 0 becomes 1, and 1 or 5 becomes 0. An
// empty slot does nothing.
void TModelManager::Execute(const QString &name) {
  LogMsgW(QStringLiteral("Execute:") + name);
  TModel *m = GetModel(name);
  if (auto *cmd = dynamic_cast<TCommandModel *>(m)) {
    cmd->Execute();
  } else if (auto *i = dynamic_cast<TSInt32Model *>(m)) {
    i->SetValue(i->GetValue() == 0 ? 1 : 0);
  }
}

int TModelManager::GetInt(const QString &name) {
  auto *i = dynamic_cast<TSInt32Model *>(GetModel(name));
  // A missing model or one of another kind reads as 0, the same as a stored 0.
  return i ? i->GetValue() : 0;
}

void TModelManager::SetInt(const QString &name, int v) {
  if (auto *i = dynamic_cast<TSInt32Model *>(GetModel(name))) i->SetValue(v);
}

// ---- TLazyModeller / TLazyProxy ----

TLazyProxy &TLazyProxy::Command(std::function<void()> onExecute) {
  Modeller->Command(Name, std::move(onExecute));
  return *this;
}

TLazyProxy &TLazyProxy::Int(int v) {
  Modeller->Int(Name, v);
  return *this;
}

TLazyProxy &TLazyProxy::Subscribe(const TBlindHandler &handler) {
  // Without a model under the name nothing is subscribed, so Command or Int must come earlier in
  // the chain.
  if (TModel *m = Modeller->Manager->GetModel(Name)) m->Subscribe(handler);
  return *this;
}

TLazyModeller::TLazyModeller(TModelManager *manager)
    : Manager(manager), proxy_(std::make_unique<TLazyProxy>(this)) {}

TLazyModeller::~TLazyModeller() {
  proxy_.reset();
  UnregisterAll();
}

TLazyProxy &TLazyModeller::Named(const QString &name) {
  // One proxy serves every name, so a kept reference changes its name with the next call; finish
  // one chain before starting another.
  proxy_->Name = name;
  return *proxy_;
}

bool TLazyModeller::Exists(const QString &name) { return Manager->GetModel(name) != nullptr; }

void TLazyModeller::Command(const QString &name, std::function<void()> onExecute) {
  // A model already there is kept and the new action dropped. Its name is not recorded, so
  // UnregisterAll leaves it to whoever registered it.
  if (Exists(name)) return;
  Manager->Register(name, new TCommandModel(std::move(onExecute)));
  Names.append(name);
}

void TLazyModeller::Int(const QString &name, int v) {
  if (!Exists(name)) {
    Manager->Register(name, new TSInt32Model(v));
    Names.append(name);
  }
  // Gives an existing model the value v; one just made already holds it, so nothing more happens.
  Manager->SetInt(name, v);
}

void TLazyModeller::UnregisterAll() {
  // Unregister runs listeners, and one that adds a name here would change the list being walked,
  // hence the copy.
  const QList<QString> names = Names;
  Names.clear();
  for (const QString &n : names) Manager->Unregister(n);
}
