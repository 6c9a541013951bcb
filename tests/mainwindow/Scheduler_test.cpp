// The scheduler on a clock of the test's own: due times of intervals and times of day, a due
// time kept across a restart and crossed while the machine slept (fired once), the actions of
// the modes, the alarm, the stored form of the alarm file, and the window's apply and reset.
#include "core/CommandCatalogue.h"
#include "core/DefaultPrefs.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/Scheduler.h"
#include "mainwindow/SchedulerWindow.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>

#include "skin/PrevNextEdit.h"
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace S = qx::settings;
using namespace qx::scheduler;

namespace {

// Text without an offset is read as local time. Text that does not parse gives an invalid
// QDateTime rather than an error, so a typing slip shows up only in the comparison that uses it.
QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

// The number is hours times 100 plus minutes in both modes, so 130 means 1 h 30 min, not 130
// minutes. An interval counts from the start of the current minute: 23:45:20 drops to 23:45, and
// 90 minutes later is 01:15 the next day. A time of day moves to tomorrow only once its minute is
// over.
TEST(SchedulerRules, DueTimes) {
  EXPECT_EQ(ClockHHMM(QTime(14, 5)), 1405);
  struct Case {
    const char *now;
    bool elapsed;
    int hhmm;
    const char *due;
  } cases[] = {
      {"2026-12-12T23:45:20", true, 130, "2026-12-13T01:15:00"},
      {"2026-12-12T14:20:59", true, 130, "2026-12-12T15:50:00"},
      {"2026-12-12T14:20:00", true, 5, "2026-12-12T14:25:00"},
      {"2026-12-12T07:05:30", false, 705, "2026-12-12T07:05:00"},  // this minute: at once
      {"2026-12-12T07:06:00", false, 705, "2026-12-13T07:05:00"},
      {"2026-12-12T01:00:00", false, 2355, "2026-12-12T23:55:00"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.elapsed ? ElapsedDue(at(c.now), c.hhmm) : TimeOfDayDue(at(c.now), c.hhmm), at(c.due)) << c.now << " " << c.hhmm;
}

TEST(SchedulerRules, AlarmFileFormRoundTrips) {
  // A space becomes a plus sign, while the dot and the parentheses stay as they are. Other
  // characters are escaped byte by byte from UTF-8, which is why the one Cyrillic letter below
  // yields two escapes.
  EXPECT_EQ(EncodeForm(QStringLiteral("C:\\Films\\a b(1).mkv")), QStringLiteral("C%3A%5CFilms%5Ca+b(1).mkv"));
  EXPECT_EQ(EncodeForm(QStringLiteral("/m/Ж.mkv")), QStringLiteral("%2Fm%2F%D0%96.mkv"));
  // Since decoding turns a plus sign into a space, a real plus in a path has to be escaped on
  // encoding; the first sample holds both.
  for (const QString &s : {QStringLiteral("/home/u/Фильмы/a b+c%d.mkv"), QStringLiteral("x*@._-$!'()"), QString()})
    EXPECT_EQ(DecodeForm(EncodeForm(s)), s);
  // Decoding is lenient: a doubled percent sign gives one, %41 gives A, and the malformed %zz and
  // the cut-off %4 pass through unchanged.
  EXPECT_EQ(DecodeForm(QStringLiteral("a%%b+c%41%zz%4")), QStringLiteral("a%b cA%zz%4"));
}

// The first argument is the chosen action, the second the player state. Pause is the action that
// depends on the state: it gives a command in states 1 and 4 and 0 in states 0 and 3. An action
// outside the known ones also gives 0, meaning there is nothing to execute.
TEST(SchedulerRules, ActionCommands) {
  EXPECT_EQ(PowerOffCommand(0, 0), Cmd::PowerOff);
  EXPECT_EQ(PowerOffCommand(1, 0), Cmd::Hibernate);
  EXPECT_EQ(PowerOffCommand(2, 3), Cmd::Exit);
  EXPECT_EQ(PowerOffCommand(3, 1), Cmd::Pause);
  EXPECT_EQ(PowerOffCommand(3, 4), Cmd::Pause);
  EXPECT_EQ(PowerOffCommand(3, 3), 0) << "paused: nothing";
  EXPECT_EQ(PowerOffCommand(3, 0), 0);
  EXPECT_EQ(PowerOffCommand(4, 1), 0);
}

// Puts a scheduler on a clock and player made of plain members. The tests move `clock`, call the
// tick methods by hand and read what the hooks collected, so no real time passes.
class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() {
    prefs.LoadFromData(DefaultPrefsDocument());
    // The hooks read the members at each call, so assigning `clock` or `state` also affects
    // schedulers already built. They capture this fixture, so a scheduler must not outlive it.
    hooks.now = [this] { return clock; };
    hooks.execute = [this](int c) { executed << c; };
    hooks.playerState = [this] { return state; };
    hooks.playFile = [this](const QString &p) { played << p; };
    hooks.playEntry = [this](const QString &p) { entries << p; };
    hooks.setVolume = [this](int v) { volumes << v; };
  }
  // Writes settings only. The time kind and the due time are left to the test, which arms a
  // scheduler or stores a due time itself.
  void schedulePowerOff(int action, bool keep) {
    S::Scheduler_PowerOff_Enabled.set(prefs, true);
    S::Scheduler_PowerOff_Action.set(prefs, action);
    S::Scheduler_SaveState.set(prefs, keep);
  }

  CXMLPrefs prefs;
  // Ten seconds past the minute on purpose: due times fall on whole minutes, so 30 minutes from
  // here is 22:30:00, not 22:30:10.
  QDateTime clock = at("2026-12-12T22:00:10");
  int state = 1;
  QList<int> executed, volumes;
  QStringList played, entries;
  TScheduler::Hooks hooks;
};

TEST_F(SchedulerTest, IntervalFiresOnceAndSurvivesARestart) {
  schedulePowerOff(0, true);
  S::Scheduler_PowerOff_TimeKind.set(prefs, 1);
  {
    // The inner scope destroys this scheduler, so the second one can learn the target only from
    // the settings.
    TScheduler s(&prefs, hooks);
    s.ArmPowerOff(true, 30);  // after 00:30
    clock = at("2026-12-12T22:29:59");
    s.PowerOffTick();
    EXPECT_TRUE(executed.isEmpty());
  }
  // The player restarts: the target is the one applied before.
  TScheduler again(&prefs, hooks);
  // Start() must take up the stored 22:30:00. Counting the half hour afresh from 22:29 would give
  // 22:59, and the tick at 22:30:02 would do nothing.
  again.Start();
  clock = at("2026-12-12T22:30:02");
  again.PowerOffTick();
  EXPECT_EQ(executed, QList<int>{Cmd::PowerOff});
  EXPECT_FALSE(again.PowerOffTimerActive());
  clock = clock.addSecs(5);
  again.PowerOffTick();
  EXPECT_EQ(executed.size(), 1) << "an interval fires once";
  // An interval switches itself off even though the schedule is to be kept; the next test shows
  // that a time of day stays on.
  EXPECT_FALSE(S::Scheduler_PowerOff_Enabled.get(prefs));
}

TEST_F(SchedulerTest, TimeOfDayCrossedWhileAsleepFiresOnceAtWake) {
  schedulePowerOff(2, true);
  S::Scheduler_PowerOff_TimeKind.set(prefs, 0);
  TScheduler s(&prefs, hooks);
  s.ArmPowerOff(false, 2230);
  clock = at("2026-12-12T22:29:55");
  s.PowerOffTick();
  EXPECT_TRUE(executed.isEmpty());
  // The machine slept from 22:29:55 to 03:10 of the next day.
  clock = at("2026-12-13T03:10:00");
  // A single late tick is enough, because a due time counts once it is reached or passed. Firing
  // moves it on to the next 22:30, counted from 03:10, so the tick that follows finds nothing due.
  s.PowerOffTick();
  EXPECT_EQ(executed, QList<int>{Cmd::Exit});
  s.PowerOffTick();
  EXPECT_EQ(executed.size(), 1);
  // Kept: due again the coming evening.
  EXPECT_TRUE(S::Scheduler_PowerOff_Enabled.get(prefs));
  EXPECT_EQ(S::Scheduler_PowerOff_Due.get(prefs), QStringLiteral("2026-12-13T22:30:00"));
}

TEST_F(SchedulerTest, WithoutKeepingTheScheduleItSwitchesOff) {
  schedulePowerOff(3, false);
  S::Scheduler_PowerOff_TimeKind.set(prefs, 0);
  TScheduler s(&prefs, hooks);
  // At 22:00:10 this gives 22:00:00, already past, so the first tick acts.
  s.ArmPowerOff(false, 2200);  // this minute
  state = 3;                   // paused: pause does nothing
  s.PowerOffTick();
  EXPECT_TRUE(executed.isEmpty());
  // The schedule is used up even though no command came out of it: the switch goes off and the due
  // time is emptied.
  EXPECT_FALSE(S::Scheduler_PowerOff_Enabled.get(prefs));
  EXPECT_TRUE(S::Scheduler_PowerOff_Due.get(prefs).isEmpty());
}

TEST_F(SchedulerTest, PlaylistAndFileEndConditionsStopTheTimer) {
  schedulePowerOff(0, false);
  // Already ten seconds past, so a timer left running would fire at the first tick; only the end
  // condition holds it back.
  S::Scheduler_PowerOff_Due.set(prefs, QStringLiteral("2026-12-12T22:00:00"));
  for (int c = 0; c < 2; ++c) {
    // Both settings are written in each pass, so one condition is active at a time: the playlist's
    // end first, then the file's end. -1 means no action at the playlist's end.
    S::Playlist_OnPlayListEnd.set(prefs, c == 0 ? 0 : -1);
    S::Scheduler_PowerOff_OnFileEnd.set(prefs, c == 1);
    TScheduler s(&prefs, hooks);
    s.Start();
    s.PowerOffTick();
    EXPECT_FALSE(s.PowerOffTimerActive()) << c;
    EXPECT_TRUE(executed.isEmpty()) << c;
  }
}

TEST_F(SchedulerTest, AlarmPlaysTheFileAtItsVolumeOrTheEntry) {
  // The spaces and the colon in the name make the stored form differ from the real path, so the
  // alarm has to decode it before looking for the file.
  const QString file = qxtest::writeFile(qxtest::freshDir() + QStringLiteral("/wake up: now.mkv"), "x");
  S::Scheduler_Alarma_Enabled.set(prefs, true);
  S::Scheduler_Alarma_PlayFile.set(prefs, EncodeForm(file));
  // Set along with the file to show the order of choice: the file wins while it exists, and the
  // entry is used after it is removed below.
  S::Scheduler_Alarma_FromPlaylistFile.set(prefs, QStringLiteral("/list/entry.mkv"));
  S::Scheduler_Alarma_DoVolume.set(prefs, true);
  S::WriteText(&prefs, *S::Scheduler_Alarma_Volume.row(), QStringLiteral("35"));
  TScheduler s(&prefs, hooks);
  s.ArmAlarm(2205);
  s.AlarmTick();
  EXPECT_TRUE(played.isEmpty());
  clock = at("2026-12-12T22:05:01");
  s.AlarmTick();
  EXPECT_EQ(played, QStringList{file});
  EXPECT_EQ(volumes, QList<int>{35});
  EXPECT_FALSE(S::Scheduler_Alarma_Enabled.get(prefs));

  // A vanished file: the playlist entry instead.
  QFile::remove(file);
  S::Scheduler_Alarma_Enabled.set(prefs, true);
  // The alarm turned itself off when it fired, hence the enabling above. The tick then comes at
  // exactly 22:06:00, which already counts as due.
  s.ArmAlarm(2206);
  clock = at("2026-12-12T22:06:00");
  s.AlarmTick();
  EXPECT_EQ(entries, QStringList{"/list/entry.mkv"});
}

TEST_F(SchedulerTest, WindowAppliesConditionsAndResetsOnlyTheAlarmFile) {
  TScheduler s(&prefs, hooks);
  TfrScheduler w(&prefs, s, {}, nullptr);
  w.LoadFromSettings();
  EXPECT_FALSE(w.ApplyEnabled()) << "both off, as loaded";
  // Controls are looked up by object name, so renaming one in the window means renaming it here
  // too; a miss returns null.
  auto *power = w.findChild<QCheckBox *>(QStringLiteral("cbPowerOff"));
  auto *cond = w.findChild<QComboBox *>(QStringLiteral("cbPowerOff_Cond"));
  auto *mode = w.findChild<QComboBox *>(QStringLiteral("cbPowerOff_Mode"));
  power->click();
  EXPECT_TRUE(w.ApplyEnabled());

  // Condition 1 stores the chosen mode, index 2, as the playlist's end action; condition 2 sets
  // the file end flag; condition 0 clears both. It comes last because the checks after the loop
  // need a timed schedule.
  struct Case {
    int cond;
    int wantListEnd;
    bool wantFileEnd;
  } cases[] = {{1, 2, false}, {2, -1, true}, {0, -1, false}};
  for (const Case &c : cases) {
    // click() toggles, so it is used only when the box is off; a blind click in a later pass could
    // switch the schedule off.
    if (!power->isChecked()) power->click();
    mode->setCurrentIndex(2);
    cond->setCurrentIndex(c.cond);
    w.Apply();
    EXPECT_EQ(S::Playlist_OnPlayListEnd.get(prefs), c.wantListEnd) << c.cond;
    EXPECT_EQ(S::Scheduler_PowerOff_OnFileEnd.get(prefs), c.wantFileEnd) << c.cond;
    EXPECT_EQ(S::Scheduler_PowerOff_Action.get(prefs), 2);
    EXPECT_TRUE(S::Scheduler_PowerOff_Enabled.get(prefs));
    w.LoadFromSettings();
  }
  // Condition 0, after 01:00 (the default items): due an hour from the clock's minute.
  EXPECT_EQ(S::Scheduler_PowerOff_Due.get(prefs), QStringLiteral("2026-12-12T23:00:00"));
  EXPECT_TRUE(s.PowerOffTimerActive());

  // The alarm file is stored in its form and shown decoded.
  w.findChild<QCheckBox *>(QStringLiteral("cbAlarm"))->click();
  w.findChild<QLineEdit *>(QStringLiteral("edtFilePath"))->setText(QStringLiteral("C:\\a.mkv"));
  w.Apply();
  EXPECT_EQ(S::Scheduler_Alarma_PlayFile.get(prefs), QStringLiteral("C%3A%5Ca.mkv"));
  w.LoadFromSettings();
  EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtFilePath"))->text(), QStringLiteral("C:\\a.mkv"));

  // Volume steps stay within 0..100.
  auto *volume = w.findChild<TPrevNextEdit *>(QStringLiteral("VolumeEdit"));
  ASSERT_NE(volume, nullptr);
  auto *alarmOn = w.findChild<QCheckBox *>(QStringLiteral("cbAlarm"));
  // The arrows are disabled while the volume box is off, and Qt ignores click() on a disabled
  // button, so both boxes are switched on before the steps are tried.
  if (!alarmOn->isChecked()) alarmOn->click();
  auto *doVolume = w.findChild<QCheckBox *>(QStringLiteral("cbVolume"));
  if (!doVolume->isChecked()) doVolume->click();
  volume->SetText(QStringLiteral("98"));
  volume->NextButton()->click();
  EXPECT_EQ(volume->Text(), QStringLiteral("100"));
  volume->SetText(QStringLiteral("3"));
  volume->PrevButton()->click();
  EXPECT_EQ(volume->Text(), QStringLiteral("0"));
  // The volume box lies below its check box, from the same left edge.
  w.show();
  // Both positions are mapped to the window, since the two controls may have different parents.
  // QRect::bottom() is the last row inside the box: top 10 and height 20 give 29.
  const QRect box(doVolume->mapTo(&w, QPoint()), doVolume->size());
  const QRect edit(volume->mapTo(&w, QPoint()), volume->size());
  EXPECT_GE(edit.top(), box.bottom()) << "the box is not below the check box";
  EXPECT_EQ(edit.left(), box.left());
  // The arrows follow the check box: disabled with it.
  doVolume->click();
  EXPECT_FALSE(volume->NextButton()->isEnabled());
  doVolume->click();
  EXPECT_TRUE(volume->NextButton()->isEnabled());

  // Reset clears the controls and the alarm file settings only.
  S::Scheduler_SaveState.set(prefs, true);
  w.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
  EXPECT_FALSE(power->isChecked());
  EXPECT_TRUE(S::Scheduler_Alarma_PlayFile.get(prefs).isEmpty());
  // Still on from the last Apply(): the cleared check box and the stored schedule differ until the
  // window is applied again.
  EXPECT_TRUE(S::Scheduler_PowerOff_Enabled.get(prefs)) << "reset writes no schedule";
}

}  // namespace
