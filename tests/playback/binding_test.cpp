// Binding the renderer library: the entry-point table, a missing library, a missing export.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"
#include "KMRendererStub.h"

#include "core/SessionLog.h"
#include "playback/GraphBuilder.h"
#include "playback/QXPlayerVideo.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using Probe = LibraryProbe<KMStubState>;

// Builds the name list by expanding the entry-point macro once per entry. Each expansion first
// checks that its slot number is one more than the names gathered so far, so the first entry must
// be slot 1, and a gap or a swapped pair is reported at the entry where it occurs.
std::vector<std::string> MacroNames() {
  std::vector<std::string> names;
#define COLLECT(slot, name)                   \
  EXPECT_EQ(static_cast<int>(names.size()) + 1, slot); \
  names.emplace_back(#name);
  KM_RENDERER_ENTRY_POINTS(COLLECT)
#undef COLLECT
  return names;
}

TEST(EntryTable, NamesAreInSlotOrderAndUnique) {
  const std::vector<std::string> names = MacroNames();
  // Fatal on a wrong count, because the checks below index names up to slot 82 and would read past
  // the end of a shorter list.
  ASSERT_EQ(names.size(), 82u);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), 82u);
  // The array is zero-based while slots count from 1, so names[0] belongs to slot 1 and names[81]
  // to slot 82.
  for (int i = 0; i < KM_RENDERER_ENTRY_COUNT; ++i)
    EXPECT_EQ(names[i], KMRendererEntryNames[i]) << "slot " << i + 1;
  // First slot of every group, as the library and the player agree on them.
  const std::map<int, std::string> groupStarts = {
      {1, "Lib_Playback_OpenFile"},        {17, "Lib_Playback_NextChapter"},
      {18, "Lib_Sound_GetStreamVolume"},   {32, "Lib_Subs_GetStreamsCount"},
      {41, "Lib_Video_UpdatePosition"},    {54, "Lib_DVD_SetMenu"},
      {59, "Lib_System_Setup"},            {73, "Lib_System_GetLibAVCVersion"},
      {74, "Lib_Filters_GetFilters"},      {81, "Lib_Filters_MultiProps_SetStream"},
      {82, "Lib_DXVA_GetDescription"}};
  for (const auto &[slot, name] : groupStarts) EXPECT_EQ(names[slot - 1], name);
}

TEST(EntryTable, ResolveNeedsEveryExport) {
  static int dummy;
  // The set has no order of its own, and the two names stand here against slot order. The expected
  // list below has slot 1 before the sound entry, so missing names are reported in the order they
  // are asked for.
  const QSet<QString> absent = {QStringLiteral("Lib_Sound_SetEqParams"),
                                QStringLiteral("Lib_Playback_OpenFile")};
  QStringList missing;
  auto table = ResolveEntryPoints(
      [&](const char *name) -> void * {
        return absent.contains(QString::fromLatin1(name)) ? nullptr : &dummy;
      },
      &missing);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(missing, QStringList({QStringLiteral("Lib_Playback_OpenFile"),
                                  QStringLiteral("Lib_Sound_SetEqParams")}));

  // The same missing list is passed again while it still holds the two names from the first run.
  // It must come back empty, so the resolver has to clear it and not just append.
  std::vector<std::string> asked;
  table = ResolveEntryPoints([&](const char *name) -> void * {
    asked.emplace_back(name);
    return &dummy;
  }, &missing);
  // Fatal, because the table is dereferenced below.
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(missing.isEmpty());
  std::vector<std::string> expected = MacroNames();
  expected.emplace_back(KM_RENDERER_DEVICE_ENTRY_NAME);  // the additions, asked for last
  expected.emplace_back(KM_RENDERER_OUTPUT_ENTRY_NAME);
  expected.emplace_back(KM_RENDERER_CHOICE_ENTRY_NAME);
  expected.emplace_back(KM_RENDERER_DECODER_ENTRY_NAME);
  expected.emplace_back(KM_RENDERER_HELD_FILE_ENTRY_NAME);
  expected.emplace_back(KM_RENDERER_CALLS_WAIT_ENTRY_NAME);
  // Comparing whole vectors fixes order and number together: the 82 slots first, then the six
  // additions, each asked for once.
  EXPECT_EQ(asked, expected);
#define NOT_EMPTY(slot, name) EXPECT_NE(reinterpret_cast<void *>(table->name), nullptr) << #name;
  KM_RENDERER_ENTRY_POINTS(NOT_EMPTY)
#undef NOT_EMPTY
  EXPECT_NE(reinterpret_cast<void *>(table->Lib_Sound_GetDevice), nullptr);
  EXPECT_NE(reinterpret_cast<void *>(table->Lib_Video_GetOutputAvailable), nullptr);
  EXPECT_NE(reinterpret_cast<void *>(table->Lib_Video_GetRendererChoice), nullptr);
  EXPECT_NE(reinterpret_cast<void *>(table->Lib_Codecs_GetDecoder), nullptr);
}

// Four of the additions are withheld here, and the other two still resolve. An absent addition
// neither fails the binding nor appears in the missing list; it leaves null in its field, so code
// using such a field has to test it first.
TEST(EntryTable, TheDeviceListAdditionIsOptional) {
  static int dummy;
  QStringList missing;
  auto table = ResolveEntryPoints(
      [&](const char *name) -> void * {
        // Held as a std::string so that the comparisons below look at characters and not at
        // addresses.
        const std::string n(name);
        return n == KM_RENDERER_DEVICE_ENTRY_NAME || n == KM_RENDERER_OUTPUT_ENTRY_NAME ||
                       n == KM_RENDERER_CHOICE_ENTRY_NAME || n == KM_RENDERER_DECODER_ENTRY_NAME
                   ? nullptr
                   : &dummy;
      },
      &missing);
  ASSERT_NE(table, nullptr) << "a library without the additions still binds";
  EXPECT_TRUE(missing.isEmpty());
  EXPECT_EQ(table->Lib_Sound_GetDevice, nullptr);
  EXPECT_EQ(table->Lib_Video_GetOutputAvailable, nullptr);
  EXPECT_EQ(table->Lib_Video_GetRendererChoice, nullptr);
  EXPECT_EQ(table->Lib_Codecs_GetDecoder, nullptr);
}

// Runs every engine operation an unbound engine may get; none may reach a library.
void DriveUnboundEngine(CQXPlayerVideo &engine, RecordingHost &host) {
  // With a file name set, StopMedia and the other calls cannot pass just because the host has no
  // file loaded.
  host.currentFile = QStringLiteral("/x/film.mkv");
  EXPECT_FALSE(engine.LoadMedia(qxtest::media(QStringLiteral("clip.mkv"))));
  engine.Play();
  engine.Pause();
  EXPECT_EQ(engine.GetState(), 0);
  EXPECT_EQ(engine.GetPosition(), 0);
  EXPECT_EQ(engine.GetDuration(), 0);
  EXPECT_EQ(engine.GetRate(), 0.0f);
  engine.SetPosition(1000);
  // The engine reports a duration of 0 here, yet a target beyond it must not be taken as the end
  // of the file: playNext is checked to be 0 at the end.
  engine.SeekForward(5000);
  engine.SeekBackward(0);
  engine.SetRate(true, 2.0f);
  engine.FrameStep(1);
  engine.UpdateVideoPosition();
  engine.DisplayModeChanged();
  EXPECT_FALSE(engine.IsPlaybackComplete(KMNotifyMake(1, 1)));
  EXPECT_FALSE(engine.HasVideo());
  EXPECT_FALSE(engine.HasAudio());
  engine.SetSubsPrefs();
  engine.SetAudioParams(TAudioParams{});
  engine.StopMedia();
  EXPECT_EQ(host.playNext, 0);
  // The seeks and the rate change above would each announce themselves on a working engine; here
  // they must stay silent.
  EXPECT_TRUE(host.osd.isEmpty());
}

TEST(Binding, MissingLibraryShowsOneBoxAlertsAndCloses) {
  // The program folder is made without a renderer library, so the constructor has nothing to load.
  MakeProgramDir();
  struct Case {
    bool core;
    QString boxText;
  };
  const Case cases[] = {
      {true, QStringLiteral("<UnableToInitializeKMRend>")},
      {false, QStringLiteral("Unable to initialize KMRenderer.dll! Seems like you processor "
                             "DOES NOT support SSE2/SEE3!")},
  };
  // Dialogs and host are made anew for each case, so the counts start from zero. Only the box text
  // depends on the core flag; the alert is the same in both cases.
  for (const Case &c : cases) {
    CountingDialogs dialogs;
    RecordingHost host;
    host.core = c.core;
    {
      CQXPlayerVideo engine(&host);
      EXPECT_FALSE(engine.IsBound());
      EXPECT_EQ(dialogs.messages, QStringList{c.boxText});
      EXPECT_EQ(host.alerts, QStringList{QStringLiteral("Unable to initialize KMRenderer.dll!")});
      // At least one request, as asking the host to close more than once is allowed.
      EXPECT_GE(host.closeRequests, 1);
      DriveUnboundEngine(engine, host);
      EXPECT_EQ(host.missingMarks, 0) << "no media is opened";
    }
    // Checked after the engine is gone, so its destructor must not show a second box either.
    EXPECT_EQ(dialogs.messages.size(), 1);
  }
}

TEST(Binding, MissingExportFailsBindingAndNothingIsCalled) {
  // The stub copied here lacks one export, Lib_Video_SaveThumbnails, whose name is looked for in
  // the log at the end.
  const QString prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubMissingFile));
  // A session log to see the missing name reported.
  QFile(prog + QStringLiteral("/QX.log")).open(QIODevice::WriteOnly);
  OpenSessionLog(prog, qxtest::freshDir(QStringLiteral("logdata")));
  // The probe opens the library by the same path the engine binds from, which lets the test see
  // calls the engine makes into it.
  Probe probe(prog + QStringLiteral("/libKMRenderer.so"));
  ASSERT_NE(probe.state, nullptr);

  CountingDialogs dialogs;
  RecordingHost host;
  {
    CQXPlayerVideo engine(&host);
    EXPECT_FALSE(engine.IsBound());
    EXPECT_EQ(engine.Builder(), nullptr);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(host.alerts, QStringList{QStringLiteral("Unable to initialize KMRenderer.dll!")});
    EXPECT_GE(host.closeRequests, 1);
    DriveUnboundEngine(engine, host);
  }
  // Checked after the engine's scope closes, so the destructor is covered as well. The front() in
  // the message is evaluated only when the check fails, that is, when the list has an element.
  EXPECT_TRUE(probe.state->calls.empty()) << probe.state->calls.front();
  CloseSessionLog();
  const QByteArray raw = qxtest::readFile(prog + QStringLiteral("/QX.log"));
  // The log is UTF-16, so the byte count is halved to get code units: 100 bytes are 50 units.
  const QString log = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()),
                                         raw.size() / 2);
  EXPECT_TRUE(log.contains(QStringLiteral("Lib_Video_SaveThumbnails"))) << qPrintable(log);
}

TEST(Binding, CompleteLibraryBindsBesideTheProgram) {
  const QString prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
  Probe probe(prog + QStringLiteral("/libKMRenderer.so"));
  ASSERT_NE(probe.state, nullptr);
  CountingDialogs dialogs;
  RecordingHost host;
  CQXPlayerVideo engine(&host);
  EXPECT_TRUE(engine.IsBound());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(host.alerts.isEmpty());
  EXPECT_EQ(host.closeRequests, 0);
  EXPECT_TRUE(probe.state->calls.empty()) << "binding calls nothing";
  engine.Play();
  // Play reaches the library even with no file loaded, and this is the first and only call
  // recorded since the library was bound.
  EXPECT_EQ(probe.state->calls, std::vector<std::string>{"Lib_Playback_SetState"});
}

}  // namespace
