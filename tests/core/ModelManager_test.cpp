/*
 * Drives a model manager through named slots and checks who is told of a change, in what order,
 * and who frees the models. Tests register a model under a name, change or execute it through the
 * manager, and compare a list of events written by the listeners. Names match without regard to
 * letter case, and a slot stays after its model has gone. What the manager writes to the session
 * log is checked too: the suite opens one log for all its tests, and each test skips the lines
 * that were there before it. The last test covers the global update guard by itself.
 */
#include "core/ModelManager.h"
#include "core/SessionLog.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <stdexcept>

namespace {

// A model that counts its own destruction.
template <class Base>
struct Counted : Base {
  using Base::Base;
  // Null means that the destruction is not counted; a test sets it right after making the model.
  int *freed = nullptr;
  // The override needs a virtual destructor in Base, so the count is right even when the manager
  // deletes through a base pointer.
  ~Counted() override {
    if (freed) ++*freed;
  }
};

// Records the order in which listeners run.
struct Recorder {
  // Not owned: the list belongs to the test and is shared by its recorders, so one list shows
  // their relative order.
  QStringList *events;
  QString name;
  void Hit() { *events << name; }
};

// The session log of this test process; every test reads the lines written since it began.
class Models : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the log grows from test to test; skip_ is what separates
  // them.
  static void SetUpTestSuite() {
    const QString prog = qxtest::freshDir(QStringLiteral("prog"));
    const QString data = qxtest::freshDir(QStringLiteral("data"));
    qxtest::writeFile(data + QStringLiteral("/QX.log"), QByteArray());
    OpenSessionLog(prog, data);
  }
  static void TearDownTestSuite() { CloseSessionLog(); }
  void SetUp() override { skip_ = allLines().size(); }

  static QStringList allLines() {
    FlushSessionLog();  // the log's writer has them
    const QByteArray raw = qxtest::readFile(SessionLogPath());
    // Less than the two-byte mark at the front means that nothing has been written yet.
    if (raw.size() < 2) return {};
    // The log is UTF-16: the mark is skipped and the rest counted in two-byte units, so 42 bytes
    // give (42 - 2) / 2 = 20 units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2),
                                            (raw.size() - 2) / 2);
    QStringList out;
    // Everything up to the first ']' is cut off, so tests compare the bare message. A line without
    // one is kept whole, since indexOf gives -1 and the cut then starts at 0.
    for (const QString &l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      out << l.mid(l.indexOf(QLatin1Char(']')) + 1).trimmed();
    return out;
  }
  QStringList newLines() const { return allLines().mid(skip_); }

  // The fixture owns each handler and the hash of the label is its key, so handlers with different
  // labels can be told apart under one owner. The list is captured by reference, the label by
  // value.
  TBlindHandler record(QStringList &events, const QString &what) {
    return TBlindHandler(this, [&events, what] { events << what; }, qHash(what));
  }

  qsizetype skip_ = 0;
};

}  // namespace

TEST_F(Models, LookupCreatesSlotsAndDestroyReportsWhatWasLeft) {
  int freed = 0;
  {
    // The inner scope ends the manager before the log is read, because the lines looked for are
    // written by its destructor.
    TModelManager m;
    EXPECT_EQ(m.GetInt(QStringLiteral("no.such.name")), 0);
    EXPECT_EQ(m.ProxyCount(), 1);
    EXPECT_EQ(m.GetModel(QStringLiteral("NO.SUCH.NAME")), nullptr);
    EXPECT_EQ(m.ProxyCount(), 1);
    auto *kept = new Counted<TSInt32Model>(4);
    kept->freed = &freed;
    m.Register(QStringLiteral("Playback.Play"), kept);
    auto *gone = new Counted<TCommandModel>();
    gone->freed = &freed;
    m.Register(QStringLiteral("App.Exit"), gone);
    m.Unregister(QStringLiteral("app.exit"));
    EXPECT_EQ(freed, 1);
    // Three slots: the unknown name that was merely asked for, Playback.Play, and App.Exit, whose
    // slot outlives its unregistered model.
    EXPECT_EQ(m.ProxyCount(), 3);
  }
  EXPECT_EQ(freed, 2);  // the manager frees what is still registered
  const QStringList log = newLines();
  EXPECT_TRUE(log.contains(QStringLiteral("TBasicModelManager.Destroy: Proxies left=3")));
  // The leading '!' marks the line for a model still registered at the end; App.Exit was
  // unregistered in time and must not be named.
  EXPECT_TRUE(log.contains(QStringLiteral("!TBasicModelManager.Destroy: Not freed entity=\"Playback.Play\"")));
  EXPECT_FALSE(log.join('\n').contains(QStringLiteral("entity=\"App.Exit\"")));
}

TEST_F(Models, RegisteringOverAModelReplacesWithoutFreeingIt) {
  TModelManager m;
  int freedA = 0;
  auto *a = new Counted<TSInt32Model>(1);
  a->freed = &freedA;
  auto *b = new TSInt32Model(2);
  QStringList events;
  m.SubscribeAll(QStringLiteral("X"), record(events, "slot"));
  m.Register(QStringLiteral("X"), a);
  m.Register(QStringLiteral("x"), b);
  EXPECT_EQ(m.ProxyCount(), 1);
  EXPECT_EQ(m.GetModel(QStringLiteral("X")), b);
  // The slot keeps the spelling it was first made with, here by SubscribeAll, although the second
  // registration wrote a small x.
  EXPECT_EQ(m.FindProxy(QStringLiteral("x"))->Name, QStringLiteral("X"));
  EXPECT_EQ(freedA, 0);
  // The replaced model is detached: its changes no longer reach the slot's listeners.
  events.clear();
  a->SetValue(10);
  EXPECT_TRUE(events.isEmpty());
  b->SetValue(20);
  EXPECT_EQ(events, QStringList{"slot"});
  EXPECT_TRUE(newLines().join('\n').contains(QStringLiteral("replaced model of \"X\"")));
  // Replacing a model hands it back to the caller, so the test frees it; the one still in the slot
  // is left to the manager.
  delete a;
  EXPECT_EQ(freedA, 1);
  EXPECT_EQ(m.GetModel(QStringLiteral("X")), b);  // freeing the detached model leaves the slot alone
}

TEST_F(Models, ChangesNotifyOwnListenersThenSlotListenersOnlyWhenTheValueChanges) {
  TModelManager m;
  QStringList events;
  m.Subscribe(QStringLiteral("Audio.Mute"), record(events, "model-listener"));
  m.SubscribeAll(QStringLiteral("Audio.Mute"), record(events, "all-listener"));
  auto *mute = new TSInt32Model(0, record(events, "own"));
  // The all-listener hears a registration twice, once as a model change and once as a value
  // change. The model's own handler stays silent, as its value did not change.
  m.Register(QStringLiteral("Audio.Mute"), mute);
  // Registration: model listeners, then value listeners.
  EXPECT_EQ(events, (QStringList{"model-listener", "all-listener", "all-listener"}));

  events.clear();
  // Writing the value already held must tell nobody.
  m.SetInt(QStringLiteral("audio.mute"), 0);
  EXPECT_TRUE(events.isEmpty());
  // From 0 to 1: the model's own handler runs before the slot's, and the model-listener is left
  // out because the model is still the same one.
  m.SetInt(QStringLiteral("audio.mute"), 1);
  EXPECT_EQ(events, (QStringList{"own", "all-listener"}));
  EXPECT_EQ(m.GetInt(QStringLiteral("Audio.Mute")), 1);

  events.clear();
  // Taking the model out is announced just like putting it in, and from then on the empty slot
  // reads as 0.
  m.Unregister(QStringLiteral("Audio.Mute"));
  EXPECT_EQ(events, (QStringList{"model-listener", "all-listener", "all-listener"}));
  EXPECT_EQ(m.GetInt(QStringLiteral("Audio.Mute")), 0);
  m.SetInt(QStringLiteral("Audio.Mute"), 5);  // empty slot: nothing
  EXPECT_EQ(m.GetModel(QStringLiteral("Audio.Mute")), nullptr);
}

TEST_F(Models, ExecuteRunsCommandsAndTogglesIntegers) {
  TModelManager m;
  int runs = 0;
  auto *cmd = new TCommandModel([&] { ++runs; });
  m.Register(QStringLiteral("Playback.Stop"), cmd);
  m.Register(QStringLiteral("Empty.Command"), new TCommandModel());
  // Starts at 5 to show that the toggle works on zero and non-zero: 5 goes to 0, then 0 to 1.
  m.Register(QStringLiteral("Window.FullScreen"), new TSInt32Model(5));
  int object = 0;
  m.Register(QStringLiteral("PlayList"), new TObjectModel(&object));

  m.Execute(QStringLiteral("playback.stop"));
  EXPECT_EQ(runs, 1);
  // A disabled command is skipped by Execute, so the count stays at 1.
  cmd->Disabled = true;
  EXPECT_FALSE(cmd->IsEnabled());
  m.Execute(QStringLiteral("Playback.Stop"));
  EXPECT_EQ(runs, 1);

  m.Execute(QStringLiteral("Window.FullScreen"));
  EXPECT_EQ(m.GetInt(QStringLiteral("Window.FullScreen")), 0);
  m.Execute(QStringLiteral("Window.FullScreen"));
  EXPECT_EQ(m.GetInt(QStringLiteral("Window.FullScreen")), 1);

  // A command without a handler, an object model and an unknown name: none of them may fail, and
  // each is still logged.
  m.Execute(QStringLiteral("Empty.Command"));
  m.Execute(QStringLiteral("PlayList"));
  m.Execute(QStringLiteral("Nothing.Here"));
  EXPECT_EQ(m.Get<TObjectModel>(QStringLiteral("playlist"))->As<int>(), &object);
  // Integer operations on other kinds do nothing.
  m.SetInt(QStringLiteral("Playback.Stop"), 3);
  // Reading an integer from a command model gives 0, the same as an empty slot.
  EXPECT_EQ(m.GetInt(QStringLiteral("Playback.Stop")), 0);

  // The log has the name as the caller spelled it, hence playback.stop in small letters.
  const QStringList log = newLines();
  for (const char *name : {"Execute:playback.stop", "Execute:Empty.Command", "Execute:PlayList",
                           "Execute:Nothing.Here"})
    EXPECT_TRUE(log.contains(QString::fromLatin1(name))) << name;
  // runs and object are declared after the manager and so die before it; unregistering here
  // removes the models that refer to them while both still exist.
  for (const char *name : {"Playback.Stop", "Empty.Command", "Window.FullScreen", "PlayList"})
    m.Unregister(QString::fromLatin1(name));
}

TEST_F(Models, UnsubscribingOneObjectKeepsTheSameMethodOfAnother) {
  TModelManager m;
  QStringList events;
  Recorder first{&events, "first"}, second{&events, "second"};
  m.SubscribeAll(QStringLiteral("PList.Repeat"), TBlindHandler::of(&first, &Recorder::Hit));
  m.SubscribeAll(QStringLiteral("PList.Repeat"), TBlindHandler::of(&second, &Recorder::Hit));
  // A handler is matched by object and method together; matching by method alone would drop the
  // second recorder too.
  m.UnsubscribeAll(QStringLiteral("PList.Repeat"), TBlindHandler::of(&first, &Recorder::Hit));
  m.Register(QStringLiteral("PList.Repeat"), new TSInt32Model(0));
  EXPECT_EQ(events, (QStringList{"second", "second"}));

  events.clear();
  // Drops the handlers of an object without naming a slot or a method.
  m.UnsubscribeObject(&second);
  m.SetInt(QStringLiteral("PList.Repeat"), 1);
  EXPECT_TRUE(events.isEmpty());
  m.Unregister(QStringLiteral("PList.Repeat"));
}

TEST_F(Models, NotifierToleratesChangesDuringNotification) {
  // The pass starts with the entries a and b. While a runs, b is blanked, c is appended and a
  // blanks itself; the pass then steps over b and reaches c.
  TBlindNotifier n;
  QStringList events;
  int self = 0, other = 0;
  TBlindHandler b(&other, [&] { events << "b"; });
  n.Add(TBlindHandler(&self, [&] {
    events << "a";
    n.Remove(b);                                        // blanks a later entry
    // Key 2 sets this handler apart from b, which has the same owner.
    n.Add(TBlindHandler(&other, [&] { events << "c"; }, 2));  // runs in this pass too
    n.RemoveObject(&self);                              // blanks itself while running
  }));
  n.Add(b);
  n.Notify();
  EXPECT_EQ(events, (QStringList{"a", "c"}));
  // Blanked entries keep their places, so three are counted and just c is active.
  EXPECT_EQ(n.Count(), 3);
  EXPECT_EQ(n.ActiveCount(), 1);
}

TEST_F(Models, ReentrantListenerSettles) {
  TModelManager m;
  m.Register(QStringLiteral("Volume"), new TSInt32Model(0));
  int calls = 0;
  // The listener writes to the value it listens to: 250 calls it once, it sets 100, and that calls
  // it again. As 100 is not above 100 it stops there, after two calls.
  m.SubscribeAll(QStringLiteral("Volume"), TBlindHandler(this, [&] {
                   ++calls;
                   if (m.GetInt(QStringLiteral("Volume")) > 100) m.SetInt(QStringLiteral("Volume"), 100);
                 }));
  calls = 0;
  m.SetInt(QStringLiteral("Volume"), 250);
  EXPECT_EQ(m.GetInt(QStringLiteral("Volume")), 100);
  EXPECT_EQ(calls, 2);
  m.Unregister(QStringLiteral("Volume"));
}

TEST_F(Models, FreeingARegisteredModelEmptiesItsSlot) {
  TModelManager m;
  QStringList events;
  m.Subscribe(QStringLiteral("Player.SpeedPlay"), record(events, "model"));
  auto *model = new TSInt32Model(1);
  m.Register(QStringLiteral("Player.SpeedPlay"), model);
  events.clear();
  // The model is deleted behind the manager's back: the slot must not keep a dangling pointer, and
  // its model listeners must hear of it.
  delete model;
  EXPECT_EQ(m.GetModel(QStringLiteral("Player.SpeedPlay")), nullptr);
  EXPECT_EQ(events, QStringList{"model"});
}

TEST_F(Models, LazyModellerRegistersOnceAndUnregistersOnDestruction) {
  TModelManager m;
  int freed = 0;
  auto *existingCmd = new Counted<TCommandModel>();
  existingCmd->freed = &freed;
  m.Register(QStringLiteral("Cmd"), existingCmd);
  int runs = 0;
  QStringList events;
  {
    // The inner scope ends the modeller, which must take away the models it registered and leave
    // those of others.
    TLazyModeller lazy(&m);
    lazy.Named(QStringLiteral("A")).Int(1);
    lazy.Named(QStringLiteral("A")).Subscribe(record(events, "A"));
    lazy.Int(QStringLiteral("a"), 3);  // existing integer model: set and announced
    EXPECT_EQ(m.GetInt(QStringLiteral("A")), 3);
    EXPECT_EQ(events, QStringList{"A"});
    lazy.Int(QStringLiteral("Cmd"), 7);  // a command model under the name: unchanged
    EXPECT_EQ(m.GetModel(QStringLiteral("Cmd")), existingCmd);
    lazy.Named(QStringLiteral("Go")).Command([&] { ++runs; });
    // If the second handler had replaced the first, runs would be 100 instead of 1.
    lazy.Command(QStringLiteral("go"), [&] { runs += 100; });  // kept: the first handler stays
    m.Execute(QStringLiteral("GO"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(lazy.Exists(QStringLiteral("go")));
    // Cmd is missing here because it existed before; that is why it survives the modeller's end.
    EXPECT_EQ(lazy.Names, (QList<QString>{QStringLiteral("A"), QStringLiteral("Go")}));
  }
  EXPECT_EQ(m.GetModel(QStringLiteral("A")), nullptr);
  EXPECT_EQ(m.GetModel(QStringLiteral("Go")), nullptr);
  EXPECT_EQ(m.GetModel(QStringLiteral("Cmd")), existingCmd);
  EXPECT_EQ(freed, 0);
  m.Unregister(QStringLiteral("Cmd"));
  EXPECT_EQ(freed, 1);
}

TEST(ModelUpdateGuard, ScopesNestAndSurviveExceptions) {
  ASSERT_FALSE(ModelUpdateGuard);
  {
    ModelUpdateScope outer;
    EXPECT_TRUE(ModelUpdateGuard);
    {
      // The end of the inner scope must not clear the guard while the outer one is open, which a
      // plain set and reset would do.
      ModelUpdateScope inner;
      EXPECT_TRUE(ModelUpdateGuard);
    }
    EXPECT_TRUE(ModelUpdateGuard);  // the outer scope still holds it
  }
  EXPECT_FALSE(ModelUpdateGuard);
  try {
    // Unwinding the stack ends this scope before the handler is entered, so a throw cannot leave
    // the guard set for later code.
    ModelUpdateScope guard;
    throw std::runtime_error("dialog failed");
  } catch (const std::exception &) {
  }
  EXPECT_FALSE(ModelUpdateGuard);
}
