// The command sweep's slices (CommandsSteps.h) together look at every command of the table,
// each once: a command left out of every slice would never be tried.
#include "CommandsSteps.h"

#include <QMap>

#include <gtest/gtest.h>

TEST(CommandsSlices, TogetherLookAtEveryCommandOnce) {
  QMap<int, int> looked;
  for (const auto &slice : commandsrun::allSlices())
    for (const commandsrun::Step &step : slice)
      if (step.kind == commandsrun::Step::Watch) ++looked[step.id];
  for (int id : AllCommandIds()) {
    EXPECT_EQ(looked.value(id), 1) << "command " << id;
    looked.remove(id);
  }
  EXPECT_TRUE(looked.isEmpty()) << "looked at, but not in the table: " << looked.firstKey();
}
