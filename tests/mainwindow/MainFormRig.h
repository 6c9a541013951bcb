#pragma once
// A whole player in the test process: the core with every module the program registers, the
// real main form and, when this tree builds it, the real renderer library (audio off). Each
// test gets fresh program and data folders.
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/ModelManager.h"
#include "core/Modules.h"
#include "commands/CommandExecutor.h"
#include "mainwindow/MainForm.h"
#include "app/wiring/MainFormBindings.h"
#include "app/wiring/MainFormModules.h"
#include "platform/MessageBus.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>

namespace formrig {

inline const char *const kRealRenderer = qxtest::kRealRendererFile;

// The renderer library finds the message entry point in the program with dlsym.
[[maybe_unused]] inline auto *const kPostMessageEntry = &QX_PostMessage;

inline bool RendererBuilt() { return *kRealRenderer && QFileInfo::exists(QString::fromUtf8(kRealRenderer)); }

inline bool SpinUntil(const std::function<bool()> &done, int ms = 10000) { return qxtest::spinUntil(done, ms); }

inline void Spin(int ms) { qxtest::spin(ms); }

class FormRig : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RendererBuilt()) GTEST_SKIP() << "the renderer library is not built in this tree";
    programDir = qxtest::freshDir(QStringLiteral("prog"));
    QDir().mkpath(programDir + QStringLiteral("/Langs"));
    QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"),
                programDir + QStringLiteral("/Langs/english.txt"));
    QFile::link(QString::fromUtf8(kRealRenderer), programDir + QStringLiteral("/libKMRenderer.so"));
    qputenv("QX_PROGRAM_DIR", programDir.toUtf8());
    qputenv("QX_RENDERER_OPTIONS", "ao=null");
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    Modules() = TModules{};
    AppClosing = false;
    ModulesFreeing = false;
    RestartOnExit = false;
  }

  void TearDown() override {
    if (Core) {
      Core->FreeModules();
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
    delete form;
    form = nullptr;
    frMain = nullptr;
    Modules() = TModules{};
    QCoreApplication::removePostedEvents(nullptr);
  }

  // Starts the player as the program body does; `configure` edits the settings before the
  // window shows.
  void StartUp(const std::function<void(CXMLPrefs &)> &configure = {},
               const QStringList &args = {QStringLiteral("QX")}) {
    RegisterMainFormModules();
    Core = new TCore(args);
    Core->PostCreate();
    InstallCmdLineSteps();
    if (configure) configure(*Core->Prefs);
    form = makeForm ? makeForm() : new TfrMain(PlayerMainFormWiring());
    frMain = form;
    Core->ShowGUI();
    Core->LoadModules();
    Core->ProcessCmdLine(args);
  }

  TPlayList *List() const { return TfrMain::PlayListObject(); }
  QString Playing() const { return form ? form->CurrentFileName() : QString(); }
  bool WaitPlaying(const QString &path, int ms = 10000) {
    return SpinUntil([&] { return Playing() == path && form->PlayerState() == 1; }, ms);
  }
  int Model(const char *name) const { return Core->MdlMgr->GetInt(QString::fromLatin1(name)); }
  // The running executor's state (the repeat and auto-seek marks).
  TExecutorState &Ex() const { return *RunningExecutorState(); }

  QString programDir;
  TfrMain *form = nullptr;
  // Makes the form (default: a plain TfrMain).
  std::function<TfrMain *()> makeForm;
};

}  // namespace formrig
