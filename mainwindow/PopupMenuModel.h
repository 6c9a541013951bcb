#pragma once
// The context menu as data: a tree of items built afresh at every popup from the player's
// state, with no widget involved. TPopupMenuBuilder makes the trees (the full menu, the
// playlist menu and the small menus of the skin buttons); TPopupEnv is everything the
// builders read and every action a click performs, implemented by the main window for the
// running player and by a fake in tests. TFullPopupMenu (FullPopupMenu.h) shows a tree with
// QMenu.
//
// A command item posts its command to the main window; every other item carries its own
// action. Actions run after the menu has closed, on the GUI thread.
#include "core/CommandCatalogue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CXMLPrefs;

// One item. A caption of exactly "-" is a separator; the text after a TAB is drawn
// right-aligned (the key chord of a command).
struct TMenuNode {
  QString caption;
  bool enabled = true;
  bool checked = false;
  // The item's number: the command of a command item, the option, stream, chapter or device
  // number of the others, -1 for separators and submenu parents, -100 for a caption-only item
  // that is still clickable, -101 for a disabled caption or section header.
  int id = -1;
  int tag = 0;
  // Command posted on click (command items only).
  Cmd::Id command = Cmd::None;
  // Action of the other clickable items; empty for headers, separators and submenu parents.
  std::function<void()> action;
  // Icon of the skin's menu strip (0..9), -1 none.
  int icon = -1;
  bool submenu = false;
  std::vector<TMenuNode> children;

  bool IsSeparator() const { return caption == QLatin1String("-"); }
  // The first direct child whose caption, without its chord, is `text`; nullptr when none.
  const TMenuNode *Child(const QString &text) const;
  // The first item of the whole tree carrying `command`; nullptr when none.
  const TMenuNode *FindCommand(int command) const;
  // The caption without its chord part.
  QString Text() const { return caption.section(QLatin1Char('\t'), 0, 0); }
};

// Everything a menu reads of the player and does to it. The actions are required; the
// questions answer "nothing loaded, nothing to list" by default.
class TPopupEnv {
 public:
  virtual ~TPopupEnv() = default;

  // --- Texts and commands ---
  virtual QString Translate(const QString &key) const = 0;
  virtual QString KeyOf(int command) const = 0;
  virtual bool IsCommandChecked(int command) const = 0;
  virtual CXMLPrefs *Prefs() const = 0;

  // --- The window and the playlist ---
  virtual bool FileLoaded() const = 0;
  virtual QString CurrentFileName() const = 0;
  virtual bool HasVideo() const = 0;
  virtual bool FullScreen() const = 0;
  virtual int PlayListCount() const = 0;
  virtual int PlayingIndex() const = 0;
  virtual QString PlayingPath() const = 0;
  virtual int GridCursor() const = 0;
  virtual bool PlayListPanelVisible() const = 0;
  // Name of the loaded skin ("<DX-47>" for the built-in one).
  virtual QString LoadedSkinName() const = 0;
  // The skins offered by the skin menu: the built-in one, then the packages and folders of the
  // program's skin folder.
  virtual QStringList SkinNames() const = 0;
  // Lines of the media history list.
  virtual QStringList MediaHistory() const = 0;
  virtual bool FileExists(const QString &path) const;

  // --- The playing media ---
  virtual int AudioStreamCount() const = 0;
  virtual int AudioStreamIndex() const = 0;
  virtual QString AudioStreamName(int index) const = 0;
  virtual int SubsStreamCount() const = 0;
  virtual int SubsStreamIndex() const = 0;
  virtual QString SubsStreamName(int index) const = 0;
  virtual int FilterCount() const = 0;
  virtual QString FilterCaption(int index) const = 0;
  virtual bool FilterHasPropertyPage(int index) const = 0;
  virtual int MultiPropsCount(int filter) const = 0;
  virtual QString MultiPropsName(int filter, int entry, int *group, int *state) const;
  virtual double Rate() const = 0;
  virtual int TitlesCount() const = 0;
  virtual int ChaptersCount(int title) const = 0;
  virtual int CurrentPart(int kind) const = 0;
  virtual QString ChapterName(int chapter, int title) const = 0;
  virtual QString PlaylistName(int index) const = 0;
  virtual int AnglesCount() const = 0;
  virtual QString AngleName(int index) const = 0;
  virtual bool IsBluRay() const = 0;
  // What renderer type `type` does, as the renderer library names it ("libmpv: hwdec=no");
  // empty when the library does not say (the menu shows the type's own name then).
  virtual QString RendererChoice(int type) const = 0;
  // Shown names of the sound outputs.
  virtual QStringList SoundDevices() const = 0;

  // --- Actions ---
  // Posts the command to the main window (it runs when the window next handles messages).
  virtual void PostCommand(int command) = 0;
  // Runs the command at once.
  virtual void ExecuteCommand(int command) = 0;
  virtual void SetAudioStream(int index) = 0;
  virtual void SetSubsStream(int index) = 0;
  virtual void SetMultiPropsStream(int entry, int filter) = 0;
  virtual void ShowFilterProperty(int filter) = 0;
  // Plays at `tenths` / 10 of the normal rate (stored as the speed-play rate).
  virtual void PlayAtSpeed(int tenths) = 0;
  virtual void GoToChapter(int chapter, int title) = 0;
  virtual void SetAngle(int index) = 0;
  // Opens the media again (the renderer or sound output changed); with `keepPause` a paused
  // file is paused again.
  virtual void ReloadMedia(bool keepPause) = 0;
  // Opens the playing entry's file again.
  virtual void ReopenPlayingFile() = 0;
  virtual void OpenExternalAudio() = 0;
  virtual void OpenSubtitles() = 0;
  // Loads the named skin as the active one.
  virtual void LoadSkin(const QString &name) = 0;
  // Plays line `line` of the media history (adding the file when the playlist lacks it).
  virtual void PlayHistoryLine(int line) = 0;
  // Records the pending play time and opens the play history window.
  virtual void ShowPlayHistory() = 0;
  virtual void ShowOSD(const QString &text) = 0;
  virtual void SetModelInt(const QString &name, int value) = 0;
  virtual void UpdateCaption() = 0;
  // The main window reads its cached settings again.
  virtual void SettingsChanged() = 0;
  virtual void HideAreaFrames() = 0;
  virtual void StartPowerOffTimer() = 0;
  virtual void Log(const QString &line) = 0;
};

// Which menu a right click opens, by what lies under the cursor.
enum class TPopupKind {
  None,         // nothing opens
  RunCommand,   // no menu: a command runs at once
  Full, PlayList, Chapters, Repeat, NumKey, Subtitles, Audio, Screenshot, VideoWithDXVA,
  Streams, MediaHistory, LoadOptions, BDPlaylists, Frame, Skin, MouseWheel, Add, Delete,
  Window, Scheduler, Speed,
};

struct TPopupChoice {
  TPopupKind kind = TPopupKind::None;
  int command = Cmd::None;  // for RunCommand
};

// What lies under the cursor at a right click.
struct TPopupTarget {
  bool seekBarRightButton = false;  // the right button went down on the skin seek bar
  bool sliderRightButton = false;   // ... on the skin volume slider
  bool fullScreen = false;
  bool myExpert = false;            // "Zarar.MyExpert"
  bool noControl = false;           // no widget of the player under the cursor
  bool playListBottom = false;      // the playlist's bottom panel
  // A built-in button: its command; a skin button: the command its link is bound to. 0: neither.
  int builtinCommand = 0;
  int skinCommand = 0;
  QString skinHintKey;              // the language key of the skin button's hint
  bool hasHint = false;             // any other control with a hint
  bool playListExtensionClick = false;  // the press was taken by the playlist-extension switch
  bool enableExt = false;               // "Zarar.Pl.EnableExt"
};

// The decision which menu to build. Skin buttons are recognised by their bound command and
// hint key (never by the translated hint text), so the choice holds in every language.
TPopupChoice ChoosePopup(const TPopupTarget &target);

class TPopupMenuBuilder {
 public:
  explicit TPopupMenuBuilder(TPopupEnv &env) : env_(env) {}

  // The menu of a choice (an empty root for None and RunCommand).
  TMenuNode Build(TPopupKind kind);
  TMenuNode BuildFull();
  TMenuNode BuildPlaylist();
  TMenuNode BuildAudio();
  TMenuNode BuildSubtitles();
  TMenuNode BuildSpeed();
  TMenuNode BuildRepeat();
  TMenuNode BuildTimeline();
  TMenuNode BuildSkin();
  TMenuNode BuildStreams();
  TMenuNode BuildScreenshot();
  TMenuNode BuildVideo(bool withDXVA);
  TMenuNode BuildFrame();
  TMenuNode BuildMediaHistory();
  TMenuNode BuildLoadOptions();
  TMenuNode BuildAdd();
  TMenuNode BuildDelete();
  TMenuNode BuildWindow();
  TMenuNode BuildNumKey();
  TMenuNode BuildMouseWheel();
  TMenuNode BuildScheduler();
  TMenuNode BuildBDPlaylists();
  // The navigation submenu's items.
  void AddNavigation(TMenuNode &parent);
  // The playlist commands (also the fifth submenu of the full menu).
  void AddPlaylistItems(TMenuNode &parent);

  // The item factory. A command item with an empty caption shows the command's name, a TAB,
  // a blank and its key chord; its check mark is `checked` or else the command's own.
  TMenuNode &AddCommand(TMenuNode &parent, int command, bool enabled = true, bool checked = false,
                        const QString &caption = QString());
  TMenuNode &AddHeader(TMenuNode &parent, const QString &caption);
  TMenuNode &AddSeparator(TMenuNode &parent);
  TMenuNode &AddSubmenu(TMenuNode &parent, const QString &caption);
  TMenuNode &AddAction(TMenuNode &parent, const QString &caption, int id, bool enabled, bool checked,
                       std::function<void()> action);

  // The speed choices in tenths: all 24, or the 12 of the compact menu.
  static std::vector<int> SpeedChoices(bool compact);
  // "x1.0" for 10.
  static QString SpeedCaption(int tenths);
  // The shown name of a filter stream entry with "Zarar.MiniOSDBD" on: a prefix ending in ": "
  // at character 1 to 3 is dropped.
  static QString ShortStreamName(const QString &name);

 private:
  QString tr(const char *key) const { return env_.Translate(QString::fromLatin1(key)); }
  QString commandName(int id) const { return env_.Translate(CommandLangKey(id)); }
  QString header(const char *key) const { return QStringLiteral("- ") + tr(key) + QStringLiteral(" -"); }
  void addAudioStreams(TMenuNode &parent, bool headerWhenNone);
  int addSubsStreams(TMenuNode &parent);
  void addRenderers(TMenuNode &parent);
  void addFilters(TMenuNode &parent);
  // Every option click ends the same way: its log line.
  std::function<void()> logged(std::function<void()> action, const QString &line);

  TPopupEnv &env_;
};
