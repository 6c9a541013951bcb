#pragma once
// The real player with its media on a share that answers slowly or not at all: started with the
// test library that makes it so preloaded (BlockingRead.cpp says which files behave how).
#include "XProgram.h"

namespace xprogram {

class ShareProgramTest : public ProgramTest {
 protected:
  // Starts the player on `args` with the share's library, its engine socket and its session log
  // (`log`); `shownDialogs` as for start().
  QProcess *startOnShare(const QStringList &args, bool shownDialogs = false) {
    useEngineSocket();
    log = enableSessionLog(xdg);
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    QProcess *p = start(args, shownDialogs);
    qunsetenv("LD_PRELOAD");
    return p;
  }

  QString log;
};

}  // namespace xprogram
