// An idle player stops its ticks: with no file the position and core ticks go dormant, a key
// or a hand-off over the single-instance channel wakes them, and the handed file plays.
#include "MainFormRig.h"

#include "core/CmdLineHandoff.h"
#include "core/HandoffChannel.h"
#include "core/SingleInstance.h"

#include <QDateTime>
#include <QKeyEvent>

#include <atomic>
#include <thread>

using formrig::FormRig;
using formrig::SpinUntil;

namespace {

class MainFormIdleTest : public FormRig {};

TEST_F(MainFormIdleTest, TicksSleepWithoutWorkAndWakeOnInputAndHandoff) {
  StartUp();
  form->show();
  ASSERT_TRUE(SpinUntil([&] { return form->TimersDormant(); }, 15000)) << "the ticks never went dormant";
  EXPECT_FALSE(form->PositionTimer().isActive());
  EXPECT_FALSE(Core->Timer->isActive());

  // A key wakes the ticks.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(form, &press);
  EXPECT_FALSE(form->TimersDormant());
  EXPECT_TRUE(form->PositionTimer().isActive());
  EXPECT_TRUE(Core->Timer->isActive());
  ASSERT_TRUE(SpinUntil([&] { return form->TimersDormant(); }, 15000));

  // A second start's hand-off (sent as a start without an application object sends it)
  // reaches the dormant player, which plays the file.
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString text = BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(),
                                        {QStringLiteral("QX"), clip});
  std::atomic<int> sent{-1};
  std::thread sender([&] { sent = SendHandoffText(Core->Proxy->ClassName(), text) == THandoffSent::Answered ? 1 : 0; });
  const bool answered = SpinUntil([&] { return sent.load() >= 0; }, 10000);
  sender.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(sent.load(), 1);
  EXPECT_TRUE(WaitPlaying(clip));
}

}  // namespace
