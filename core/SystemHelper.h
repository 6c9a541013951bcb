#pragma once
// Small operating-system and text services shared by many parts of the player.
// TSystemHelper is held by the core (TCore::SysHelper); the value-text routines are free
// functions. Nothing here throws unless said.
#include <QDateTime>
#include <QFileInfo>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractItemModel;
class QWidget;

// Folders that GetSpecialFolder knows.
enum class SpecialFolder {
  LocalAppData,  // $XDG_DATA_HOME (the product folder "Velvane" lies below it)
  AppData,       // $XDG_CONFIG_HOME
  Documents,
  Pictures,
  Music,
  Videos,
  Desktop,
  Temp,
};

// One record of GetOwnProcessTimes. Times are in 100-nanosecond units.
struct TProcess {
  QString ImageName;
  std::uint32_t ProcessId = 0;
  std::int64_t CreationTime = 0;
  std::int64_t UserTime = 0;
  std::int64_t KernelTime = 0;
};

class TSystemHelper {
 public:
  // Size of the file in bytes; -1 when there is no such file.
  std::int64_t GetFileSize(const QString &path) const;
  // The integers in decimal joined by `separator`.
  static QString JoinInts(QChar separator, std::initializer_list<std::int64_t> values);
  static QString JoinInts(QChar separator, const std::vector<std::int64_t> &values);
  // Replaces "{H}", "{M}" (two digits), "{m}", "{S}" (two digits) and "{MS}" (three digits)
  // in `templ` (case-sensitive). The value is milliseconds, or 100-ns units when
  // `inMilliseconds` is false; seconds are rounded half to even. 0 or less gives "0:00:00".
  static QString FormatTime(const QString &templ, bool inMilliseconds, std::int64_t value);
  // "%.2f GB/MB/KB" with 1024-based units, else "<n> Byte(s)".
  static QString FormatSize(std::int64_t bytes);

  // Folders with a trailing "/"; empty when the system cannot tell.
  QString GetMyDocumentsDir() const;
  QString GetMyPicturesDir() const;
  QString GetTempDir() const;
  // The folder's path, with "/Velvane" appended when `appendProduct`; empty on failure.
  QString GetSpecialFolder(SpecialFolder folder, bool appendProduct) const;

  // Power: asks the system through the power control (stopping the main window's power-off
  // timer first for hibernation).
  void Hibernate();
  void ShutdownComputer();
  // Monitors on or off; the next toggle sets the opposite of the last set state.
  void SetMonitorPower(bool on);
  // Waits six times 100 ms while processing events, then switches to MonitorNextOn.
  void ToggleMonitorPower();
  bool MonitorNextOn = false;

  // Renderers of another platform: never installed here.
  bool IsMadVRInstalled() const { return false; }
  bool IsEVRInstalled() const { return false; }
  bool IsHaaliRendererInstalled() const { return false; }
  // Whether the system version is at least Vista (6.0), or Windows 7 (6.1) with `windows7`.
  // This system reports itself as version 10.0.
  bool IsVistaOrLater(bool windows7 = false) const;
  static bool VersionAtLeast(int major, int minor, bool windows7);

  static QString PointToStr(const QPoint &p);
  // "x,y"; without a comma the whole text is X. A part that is not an integer ends the
  // parsing, keeping what was set before; at most 200 characters after the comma are read.
  static QPoint StrToPoint(const QString &text);

  // Raises and activates the window (best effort; window managers may refuse).
  void ForceForeground(QWidget *window);
  // Brings the application's main window to the front, optionally keeping it on top.
  void ForceAppForeground(bool topMost);

  // Starts `path` with the blank-separated `parameters` in the folder of `path`; waits for its
  // end when `wait`. False when it could not be started.
  bool RunProgram(bool wait, const QString &path, const QString &parameters, int showState = 1);
  // The folder chooser titled with "Forms.SelectFolder"; empty when cancelled.
  QString SelectFolder(const QString &initial);
  // True while the folder chooser is open.
  static bool FolderChooserOpen();

  // The number formed by the digits of field `index` (0-based); every non-digit ends a field.
  static std::int64_t GetNumberField(const QString &text, int index);
  // Field `index` of the comma-separated text with only "-" and digits kept, as an integer.
  static std::int64_t GetCommaField(const QString &text, int index);
  // A character above 255 is never in the set.
  static bool WideCharInSet(QChar c, const std::bitset<256> &set);
  static bool CharInSet(char c, const std::bitset<256> &set);

  // Puts the text on the clipboard; an empty text is only logged.
  void PutStringIntoClipboard(const QString &text);
  // The clipboard text of an information grid: for each row Top..Bottom and each column
  // Left..Right, "<first cell>: <second cell>\t", rows ending CR LF. Out-of-range bounds are
  // clamped to the non-fixed cells (`fixedCols`, `fixedRows`); a view passes its selection.
  static QString GridText(const QAbstractItemModel &grid, int fixedCols, int fixedRows, int bottom,
                          int right, int top, int left);
  void CopyGridToClipboard(const QAbstractItemModel &grid, int fixedCols, int fixedRows,
                           int bottom, int right, int top, int left);

  // -1 on mains power or without a battery, else the charge in percent.
  int GetBatteryPercent() const;
  // The first process whose executable name equals `name` without regard to case; 0 if none.
  std::uint32_t FindProcess(const QString &name) const;
  // The user runs as root.
  bool IsAdmin(const QString &computer = QString()) const;
  // The first entry of `folder` whose name without extension equals that of `file` (case
  // ignored): folder + "/" + entry; empty when none.
  static QString FindSameNameFile(const QString &folder, const QString &file);
  static bool IsURL(const QString &text) { return text.contains(QLatin1String("://")); }
  // How a message names the media `path`: an address whole (its last segment alone may say
  // nothing, "0" of ".../loop/0"), a local file by its file name.
  static QString MessageName(const QString &path) { return IsURL(path) ? path : QFileInfo(path).fileName(); }
  // The local `path` names a FIFO, a socket or a device (a link is followed): something that is
  // there but is not a file to play. Such a name is refused before anything opens it.
  static bool IsSpecialFile(const QString &path);
  // The message that the local media file `path` cannot be played: "<Files> "<path>" " and why,
  // with `translate` giving the texts: not found, a name not valid UTF-8, or not a regular file.
  static QString UnplayableFileText(const QString &path, const std::function<QString(const QString &)> &translate);
  void ClearJumpList() {}

  // Roots of the system information (tests point them at fixtures).
  QString ProcRoot = QStringLiteral("/proc");
  QString PowerSupplyRoot = QStringLiteral("/sys/class/power_supply");
};

// --- Value texts and small routines ---

// The text itself when it is a valid 64-bit integer, otherwise "0".
QString NormalizeValueText(const QString &text);
// False for an empty text or one whose first character is "0", else true.
bool TextToBool(const QString &text);
// "YYYY-MM-DD[ hh:mm:ss.zzz]" by character positions; an invalid QDateTime when a date or
// hour field is not a number or the date or time does not exist (seconds and milliseconds
// that are not numbers become 0).
QDateTime StrToDateTimeISO(const QString &text);
// The n-th (1-based) field split at `separator`, the last one running to the end; empty when
// there are fewer fields.
QString ExtractField(const QString &text, int n, QChar separator);
// Places the window in or out of the topmost band without activating it.
void SetTopMost(QWidget *window, bool onTop);
int MonitorCount();
int ProcessorCount();
// The CPU times of the player's own process (one record); the count of records, 0 on failure.
int GetOwnProcessTimes(std::vector<TProcess> &processes, const QString &procRoot = QStringLiteral("/proc"));
