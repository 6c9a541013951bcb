#pragma once
// What the core, the skin engine, playback and the playlist call or read of the options
// dialog. The dialog implements OptionsDialog and sets `frConfig` while it exists.
#include <atomic>

class QWidget;

// The options dialog's pages by their index in its page table (also the value of
// "Config.ActivePage").
enum OptionsPageIndex : int {
  kInterfacePage,
  kMousePage,
  kPlaylistPage,
  kEventsPage,
  kVideoPage,
  kDvdPage,
  kSoundPage,
  kSystemPage,
  kOSDPage,
  kFileTypesPage,
  kKeyboardPage,
  kRemotePage,
  kGlobalKeysPage,
  kDirectShowPage,
  kAviSynthPage,
  kPageCount
};

class OptionsDialog {
 public:
  virtual ~OptionsDialog() = default;
  virtual QWidget *Widget() = 0;
  // Pauses the dialog's own always-on-top timer, makes the dialog not topmost and `window`
  // topmost or not (used around alerts and folder choosers).
  virtual void SetWindowTopMost(QWidget *window, bool onTop) = 0;
  // True while the dialog keeps itself on top.
  virtual bool KeepsOnTop() const = 0;
  // After the dialog closed: whether the current file must be reopened.
  virtual bool NeedReloadMedia() const = 0;
  // Shows the category of page `pageIndex` (an OptionsPageIndex) when it is listed.
  virtual void ShowPageOf(int pageIndex) = 0;
};

// The options dialog; nullptr while it does not exist.
extern OptionsDialog *frConfig;

// Raised while the options dialog's hot-key page is selected: global hot keys do nothing.
extern std::atomic<bool> GlobalKeysSuspended;
