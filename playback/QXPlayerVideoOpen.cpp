// Opening a media file in the media engine: the reads before the open (is the file there, the
// subtitle file beside it, is that one fit to hand over), the library's open on a worker with
// the one wait that serves the window meanwhile, its cancel, and the steps once it has ended.
#include "playback/QXPlayerVideo.h"

#include "core/ExitSaves.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "playback/AviSynthScript.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"
#include "platform/MediaReadPool.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace S = qx::settings;

QString CQXPlayerVideo::FindSubtitleBeside(const QString &folder, const QString &mediaPath) {
  const QString base = QFileInfo(mediaPath).completeBaseName();
  // One listing of the folder for the three names, in this order of preference.
  const QStringList names{base + QStringLiteral(".srt"), base + QStringLiteral(".ssa"), base + QStringLiteral(".ass")};
  for (const QString &found : qx::platform::findFilesNoCase(folder, names))
    if (!found.isEmpty()) return QDir(folder).filePath(QFileInfo(found).fileName());
  return QString();
}

QString CQXPlayerVideo::WriteAviSynth(const QString &mediaPath) {
  CXMLPrefs *prefs = Prefs();
  const QString plugins = QDir(qx::platform::programDir()).filePath(QStringLiteral("Plugins/AviSynth"));
  QString templateName = S::Modules_AviSynth_Script.get(prefs);
  templateName.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString templatePath = QDir(plugins).filePath(templateName);
  const QString temp = host_->TempDir();
  if (temp.isEmpty()) {
    LogMsgW(QStringLiteral("!AviSynth script not written: no private temporary folder"));
    return mediaPath;
  }
  const QString target = QDir(temp).filePath(QStringLiteral("Temp.avs"));
  QString error;
  if (!WriteAviSynthScript(templatePath, mediaPath, plugins, target, &error)) {
    // Without a script the media file itself is opened.
    LogMsgW(QStringLiteral("!AviSynth script not written: ") + error);
    return mediaPath;
  }
  return target;
}

struct CQXPlayerVideo::TPendingOpen {
  // Receives the end of the library's open; with it goes what was posted to this open.
  QObject receiver;
  // Where the open is: its files are read, then the library opens the media, or it ended before
  // the library's open (with `ended` and its log line).
  enum class TPhase { Reading, Opening, Ended };
  TPhase phase = TPhase::Reading;
  std::optional<CQXPlayerVideo::TLoadOutcome> ended;
  const char *endedLine = nullptr;
  std::atomic<bool> done{false};
  bool cancelled = false;
  // The worker did not end within kStuckOpenWaitMs of the program's quit: it is left behind.
  bool abandoned = false;
  // The library refused the open: its engines are held (NoteOpenRefused).
  bool refused = false;
  HRESULT result = E_FAIL;
  // Why the subtitle file was not handed over with the media (SubtitleRefusal); empty when it was.
  QString subtitleRefused;
  // Load finished inside a dialog's loop above its wait, with this outcome.
  std::optional<CQXPlayerVideo::TLoadOutcome> finishedEarly;
  // The one wait of the open, which serves events while the files are read and the library opens;
  // null once over. A loop level above `waitLevel` is a dialog opened during the wait.
  QEventLoop *loop = nullptr;
  int waitLevel = 0;
  // What Load was asked for, and what it runs once the media file has answered its reads.
  QString path, pathInUse;
  const std::function<void(CQXPlayerVideo::TLoadOutcome)> *whileHeld = nullptr;
  const std::function<void()> *answered = nullptr;
  // The open of openReads_ that the reads belong to.
  std::uint64_t readsOpen = 0;
  // The subtitle file handed over with the media (empty: none).
  QString subtitle;
  // What the open's reads and its worker share with it (null before each begins).
  std::shared_ptr<TOpenReads> reads;
  std::shared_ptr<TOpenWork> work;
  std::thread worker;
};

// What the reads before an open (is the media file there, its subtitle file beside it, is that
// one fit to hand over) work on, shared with them: they run on the look lane, and one that never
// returns (a share that stopped answering) is left to end on its own.
struct CQXPlayerVideo::TOpenReads {
  QString mediaPath;
  bool mustExist = false;
  QString besideFolder;
  QString subtitle;  // chosen by hand (empty: none)
  std::mutex m;
  bool begun = false;        // under m
  QElapsedTimer sinceBegun;  // under m: started when begun
  QString reading;           // under m: the file or folder read now
  bool ended = false;        // under m: the reads ended; their result is on its way
  bool left = false;         // under m: the open no longer waits for them
  // Under m: holds the media file in readingFiles until the reads end (or are dropped unrun).
  std::shared_ptr<void> readingHold;
};

// What the open's worker works on, shared with it: a worker that never returns (an engine call
// that hangs) is left behind at the exit, and this outlives Load for it.
struct CQXPlayerVideo::TOpenWork {
  std::u16string media;
  QString subtitle;  // handed over with the media (empty: none)
  TGraphBuilder *builder = nullptr;
  HRESULT result = E_FAIL;
  // The subtitle file was no longer a regular file once the library had opened the media.
  bool subtitleNotRegular = false;
  std::atomic<bool> inLibrary{true};   // until the library's open returned
  std::mutex m;
  bool abandoned = false;              // under m: the worker posts nothing then
  QObject *receiver = nullptr;         // Load's, alive while not abandoned
  std::function<void()> finished;      // run on the GUI thread when the worker is done
};

namespace {
// Whether the program is quitting: QCoreApplication::exit has ended the event loops, and a new
// one returns at once (-1) until the main loop is entered again.
bool Quitting() {
  QEventLoop probe;
  QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
  return probe.exec() == -1;
}

// Serves the GUI thread's events until `done` holds; true then. Once the program quits, it
// waits at most `quitWaitMs` more and answers false if `done` has not come by then.
template <class Done>
bool ServeEventsUntil(const Done &done, int quitWaitMs) {
  QTimer wake;  // asks again now and then, also while no event comes
  wake.start(100);
  QElapsedTimer sinceQuit;
  while (!done()) {
    if (!sinceQuit.isValid() && Quitting()) sinceQuit.start();
    if (sinceQuit.isValid() && sinceQuit.elapsed() >= quitWaitMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace

void CQXPlayerVideo::CancelOpen() {
  TPendingOpen *open = pendingOpen_;
  if (!open) return;
  if (!open->cancelled) {
    LogMsg("CQXPlayerVideo.CancelOpen");
    open->cancelled = true;
    // Stopping unloads whatever the library holds, and ends its waits for the open.
    if (Lib()) Lib()->Lib_Playback_SetState(KM_STATE_STOPPED);
  }
  // Reads of the media's files are never waited for: they end on their own, and what they find
  // is dropped (a read still queued is not run). Nor is a worker past the library's open.
  leaveReads(*open);
  if (open->loop) open->loop->quit();
  if (!open->work) return;
  TOpenWork &work = *open->work;
  const auto libraryLeft = [open, &work] { return open->done.load() || !work.inLibrary.load(); };
  if (!open->abandoned && ServeEventsUntil(libraryLeft, kStuckOpenWaitMs)) {
    std::lock_guard<std::mutex> lock(work.m);
    if (!open->done) work.abandoned = true;
    return;
  }
  if (open->abandoned) return;
  // The program quits and the open's worker hangs (in the engine, whose every later call would
  // hang the same way): the exit goes on without it and without the library, which stays loaded
  // for the worker and is never called again.
  LogMsg("!CQXPlayerVideo.CancelOpen: the open did not end; the exit goes on without it");
  open->abandoned = true;
  {
    std::lock_guard<std::mutex> lock(work.m);
    work.abandoned = true;
  }
  abandonedBuilder_ = std::move(builder_);
  (void)library_.release();
  bindPending_ = false;
  // Whatever else still waits on what that worker holds (the engine's core) must not keep the
  // process alive; the exit's saves still run to their end.
  TExitSaves::EndProcessLater(std::chrono::milliseconds(kStuckExitMs));
}

namespace {
// The media files whose reads before an open have not ended (any thread): a file opened again
// while its earlier read is still held does not answer now either, and holds no second thread.
std::mutex readingMutex;
QSet<QString> &readingFiles() {
  static auto *files = new QSet<QString>;  // never destroyed: a held read may outlive the statics
  return *files;
}
}  // namespace

void CQXPlayerVideo::leaveReads(TPendingOpen &open) {
  if (open.phase != TPendingOpen::TPhase::Reading) return;
  if (openReads_.IsCurrent(open.readsOpen)) openReads_.Leave();
  if (!open.reads) return;
  std::lock_guard<std::mutex> lock(open.reads->m);
  open.reads->left = true;
  // Reads that have not begun never will: the file is not being read, and a later open of it
  // reads it (a queued job holds the file no longer).
  if (!open.reads->begun) open.reads->readingHold.reset();
}

void CQXPlayerVideo::beginReads(TPendingOpen &open, const std::shared_ptr<TOpenReads> &reads) {
  open.readsOpen = openReads_.Begin();
  bool alreadyReading = false;
  {
    std::lock_guard<std::mutex> lock(readingMutex);
    alreadyReading = readingFiles().contains(reads->mediaPath);
    if (!alreadyReading) readingFiles().insert(reads->mediaPath);
  }
  if (alreadyReading) {
    TReadsEnd end;
    end.complete = false;
    end.unanswered = reads->mediaPath;
    return readsEnded(open, end);
  }
  // The file's reading ends when the reads have ended, or when nothing holds them any more (a
  // read dropped unrun, or refused).
  reads->readingHold = std::shared_ptr<void>(nullptr, [path = reads->mediaPath](void *) {
    std::lock_guard<std::mutex> lock(readingMutex);
    readingFiles().remove(path);
  });
  open.reads = reads;
  // On the lane of the reads before an open: the file the user asks for is read at once, never
  // behind other files' reads, and its looks and reads through UserFiles run at once there,
  // bounded by the open's wait. What they found comes back as a late result of this open: it
  // fills the open in while the open still waits for it, and is dropped once the open gave the
  // reads up (cancelled, or they did not answer in time), a read still queued then not run.
  const bool queued = openReads_.Read<TReadsEnd>(
      [reads] { return readFilesOfOpen(*reads); },
      [this, &open](TReadsEnd end) {
        if (open.phase == TPendingOpen::TPhase::Reading && !open.cancelled) readsEnded(open, end);
      });
  if (!queued) {
    // Every reader of the lane is held: nothing was read.
    TReadsEnd end;
    end.complete = false;
    readsEnded(open, end);
  }
}

CQXPlayerVideo::TReadsEnd CQXPlayerVideo::readFilesOfOpen(TOpenReads &reads) {
  {
    std::lock_guard<std::mutex> lock(reads.m);
    if (reads.left) return TReadsEnd();  // the open gave its reads up before they began
    reads.begun = true;
    reads.sinceBegun.start();
  }
  const auto readNow = [&reads](const QString &what) {
    std::lock_guard<std::mutex> lock(reads.m);
    reads.reading = what;
  };
  TReadsEnd end;
  end.subtitle = reads.subtitle;
  if (reads.mustExist) {
    readNow(reads.mediaPath);
    end.missing = !qx::platform::LookAtUserFile(reads.mediaPath).isFile;  // in this job: at once
  }
  if (!end.missing && !reads.besideFolder.isEmpty()) {
    readNow(reads.besideFolder);
    end.subtitle = FindSubtitleBeside(reads.besideFolder, reads.mediaPath);
  }
  if (!end.missing && !end.subtitle.isEmpty()) {
    readNow(end.subtitle);
    end.subtitleRefused = SubtitleRefusal(end.subtitle);
  }
  std::lock_guard<std::mutex> lock(reads.m);
  reads.reading.clear();
  reads.ended = true;
  reads.readingHold.reset();
  return end;
}

void CQXPlayerVideo::readsHeld(TPendingOpen &open, QTimer &held) {
  if (open.phase != TPendingOpen::TPhase::Reading || open.cancelled) return;
  TReadsEnd end;
  end.complete = false;
  if (open.reads) {
    std::unique_lock<std::mutex> lock(open.reads->m);
    // Ended: the result is on its way to this open, and comes before anything else it waits for.
    if (open.reads->ended && openReads_.IsCurrent(open.readsOpen)) return;
    if (open.reads->begun) {
      // The time counts from the read's beginning: a wait for a thread of the lane is no fault
      // of the file.
      const qint64 left = qx::platform::kHeldMs - open.reads->sinceBegun.elapsed();
      if (left > 0) return held.start(int(left));
      end.unanswered = open.reads->reading;
    }
  }
  leaveReads(open);
  readsEnded(open, end);
}

void CQXPlayerVideo::readsEnded(TPendingOpen &open, const TReadsEnd &end) {
  const auto endBefore = [&open](TLoadOutcome outcome, const char *line) {
    open.phase = TPendingOpen::TPhase::Ended;
    open.ended = outcome;
    open.endedLine = line;
    if (open.loop) open.loop->quit();
  };
  QString subtitle = end.subtitle;
  if (!end.complete && end.unanswered.isEmpty()) {
    // Every look thread is held by files that do not answer: the media opens unchecked (the
    // library tells a file that is not there), without a subtitle file beside it.
    LogMsgW(QStringLiteral("!Every look thread is held by files that do not answer: opened without a look at the file or beside it: ") + open.path);
    subtitle = SubtitleToLoad;
  } else if (!end.complete) {
    if (end.unanswered == open.path || end.unanswered == open.pathInUse) {
      // The media file itself does not answer.
      unanswered_ = open.path;
      LogMsgW(QStringLiteral("!The file does not answer: ") + open.path);
      return endBefore(TLoadOutcome::NotAnswering, "-CQXPlayerVideo.LoadMedia(not answering)");
    }
    // Its subtitle file (or their folder) does not: the media opens without it, and says so.
    LogMsgW(QStringLiteral("!The file does not answer: ") + end.unanswered + QStringLiteral("; the media opens without a subtitle file"));
    unanswered_ = end.unanswered;
    subtitle = SubtitleToLoad;
    if (subtitle == end.unanswered) subtitle.clear();
    if (*open.answered) (*open.answered)();
  } else if (end.missing) {
    return endBefore(TLoadOutcome::Missing, "-CQXPlayerVideo.LoadMedia(not found)");
  } else {
    open.subtitleRefused = end.subtitleRefused;
    if (*open.answered) (*open.answered)();
  }
  // `answered` may have cancelled this open (a step of the caller's that changed the file).
  if (open.cancelled) return;
  if (!startLibraryOpen(open, subtitle))
    endBefore(TLoadOutcome::Failed, "-CQXPlayerVideo.LoadMedia(no thread for the open)");
}

CQXPlayerVideo::TLoadOutcome CQXPlayerVideo::Load(const QString &path,
                                                  const std::function<void(TLoadOutcome)> &whileHeld, bool mustExist,
                                                  const std::function<void()> &answered) {
  LogMsg("+CQXPlayerVideo.LoadMedia");
  fileName_ = path;
  errorMark_ = false;
  unanswered_.clear();
  if (!Lib()) {
    // Nothing can open without the library; the entry itself is not at fault.
    LogMsg("-CQXPlayerVideo.LoadMedia");
    return TLoadOutcome::Failed;
  }
  LogMsg("Call System_CleanUp");
  Lib()->Lib_System_CleanUp();
  LogMsg("Call InitSetupParams");
  InitSetupParams();
  LogMsg("Call System_Setup");
  Lib()->Lib_System_Setup(&setup_);
  CXMLPrefs *prefs = Prefs();
  if (!prefs) {
    LogMsg("Prefs not assigned");
    LogMsg("-CQXPlayerVideo.LoadMedia");
    return TLoadOutcome::Failed;
  }

  LogMsg("Set audioParams");
  FillAudioParams(*prefs, audioParams_, audioTexts_);
  LogMsgW(QStringLiteral(" CQXPlayerVideo.LoadMedia: Renderer type - \"") +
          S::Video_Renderer_Type.text(prefs) + QLatin1Char('"'));
  if (Lib()->Lib_Sound_SetParams(&audioParams_) == E_FAIL) errorMark_ = true;

  LogMsg(" CQXPlayerVideo.LoadMedia: Set subs");
  SetSubsPrefs();

  LogMsg(" CQXPlayerVideo.LoadMedia: AviSynth");
  QString pathInUse = path;
  if (S::Modules_AviSynth_Enabled.get(prefs)) pathInUse = WriteAviSynth(path);

  LogMsg(" CQXPlayerVideo.LoadMedia: Open file");
  // The preferred audio languages go first: the library opens the media on the stream that
  // TPlayer.SetDefaultAudioLang then chooses, because a stream that cannot seek (a network
  // stream served without ranges) goes silent when its audio is switched after the open.
  SetDVDLangs((PreferredAudioLangs(prefs) << S::DVD_Langs_Audio.get(prefs)).join(u','),
              S::DVD_Langs_Subs.get(prefs),
              S::DVD_Langs_Menu.get(prefs));
  LogMsgW(QStringLiteral("  ->SubtitleToLoad: ") + SubtitleToLoad);
  // A subtitle file chosen by hand is always handed on; one looked for beside the media only
  // while the loading switches ask for the files beside the media.
  const bool filesBeside = S::Subtitles_Loading_Idx.get(prefs) != 1 && S::Subtitles_Loading_External.get(prefs);
  auto reads = std::make_shared<TOpenReads>();
  reads->mediaPath = pathInUse;
  reads->mustExist = mustExist;
  reads->subtitle = SubtitleToLoad;
  if (SubtitleToLoad.isEmpty() && filesBeside) {
    if (!PreviousSubtitle.isEmpty()) LogMsgW(QStringLiteral("  ->PreviousSubtitle: ") + PreviousSubtitle);
    reads->besideFolder = QFileInfo(PreviousSubtitle.isEmpty() ? pathInUse : PreviousSubtitle).absolutePath();
  }
  LogMsgW(QStringLiteral("FileN: ") + pathInUse);
  TPendingOpen open;
  open.path = path;
  open.pathInUse = pathInUse;
  open.whileHeld = &whileHeld;
  open.answered = &answered;
  pendingOpen_ = &open;
  // One wait for the whole open: the media file and its subtitle file are read first, on the look
  // lane, and the library opens the media once they have answered. The window's thread serves its
  // events meanwhile, so the window repaints and takes keys and menus.
  QEventLoop loop;
  open.loop = &loop;
  open.waitLevel = QThread::currentThread()->loopLevel() + 1;
  // A file that answers is read in milliseconds; one whose read takes longer than a held read's
  // time does not answer, and the open goes on without what it did not learn.
  QTimer held;
  held.setSingleShot(true);
  QObject::connect(&held, &QTimer::timeout, &loop, [this, &open, &held] { readsHeld(open, held); });
  held.start(qx::platform::kHeldMs);
  beginReads(open, reads);
  if (open.phase != TPendingOpen::TPhase::Ended && !open.done && !open.cancelled) loop.exec();
  open.loop = nullptr;
  held.stop();
  return endOpen(open);
}

CQXPlayerVideo::TLoadOutcome CQXPlayerVideo::leaveOpen(TPendingOpen &open, TLoadOutcome outcome, const char *line) {
  if (pendingOpen_ == &open) pendingOpen_ = nullptr;
  LogMsg(line);
  return outcome;
}

bool CQXPlayerVideo::startLibraryOpen(TPendingOpen &open, const QString &subtitle) {
  // The library waits for the stream (up to 15 s) and its first picture (up to 4 s) on a
  // worker; its completion comes back as an event, which ends the open's wait.
  open.phase = TPendingOpen::TPhase::Opening;
  open.subtitle = subtitle;
  auto work = std::make_shared<TOpenWork>();
  work->media = WideText(open.pathInUse);
  work->subtitle = subtitle;
  work->builder = Lib();
  work->receiver = &open.receiver;
  const QString handed = open.subtitleRefused.isEmpty() ? subtitle : QString();
  work->finished = [this, &open, work = work.get()] {
    if (!open.cancelled) SubtitleToLoad = work->subtitle;
    LogMsgW(QStringLiteral("SubToLoad: ") + work->subtitle);
    open.result = work->result;
    open.done = true;
    if (open.loop) open.loop->quit();
    // The steps after the open need not wait for a dialog opened above the wait.
    if (!*open.whileHeld || open.cancelled || QThread::currentThread()->loopLevel() <= open.waitLevel) return;
    if (pendingOpen_ == &open) pendingOpen_ = nullptr;
    LogMsg(" CQXPlayerVideo.LoadMedia: open ended while a dialog waits");
    open.finishedEarly = finishLoad(open.result, open.refused);
    (*open.whileHeld)(*open.finishedEarly);
  };
  open.work = work;
  try {
    open.worker = std::thread([work, handed] {
      const std::u16string sub = WideText(handed);
      work->result = work->builder->Lib_Playback_OpenFile(work->media.c_str(), sub.c_str());
      work->inLibrary = false;
      // The engine opens the subtitle file again by itself, and refuses what is no longer a
      // regular file then (a FIFO or device swapped in since the check): told as a refusal too.
      if (!handed.isEmpty() && SUCCEEDED(work->result))
        work->subtitleNotRegular = QFileInfo::exists(handed) && !QFileInfo(handed).isFile();
      std::lock_guard<std::mutex> lock(work->m);
      if (!work->abandoned) QMetaObject::invokeMethod(work->receiver, work->finished, Qt::QueuedConnection);
    });
  } catch (const std::system_error &) {
    open.work.reset();
    return false;
  }
  return true;
}

CQXPlayerVideo::TLoadOutcome CQXPlayerVideo::endOpen(TPendingOpen &open) {
  const auto leave = [&](TLoadOutcome outcome, const char *line) { return leaveOpen(open, outcome, line); };
  if (open.phase == TPendingOpen::TPhase::Ended) {
    if (open.cancelled) return leave(TLoadOutcome::Cancelled, "-CQXPlayerVideo.LoadMedia(cancelled)");
    return leave(*open.ended, open.endedLine);
  }
  if (open.phase == TPendingOpen::TPhase::Reading) {
    // Cancelled while its files were read, or the program quits: what they find is dropped, and
    // the library was not asked for anything yet.
    open.cancelled = true;
    leaveReads(open);
    return leave(TLoadOutcome::Cancelled, "-CQXPlayerVideo.LoadMedia(cancelled)");
  }
  // The wait also ends when the open is cancelled, or the program quits.
  if (!open.done) CancelOpen();
  TOpenWork &work = *open.work;
  bool left = false;
  {
    std::lock_guard<std::mutex> lock(work.m);
    left = work.abandoned || !open.done;
    work.abandoned = true;  // posts nothing into this frame from here on
  }
  if (left) {
    // A worker past the library's open, or one left behind at the exit, ends on its own.
    open.worker.detach();
    return leave(TLoadOutcome::Cancelled, open.abandoned ? "-CQXPlayerVideo.LoadMedia(abandoned)" : "-CQXPlayerVideo.LoadMedia(cancelled)");
  }
  open.worker.join();
  if (open.cancelled) return leave(TLoadOutcome::Cancelled, "-CQXPlayerVideo.LoadMedia(cancelled)");
  if (pendingOpen_ == &open) pendingOpen_ = nullptr;
  const QString &subtitle = open.subtitle;
  subtitleWithMedia_ = subtitle;
  if (!subtitle.isEmpty() && open.subtitleRefused.isEmpty() && work.subtitleNotRegular && Bound() &&
      GetExternalSubsFileName().isEmpty())
    open.subtitleRefused = QStringLiteral("is not a regular file");
  if (!open.subtitleRefused.isEmpty()) {
    // The display takes no text while the entry opens: shown once the file plays.
    LogMsgW(QStringLiteral("!Subtitle file not loaded (") + open.subtitleRefused + QStringLiteral("): ") + subtitle);
    refusedSubtitle_ = subtitle;
    if (SubtitleToLoad == subtitle) SubtitleToLoad.clear();
  }
  if (open.finishedEarly) return *open.finishedEarly;
  return finishLoad(open.result, open.refused);
}

void CQXPlayerVideo::NoteOpenRefused() {
  if (pendingOpen_ && !pendingOpen_->cancelled) pendingOpen_->refused = true;
}

QString CQXPlayerVideo::SubtitleRefusal(const QString &path, bool *answered) {
  using qx::platform::FileAnswer;
  // Read through the module for the user's files: never blocks longer than its wait, and a FIFO
  // or device (also behind a link, or swapped in after a check) and the kernel's pseudo files
  // are refused before anything is read.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, kMaxSubtitleBytes);
  if (answered) *answered = read.answer != FileAnswer::NotAnswering;
  if (read.answer == FileAnswer::TooLarge)
    return QStringLiteral("%1 bytes, more than %2").arg(read.size).arg(kMaxSubtitleBytes);
  if (read.answer != FileAnswer::Answered) return read.why;
  if (!read.exists) return QString();  // the engine says that it cannot load it
  if (!read.why.isEmpty()) return read.why;
  qint64 line = 0;
  for (const char *p = read.bytes.constData(), *end = p + read.bytes.size(); p < end;) {
    const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    line = (newline ? newline : end) - p;
    if (line > kMaxSubtitleLine) return QStringLiteral("a line longer than %1 bytes").arg(kMaxSubtitleLine);
    if (!newline) break;
    p = newline + 1;
  }
  return QString();
}

void CQXPlayerVideo::refuseSubtitle(const QString &path, const QString &why) {
  LogMsgW(QStringLiteral("!Subtitle file not loaded (") + why + QStringLiteral("): ") + path);
  host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.Refused")), {path}));
}

void CQXPlayerVideo::ShowRefusedSubtitle() {
  if (!unanswered_.isEmpty()) {
    const QString said = FormatLangText(host_->Translate(QStringLiteral("OSD.FileNotAnswering")), {TSystemHelper::MessageName(unanswered_)});
    LogMsgW(QStringLiteral(" OSD: ") + said);
    host_->ShowOSD(said);
    unanswered_.clear();
    return;
  }
  if (refusedSubtitle_.isEmpty()) return;
  host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.Refused")), {refusedSubtitle_}));
  refusedSubtitle_.clear();
}

CQXPlayerVideo::TLoadOutcome CQXPlayerVideo::finishLoad(HRESULT result, bool refused) {
  CXMLPrefs *prefs = Prefs();
  if (FAILED(result) && refused) {
    // Nothing was opened and the file is not at fault: no mark, nothing to tear down.
    SubtitleToLoad.clear();
    LogMsg("-CQXPlayerVideo.LoadMedia(refused: engines held)");
    return TLoadOutcome::Refused;
  }
  host_->SetPlayingEntryStreams(HasVideo(), HasAudio());
  host_->SetPlayerSubtitle(SubtitleToLoad);
  SubtitleToLoad.clear();

  if (FAILED(result)) errorMark_ = true;
  if (!errorMark_) {
    if (Lib()->Lib_Playback_SetState(KM_STATE_PLAYING) == E_FAIL) errorMark_ = true;
    if (Lib()->Lib_Playback_SetState(KM_STATE_PAUSED) == E_FAIL) errorMark_ = true;
  }
  if (errorMark_) {
    host_->MarkPlayingEntryMissing();
    if (FileLoaded())
      StopMedia();
    else
      TearDownGraph();  // no file counts as loaded yet: the half-open graph still goes
    LogMsg("-CQXPlayerVideo.LoadMedia");
    return TLoadOutcome::Failed;
  }

  LogMsgW(QStringLiteral(" CQXPlayerVideo.LoadMedia: Audio Switcher Enabled - ") +
          (S::AudioSw_Enabled.get(prefs) ? QStringLiteral("True")
                                                              : QStringLiteral("False")));
  LogMsg(" CQXPlayerVideo.LoadMedia: Update pos, set bcs");
  Lib()->Lib_Video_UpdatePosition();
  host_->ReapplyVideoBCS();
  LogMsg("-CQXPlayerVideo.LoadMedia");
  host_->SetSeekBarDuration(GetDuration());
  isBluRay_ = fileName_.contains(QLatin1String(".bdmv")) || fileName_.contains(QLatin1String(".mpls"));
  return TLoadOutcome::Loaded;
}
