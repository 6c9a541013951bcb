/*
 * Gives the player its desktop and system services: folder paths, power, window stacking, starting
 * programs, the clipboard, and battery and process data read from small system text files. Failure
 * is reported through plain results such as -1, 0, false or an empty text. Little state is shared:
 * MonitorNextOn carries a state from one monitor switch to the next toggle, and one flag for the
 * whole process tells whether the folder chooser is open. The main window and the options are
 * reached through frMain and frConfig, which are tested for null before use. Copying a grid runs
 * from GridText into PutStringIntoClipboard, which skips an empty result.
 */
#include "core/SystemHelper.h"
#include "platform/TerminationRequests.h"

#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/OptionsServices.h"
#include "core/PowerControl.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <unistd.h>

namespace {

// Belongs to the process, not to one TSystemHelper, so the static FolderChooserOpen can answer
// without an object; being atomic, it can be read from another thread.
std::atomic<bool> g_folderChooserOpen{false};

// An empty folder stays empty, so a failed lookup does not turn into "/", the root folder.
QString withSlash(const QString &dir) {
  if (dir.isEmpty() || dir.endsWith(QLatin1Char('/'))) return dir;
  return dir + QLatin1Char('/');
}

// Reads at most 4096 bytes. Trimming drops the line end that system files carry, so callers can
// compare with "1" or "Battery" directly. A file that cannot be opened looks the same as an empty
// one.
QString readSmallFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.read(4096)).trimmed();
}

}  // namespace

// An empty file gives 0 and a folder gives -1, so test for a negative result, not for zero, to
// detect a missing file.
std::int64_t TSystemHelper::GetFileSize(const QString &path) const {
  const QFileInfo fi(path);
  return fi.exists() && !fi.isDir() ? fi.size() : -1;
}

QString TSystemHelper::JoinInts(QChar separator, const std::vector<std::int64_t> &values) {
  QStringList parts;
  for (std::int64_t v : values) parts << QString::number(v);
  return parts.join(separator);
}

QString TSystemHelper::JoinInts(QChar separator, std::initializer_list<std::int64_t> values) {
  return JoinInts(separator, std::vector<std::int64_t>(values));
}

QString TSystemHelper::FormatTime(const QString &templ, bool inMilliseconds, std::int64_t value) {
  if (value <= 0) return QStringLiteral("0:00:00");
  const double divisor = inMilliseconds ? 1000.0 : 10000.0;
  // Rounding happens once, before the split, so the parts stay consistent: 3725000 ms become 3725
  // s, which gives 1 hour, 62 % 60 = 2 minutes and 5 seconds.
  const std::int64_t seconds = static_cast<std::int64_t>(std::nearbyint(value / divisor));
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = (seconds / 60) % 60;
  const std::int64_t secs = seconds % 60;
  const std::int64_t millis = (value % 60000) % 1000;
  QString r = templ;
  r.replace(QLatin1String("{H}"), QString::number(hours));
  r.replace(QLatin1String("{M}"), QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')));
  r.replace(QLatin1String("{m}"), QString::number(minutes));
  r.replace(QLatin1String("{S}"), QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0')));
  r.replace(QLatin1String("{MS}"), QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0')));
  return r;
}

QString TSystemHelper::FormatSize(std::int64_t bytes) {
  struct Unit {
    std::int64_t size;
    const char *name;
  };
  // Ordered from largest to smallest because the first unit that fits at least once wins. 1536
  // skips GB and MB and gives "1.50 KB"; 1048575 is one byte short of an MB and gives "1024.00
  // KB". Negative counts fit no unit and fall through to the byte text.
  static const Unit units[] = {{std::int64_t(1) << 30, "GB"}, {std::int64_t(1) << 20, "MB"}, {1024, "KB"}};
  for (const Unit &u : units)
    if (bytes / u.size > 0)
      return QStringLiteral("%1 %2").arg(double(bytes) / double(u.size), 0, 'f', 2).arg(QLatin1String(u.name));
  return QString::number(bytes) + QStringLiteral(" Byte(s)");
}

QString TSystemHelper::GetSpecialFolder(SpecialFolder folder, bool appendProduct) const {
  QString path;
  switch (folder) {
    case SpecialFolder::LocalAppData:
      // The data root is the product's own folder, so its parent is taken here; appending the
      // product name below leads back to a folder inside that parent.
      path = QFileInfo(qx::platform::userDataRoot()).absolutePath();
      break;
    case SpecialFolder::AppData:
      path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
      break;
    case SpecialFolder::Documents:
      path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      break;
    case SpecialFolder::Pictures:
      path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
      break;
    case SpecialFolder::Music:
      path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
      break;
    case SpecialFolder::Videos:
      path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
      break;
    case SpecialFolder::Desktop:
      path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
      break;
    case SpecialFolder::Temp:
      path = QDir::tempPath();
      break;
  }
  // Leaves before the product name is added; otherwise an unknown folder would become "/Velvane"
  // directly below the root.
  if (path.isEmpty()) return QString();
  return appendProduct ? path + QStringLiteral("/Velvane") : path;
}

QString TSystemHelper::GetMyDocumentsDir() const {
  return withSlash(GetSpecialFolder(SpecialFolder::Documents, false));
}

QString TSystemHelper::GetMyPicturesDir() const {
  return withSlash(GetSpecialFolder(SpecialFolder::Pictures, false));
}

QString TSystemHelper::GetTempDir() const { return withSlash(QDir::tempPath()); }

void TSystemHelper::Hibernate() {
  if (frMain) frMain->StopPowerOffTimer();
  LogMsg("TSystemHelper.Hibernate");
  powerControl().hibernate();
}

void TSystemHelper::ShutdownComputer() {
  LogMsg("TSystemHelper.ShutdownComputer");
  powerControl().powerOff();
}

void TSystemHelper::SetMonitorPower(bool on) {
  powerControl().setMonitorPower(on);
  MonitorNextOn = !on;
}

// MonitorNextOn is read after the wait, so a SetMonitorPower call made by an event handled
// meanwhile decides the outcome. As the member starts false, the first toggle switches the
// monitors off.
void TSystemHelper::ToggleMonitorPower() {
  for (int i = 0; i < 6; ++i) {
    QThread::msleep(100);
    QCoreApplication::processEvents();
  }
  SetMonitorPower(MonitorNextOn);
}

bool TSystemHelper::VersionAtLeast(int major, int minor, bool windows7) {
  // Compared as a pair, so 10.0 counts as later than 6.1.
  const int needMinor = windows7 ? 1 : 0;
  return major > 6 || (major == 6 && minor >= needMinor);
}

// With the fixed version 10.0 the major number alone decides (10 > 6), so the answer is true for
// either value of `windows7`.
bool TSystemHelper::IsVistaOrLater(bool windows7) const { return VersionAtLeast(10, 0, windows7); }

QString TSystemHelper::PointToStr(const QPoint &p) {
  return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// "12,7" gives (12,7), "12,x" gives (12,0) and "x,7" gives (0,0), because a bad X returns before Y
// is looked at.
QPoint TSystemHelper::StrToPoint(const QString &text) {
  QPoint p(0, 0);
  bool ok = false;
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) {
    const int x = text.toInt(&ok);
    if (ok) p.setX(x);
    return p;
  }
  const int x = text.left(comma).toInt(&ok);
  if (!ok) return p;
  p.setX(x);
  const int y = text.mid(comma + 1, 200).toInt(&ok);
  if (ok) p.setY(y);
  return p;
}

void TSystemHelper::ForceForeground(QWidget *window) {
  if (!window) return;
  window->raise();
  window->activateWindow();
}

void TSystemHelper::ForceAppForeground(bool topMost) {
  QWidget *w = frMain ? frMain->Widget() : nullptr;
  if (!w) return;
  // Raised into the topmost band only for the attempts; the call after the loop sets the state the
  // caller asked for, whether or not activation worked.
  SetTopMost(w, true);
  // The window manager decides; a few tries are enough.
  for (int i = 0; i < 3 && QApplication::activeWindow() != w; ++i) ForceForeground(w);
  SetTopMost(w, topMost);
}

bool TSystemHelper::RunProgram(bool wait, const QString &path, const QString &parameters, int) {
  QProcess proc;
  proc.setProgram(path);
  // splitCommand honours double quotes, so a parameter containing blanks must be quoted by the
  // caller.
  proc.setArguments(QProcess::splitCommand(parameters));
  proc.setWorkingDirectory(QFileInfo(path).absolutePath());
  if (!wait) {
    const bool ok = qx::platform::WithTerminationSignalsOpen([&] { return proc.startDetached(); });
    if (!ok) LogMsgW(QStringLiteral("!RunProgram: cannot start ") + path);
    return ok;
  }
  // Has to come before start(), since it prepares the process object that start() then launches.
  qx::platform::StartWithTerminationSignalsOpen(proc);
  proc.start();
  if (!proc.waitForStarted()) {
    LogMsgW(QStringLiteral("!RunProgram: cannot start ") + path);
    return false;
  }
  // -1 means no time limit: the calling thread blocks until the program ends, without running its
  // event loop. The exit code is not looked at, so true says only that the program started.
  proc.waitForFinished(-1);
  return true;
}

bool TSystemHelper::FolderChooserOpen() { return g_folderChooserOpen; }

QString TSystemHelper::SelectFolder(const QString &initial) {
  // Set and cleared by scope, so the flag falls back to false on leaving the function, also when
  // an exception passes through. It must be declared before the chooser is opened.
  struct OpenFlag {
    OpenFlag() { g_folderChooserOpen = true; }
    ~OpenFlag() { g_folderChooserOpen = false; }
  } flag;
  QWidget *parent = frMain ? frMain->Widget() : nullptr;
  if (frConfig && frConfig->KeepsOnTop() && parent) frConfig->SetWindowTopMost(parent, true);
  QString start = initial;
  // The size test keeps "/" itself intact; chopping it would leave an empty start folder.
  if (start.size() > 1 && start.endsWith(QLatin1Char('/'))) start.chop(1);
  return qx::platform::dialogs().chooseFolder(parent, Translate("Forms.SelectFolder"), start);
}

// Neighbouring separators enclose empty fields, which give 0: in "1, 2" field 0 is 1, field 1
// (between comma and blank) is 0 and field 2 is 2. A minus sign is a separator too, so no result
// is negative. Digits too large for 64 bits also give 0.
std::int64_t TSystemHelper::GetNumberField(const QString &text, int index) {
  int field = 0;
  QString digits;
  for (QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      if (field == index) digits += c;
    } else {
      if (field == index) break;
      ++field;
    }
  }
  return digits.isEmpty() ? 0 : digits.toLongLong();
}

std::int64_t TSystemHelper::GetCommaField(const QString &text, int index) {
  const QStringList fields = text.split(QLatin1Char(','));
  if (index < 0 || index >= fields.size()) return 0;
  QString kept;
  // Filtering comes before conversion, so "a-2b" is read as -2. A minus sign in the middle, as in
  // "1-2", survives the filter, fails the conversion and gives 0.
  for (QChar c : fields.at(index))
    if (c == QLatin1Char('-') || (c.isDigit() && c.unicode() < 128)) kept += c;
  bool ok = false;
  const std::int64_t v = kept.toLongLong(&ok);
  return ok ? v : 0;
}

bool TSystemHelper::WideCharInSet(QChar c, const std::bitset<256> &set) {
  // The range test must come first, because bitset::test throws for a position outside the set.
  return c.unicode() < 256 && set.test(c.unicode());
}

bool TSystemHelper::CharInSet(char c, const std::bitset<256> &set) {
  // Plain char may be signed; without the cast a byte above 127 could become a huge index and make
  // test throw.
  return set.test(static_cast<unsigned char>(c));
}

void TSystemHelper::PutStringIntoClipboard(const QString &text) {
  if (text.isEmpty()) {
    LogMsg("PutStringIntoClipboard: Empty string given");
    return;
  }
  if (QClipboard *cb = QGuiApplication::clipboard()) cb->setText(text);
}

QString TSystemHelper::GridText(const QAbstractItemModel &grid, int fixedCols, int fixedRows,
                                int bottom, int right, int top, int left) {
  const int lastCol = grid.columnCount() - 1;
  const int lastRow = grid.rowCount() - 1;
  // A bad bound is replaced by the end of the grid, not moved to the nearest valid cell. The order
  // matters, as `right` is checked against the corrected `left`: with no fixed columns, left 3 and
  // right 1 become 0 and 1. Rows work the same way. A grid without rows gets bottom -1, so the
  // loop does not run and the text is empty.
  if (left < fixedCols || left > right || left > lastCol) left = fixedCols;
  if (right < fixedCols || right < left || right > lastCol) right = lastCol;
  if (top < fixedRows || top > bottom || top > lastRow) top = fixedRows;
  if (bottom < fixedRows || bottom < top || bottom > lastRow) bottom = lastRow;
  auto cell = [&grid](int row, int col) {
    return grid.data(grid.index(row, col)).toString();
  };
  QString text;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col)
      text += cell(row, 0) + QStringLiteral(": ") + cell(row, 1) + QLatin1Char('\t');
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TSystemHelper::CopyGridToClipboard(const QAbstractItemModel &grid, int fixedCols,
                                        int fixedRows, int bottom, int right, int top, int left) {
  PutStringIntoClipboard(GridText(grid, fixedCols, fixedRows, bottom, right, top, left));
}

int TSystemHelper::GetBatteryPercent() const {
  const QDir root(PowerSupplyRoot);
  int percent = -1;
  // Sorted by name, so with several batteries the first one with a usable capacity supplies the
  // result. The loop still runs on after that, because an online mains supply listed later must
  // override it with -1.
  for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString dir = root.filePath(name);
    const QString type = readSmallFile(dir + QStringLiteral("/type"));
    if (type == QLatin1String("Mains") && readSmallFile(dir + QStringLiteral("/online")) == QLatin1String("1"))
      return -1;
    if (type == QLatin1String("Battery") && percent < 0) {
      bool ok = false;
      const int cap = readSmallFile(dir + QStringLiteral("/capacity")).toInt(&ok);
      if (ok && cap >= 0 && cap < 128) percent = cap;
    }
  }
  return percent;
}

std::uint32_t TSystemHelper::FindProcess(const QString &name) const {
  if (name.isEmpty()) return 0;
  QDir proc(ProcRoot);
  QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Sorted as numbers, since as text "10" would come before "9"; the lowest matching process id is
  // returned. Names that are not numbers count as 0 here and are skipped in the loop.
  std::sort(pids.begin(), pids.end(), [](const QString &a, const QString &b) {
    return a.toUInt() < b.toUInt();
  });
  for (const QString &pidText : pids) {
    bool ok = false;
    const std::uint32_t pid = pidText.toUInt(&ok);
    if (!ok) continue;
    const QString dir = proc.filePath(pidText);
    // The executable's name: argv[0]'s last part, else the kernel's (15-character) name.
    QFile cmd(dir + QStringLiteral("/cmdline"));
    QString exe;
    if (cmd.open(QIODevice::ReadOnly)) {
      const QByteArray args = cmd.read(8192);
      // The arguments in cmdline are separated by NUL bytes, so the text up to the first one is
      // argv[0]; without a NUL the whole text is taken.
      exe = QFileInfo(QString::fromUtf8(args.left(args.indexOf('\0') < 0 ? args.size() : args.indexOf('\0')))).fileName();
    }
    // A program caught inside its exec has no arguments yet, but its executable link is already set.
    if (exe.isEmpty()) exe = QFileInfo(QFile::symLinkTarget(dir + QStringLiteral("/exe"))).fileName();
    if (exe.compare(name, Qt::CaseInsensitive) == 0) return pid;
    // Tried last because the kernel cuts this name short: a longer name can match only through the
    // arguments or the executable link.
    const QString comm = readSmallFile(dir + QStringLiteral("/comm"));
    if (!comm.isEmpty() && comm.compare(name, Qt::CaseInsensitive) == 0) return pid;
  }
  return 0;
}

// The computer name is ignored; the answer concerns the running process.
bool TSystemHelper::IsAdmin(const QString &) const { return qx::platform::isAdministrator(); }

// Only the last extension is cut off, so for "film.mkv" the entry "film.srt" matches but
// "film.en.srt" does not. Folders and hidden entries count as well, and `file` itself is found if
// it lies in `folder` and sorts first.
QString TSystemHelper::FindSameNameFile(const QString &folder, const QString &file) {
  const QString base = QFileInfo(file).completeBaseName();
  const QDir dir(folder);
  for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
      return withSlash(folder) + entry;
  }
  return QString();
}

QString NormalizeValueText(const QString &text) {
  bool ok = false;
  text.toLongLong(&ok);
  // toLongLong accepts surrounding blanks, hence the comparison with the trimmed text: " 5" gives
  // "0". A valid text is returned as written, so "007" keeps its zeros.
  return ok && !text.trimmed().isEmpty() && text == text.trimmed() ? text : QStringLiteral("0");
}

bool TextToBool(const QString &text) {
  return !text.isEmpty() && text.at(0) != QLatin1Char('0');
}

QDateTime StrToDateTimeISO(const QString &text) {
  bool bad = false;
  // `from` counts characters from 1. In "2024-03-05 14:07:09.250" the month starts at 6, the hour
  // at 12 and the milliseconds at 21. The separators between the numbers are not checked.
  auto number = [&text, &bad](int from, int len, bool required) -> int {
    bool ok = false;
    const int v = text.mid(from - 1, len).toInt(&ok);
    if (!ok) {
      if (required) bad = true;
      return 0;
    }
    return v;
  };
  const int year = number(1, 4, true), month = number(6, 2, true), day = number(9, 2, true);
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (text.size() > 16) {
    hour = number(12, 2, true);
    minute = number(15, 2, true);
    second = number(18, 2, false);
    msec = number(21, 3, false);
  }
  // Tested only after the fields are read, so one bad required field rejects the whole text
  // instead of passing a 0 on to the date.
  if (bad) return QDateTime();
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, msec);
  if (!date.isValid() || !time.isValid()) return QDateTime();
  return QDateTime(date, time);
}

QString ExtractField(const QString &text, int n, QChar separator) {
  if (n < 1) return QString();
  // Empty fields are kept, so "a,,c" has "c" as field 3; an empty field and a missing one both
  // come back as an empty text.
  const QStringList fields = text.split(separator);
  return n > fields.size() ? QString() : fields.at(n - 1);
}

void SetTopMost(QWidget *window, bool onTop) {
  if (!window) return;
  // On a window that exists the flag changes in place; changing the widget's own flags would
  // destroy and recreate the native window (and the video drawn into it).
  if (QWindow *handle = window->windowHandle()) {
    if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
      handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    return;
  }
  // No native window exists yet, so the widget's own flags are used. Leaving early when nothing
  // changes avoids hiding and showing the widget for no reason.
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = window->isVisible();
  // Must be set before show() below, so that bringing the widget back does not take the focus from
  // another window.
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) window->show();  // changing the flags hides the window
}

int MonitorCount() { return static_cast<int>(QGuiApplication::screens().size()); }

int ProcessorCount() { return QThread::idealThreadCount(); }

// Adds to `processes` without clearing it, and leaves it untouched on failure.
int GetOwnProcessTimes(std::vector<TProcess> &processes, const QString &procRoot) {
  QFile stat(procRoot + QStringLiteral("/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QString line = QString::fromUtf8(stat.readAll());
  // "pid (comm) state ppid ..."; comm may hold blanks and parentheses: split after the last ")".
  const qsizetype open = line.indexOf(QLatin1Char('('));
  const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return 0;
  // The + 2 skips ")" and the blank after it, so index 0 is field 3 and an index is the field
  // number minus 3: user time 14 is at 11, kernel time 15 at 12 and start time 22 at 19. The last
  // one is why 20 entries are required.
  const QStringList f = line.mid(close + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Fields after comm start at "state" (field 3); utime 14, stime 15, starttime 22.
  if (f.size() < 20) return 0;
  const long ticks = sysconf(_SC_CLK_TCK);
  // Length of one clock tick in 100-ns units. At 100 ticks a second it is 100000, so 250 ticks
  // become 25000000, or 2.5 seconds. The fallback assumes that same rate.
  const std::int64_t unit = ticks > 0 ? 10000000 / ticks : 100000;
  TProcess p;
  p.ImageName = line.mid(open + 1, close - open - 1);
  p.ProcessId = line.left(open).trimmed().toUInt();
  p.UserTime = f.at(11).toLongLong() * unit;
  p.KernelTime = f.at(12).toLongLong() * unit;
  // Counted from system start, not from a calendar date, so it can be compared with other such
  // values but not used as a clock time.
  p.CreationTime = f.at(19).toLongLong() * unit;
  processes.push_back(p);
  return 1;
}
