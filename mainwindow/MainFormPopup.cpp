// The main window's context menu: what lies under the cursor at a right click, the running
// player as the menus see it (TMainPopupEnv), and the popup hooks the panels and the playlist
// view call.
#include "mainwindow/MainForm.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MediaHistory.h"
#include "core/ModelManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/FullPopupMenu.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/OSDPanel.h"
#include "mainwindow/VideoPanel.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/SoundGlobal.h"
#include "playlist/PlayGrid.h"
#include "playlist/PlayList.h"
#include "skin/HoverButton.h"
#include "skin/OptiBuilder.h"
#include "skin/SkinHost.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace S = qx::settings;

// The running player as the context menu reads and drives it.
class TMainPopupEnv : public QObject, public TPopupEnv {
 public:
  // The form is the Qt parent and deletes this object, so form_ is borrowed and needs no release
  // here.
  explicit TMainPopupEnv(TfrMain *form) : QObject(form), form_(form) {}

  // The leading :: reaches the global function; without it the method would call itself forever.
  QString Translate(const QString &key) const override { return ::Translate(key); }
  QString KeyOf(int command) const override {
    const TCommandCenter *c = CoreCommandCenter();
    return c ? c->KeyOf(command) : QString();
  }
  bool IsCommandChecked(int command) const override {
    const TCommandCenter *c = CoreCommandCenter();
    return c && c->IsCommandChecked(command);
  }
  // A borrowed pointer that is null before the core or its settings exist, so the methods here
  // that write settings check it.
  CXMLPrefs *Prefs() const override { return Core ? Core->Prefs.get() : nullptr; }

  bool FileLoaded() const override { return !CurrentFileName().isEmpty(); }
  QString CurrentFileName() const override { return static_cast<const TfrMain *>(form_)->CurrentFileName(); }
  bool HasVideo() const override { return form_->HasVideo(); }
  bool FullScreen() const override { return form_->IsFullScreen(); }
  int PlayListCount() const override {
    const TPlayList *l = TfrMain::PlayListObject();
    return l ? l->Count() : 0;
  }
  int PlayingIndex() const override {
    const TPlayList *l = TfrMain::PlayListObject();
    return l ? l->PlayingIndex() : -1;
  }
  QString PlayingPath() const override {
    const TPlayList *l = TfrMain::PlayListObject();
    const int i = l ? l->PlayingIndex() : -1;
    // The index is checked at both ends before it reaches Entries, so -1 or an index past the last
    // entry gives an empty path.
    return i >= 0 && i < l->Count() ? l->Entries.At(i)->FullPath : QString();
  }
  int GridCursor() const override {
    PlayGridServices *g = form_->Grid();
    return g ? g->Cursor() : -1;
  }
  bool PlayListPanelVisible() const override { return form_->PlayListPanelVisible(); }
  QString LoadedSkinName() const override { return SkinWindowState().CurrentSkinName; }

  // The built-in skin, then the skin folder's packages (".zip", ".qxs", ".qxz") and the
  // folders holding both "interface.xml" and "skininfo.txt", in natural name order.
  QStringList SkinNames() const override {
    // Stays outside the sorted list, so the built-in skin is first whatever the other names are.
    QStringList names{QStringLiteral("<DX-47>")};
    QDir dir(qx::platform::programDir() + QStringLiteral("/Skins"));
    QStringList found;
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (fi.isDir()) {
        const QStringList inside = QDir(fi.absoluteFilePath()).entryList(QDir::Files);
        // The folder's listing is compared without regard to case instead of asking for the file
        // by name, so "Interface.XML" also counts on a file system that tells cases apart.
        auto has = [&](const char *name) {
          return std::any_of(inside.begin(), inside.end(), [&](const QString &f) {
            return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
          });
        };
        if (has("interface.xml") && has("skininfo.txt")) found << fi.fileName();
      } else {
        // suffix() takes what follows the last dot: "Blue.v2.ZIP" gives "zip" here.
        const QString ext = fi.suffix().toLower();
        if (ext == QLatin1String("zip") || ext == QLatin1String("qxs") || ext == QLatin1String("qxz"))
          found << fi.fileName();
      }
    }
    QCollator natural;
    // Digits compare as numbers, so "Skin2" comes before "Skin10".
    natural.setNumericMode(true);
    natural.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(found.begin(), found.end(), natural);
    return names + found;
  }

  // The lines of "MH.txt", read by the media history's own reader; none when the file is
  // missing or refused.
  QStringList MediaHistory() const override {
    QStringList lines;
    if (!Core) return lines;
    if (TMediaHistory::ReadFile(Core->GetDataDir() + QStringLiteral("MH.txt"), lines) != TMediaHistory::FileRead::Read)
      return {};
    // Blank lines are dropped, so positions in the result can differ from line numbers in the
    // file. PlayHistoryLine() indexes this same filtered list.
    QStringList out;
    for (const QString &line : std::as_const(lines))
      if (const QString t = line.trimmed(); !t.isEmpty()) out << t;
    return out;
  }

  // Asked for at each use and not kept, since the player can come and go while this object lives.
  // Null means there is no player or no video object, and the callers below test for it.
  CQXPlayerVideo *video() const {
    TPlayer *p = TfrMain::PlayerObject();
    return p ? p->Video() : nullptr;
  }
  // The stream, filter, title, chapter and angle counts are 0 unless a file is loaded, so a menu
  // that loops over them stays empty after a stop. The name and index getters test only for the
  // video object.
  int AudioStreamCount() const override { return video() && FileLoaded() ? video()->GetAudioStreamsCount() : 0; }
  int AudioStreamIndex() const override { return video() ? video()->GetAudioStreamIndex() : -1; }
  QString AudioStreamName(int i) const override { return video() ? video()->GetAudioStreamName(i) : QString(); }
  int SubsStreamCount() const override { return video() && FileLoaded() ? video()->GetSubsStreamsCount() : 0; }
  int SubsStreamIndex() const override { return video() ? video()->GetSubsStreamIndex() : -1; }
  QString SubsStreamName(int i) const override { return video() ? video()->GetSubsStreamName(i, false) : QString(); }
  int FilterCount() const override { return video() && FileLoaded() ? video()->GetFilterNames() : 0; }
  QString FilterCaption(int i) const override { return video() ? video()->GetFilterCaption(i) : QString(); }
  bool FilterHasPropertyPage(int i) const override { return video() && video()->FilterHasPropertyPage(i); }
  int MultiPropsCount(int f) const override { return video() ? video()->GetMultiPropsCount(f) : 0; }
  QString MultiPropsName(int f, int j, int *group, int *state) const override {
    // The base class fills the answer and the two output values when there is no video object.
    if (!video()) return TPopupEnv::MultiPropsName(f, j, group, state);
    return video()->GetMultiPropsName(f, j, group, state);
  }
  double Rate() const override { return video() ? double(video()->GetRate()) : 1.0; }
  int TitlesCount() const override { return video() && FileLoaded() ? video()->GetTitlesCount() : 0; }
  int ChaptersCount(int title) const override { return video() && FileLoaded() ? video()->GetChaptersCount(title) : 0; }
  int CurrentPart(int kind) const override { return video() ? video()->GetCurrentPart(kind) : -1; }
  QString ChapterName(int c, int t) const override { return video() ? video()->GetChapterName(c, t) : QString(); }
  QString PlaylistName(int i) const override { return video() ? video()->GetPlaylistName(i) : QString(); }
  int AnglesCount() const override { return video() && FileLoaded() ? video()->GetAnglesCount() : 0; }
  QString AngleName(int i) const override { return video() ? video()->GetAngleName(i) : QString(); }
  bool IsBluRay() const override { return video() && video()->IsBluRay(); }
  QString RendererChoice(int type) const override { return video() ? video()->GetRendererChoice(type) : QString(); }
  QStringList SoundDevices() const override {
    TDirectShowHelper *f = TfrMain::Facade();
    // Tested before the device list is built, because the callback calls through f without a check
    // of its own.
    if (!f) return {};
    return TSoundOut([f] { return f->AudioDevices(); }).FillDevices(QString());
  }

  // Queued as a message to the form's window, so the command runs after the caller has returned;
  // ExecuteCommand() below runs it at once.
  void PostCommand(int command) override {
    qx::platform::postMessage(form_->Handle(), qx::platform::WM_PLAYERCOMMAND, std::uintptr_t(command), 0);
  }
  void ExecuteCommand(int command) override {
    if (Core) Core->ExecuteCommand(command);
  }
  void SetAudioStream(int i) override {
    if (video()) video()->SetAudioStream(i);
  }
  void SetSubsStream(int i) override {
    if (video()) video()->SetSubsStream(i);
  }
  void SetMultiPropsStream(int entry, int filter) override {
    if (video()) video()->SetMultiPropsStream(entry, filter);
  }
  void ShowFilterProperty(int filter) override {
    if (video()) video()->ShowFilterProperty(video()->GetFilterCaption(filter), form_->Handle(), filter);
  }
  void PlayAtSpeed(int tenths) override {
    // The fastest choice the menu offers is the most the player plays at.
    tenths = std::clamp(tenths, 1, 320);
    // Stored first because SpeedPlay() takes its rate from this setting: 15 plays at 1.5, and a
    // request for 500 is cut to 320 and plays at 32.0. The forced call applies the new rate even
    // when speed play is already on.
    if (CXMLPrefs *p = Prefs()) S::Video_SpeedPlayRate.set(p, tenths);
    form_->SpeedPlay(true);
  }
  void GoToChapter(int chapter, int title) override {
    if (video() && FileLoaded()) video()->GoToChapter(chapter, title);
  }
  void SetAngle(int i) override {
    if (video()) video()->SetAngle(i);
  }
  void ReloadMedia(bool keepPause) override {
    // Nothing happens without a loaded file, so a stopped player is not started by a reload.
    if (!FileLoaded() || !Core || !Core->AppLogic) return;
    Core->AppLogic->ReloadMediaKeepingPause(keepPause);
  }
  void ReopenPlayingFile() override { ReloadMedia(false); }
  void OpenExternalAudio() override { form_->OpenExternalAudio(); }
  void OpenSubtitles() override { form_->OpenSubtitles(); }
  // The setting and the current skin name are written before ReloadSkin(), so code that reads
  // either during the reload finds the new name. The form's settings are applied after it, and the
  // audio list width last.
  void LoadSkin(const QString &name) override {
    CXMLPrefs *p = Prefs();
    if (!p || !Core) return;
    S::FrontEnd_Skin.set(p, name);
    SkinWindowState().CurrentSkinName = name;
    Core->ReloadSkin();
    // Compared without regard to case: a name that differs only in capitals leaves the stored
    // value as it was.
    if (name.compare(S::Zarar_Skin_SkinV.get(p), Qt::CaseInsensitive) != 0) S::Zarar_Skin_SkinV.set(p, name);
    form_->ApplySettings();
    if (S::Zarar_Skin_MinAudioList.get(p)) form_->ApplyAudioListWidth();
  }
  void PlayHistoryLine(int line) override {
    // The history is read from the file again here, and line is checked against this fresh list.
    const QStringList lines = MediaHistory();
    TPlayList *l = TfrMain::PlayListObject();
    if (!l || line < 0 || line >= lines.size()) return;
    const QString path = lines[line];
    int index = -1;
    // The loop does not stop at a match, so the last of several equal paths wins: with the file at
    // 2 and 7, entry 7 plays. The paths must match exactly, capitals included.
    for (int i = 0; i < l->Count(); ++i)
      if (l->Entries.At(i)->FullPath == path) index = i;
    // A file that is not in the list yet is added, and the last entry is then taken as the new
    // one.
    if (index < 0) {
      l->AddFile(path, QString(), true);
      index = l->Count() - 1;
    }
    // Still -1 when the list is empty even after AddFile(), and then nothing is played.
    if (index >= 0) l->PlayIndex(index, -1, true);
    form_->UpdateCaption(QString());
  }
  void ShowPlayHistory() override {
    // Flushed before the window opens, so that pending history is written out by the time the
    // window shows it.
    form_->FlushPlayHistory(true);
    if (FileOpenWindows *w = fileOpenWindows()) w->ShowHistory();
  }
  void ShowOSD(const QString &text) override {
    if (Core) Core->ShowOSD(text);
  }
  void SetModelInt(const QString &name, int value) override {
    if (!Core || !Core->MdlMgr) return;
    // Must be a named object: it lives until the method returns, so SetInt() runs inside the
    // scope.
    ModelUpdateScope scope;
    Core->MdlMgr->SetInt(name, value);
  }
  void UpdateCaption() override { form_->UpdateCaption(QString()); }
  void SettingsChanged() override { form_->ApplySettings(); }
  void HideAreaFrames() override {
    if (COSDPanel *f = form_->AreaFrames()) f->HideFrames();
  }
  void StartPowerOffTimer() override { form_->StartPowerOffTimer(); }
  void Log(const QString &line) override { LogMsgW(line); }

 private:
  TfrMain *form_;
};

// ---------------------------------------------------------------------------------------------
// The popup hooks

void TfrMain::createPopupMenu() {
  // Both objects are children of the form. They are created together because the popup methods
  // test only popup_ and then use popupEnv_ as well.
  popupEnv_ = new TMainPopupEnv(this);
  popup_ = new TFullPopupMenu(this);
  popup_->OnClosed = [this] {
    // However the menu closes, the window hides the cursor again as usual. The open menu took
    // the right button's release from the seek bar or slider that saw its press.
    PopupActive = false;
    SkinWindowState().SeekBarRightButton = false;
    SkinWindowState().SliderRightButton = false;
  };
  // The playlist grid's right button pops the playlist menu.
  OnGridContextMenu = [this](const QPoint &global) { PopupPlaylistMenu(global); };
}

// Empty until createPopupMenu() has run.
QStringList TfrMain::SkinNames() const { return popupEnv_ ? popupEnv_->SkinNames() : QStringList(); }

void TfrMain::SetMenuPictures(const QImage &background, const QImage &icons) {
  if (popup_) popup_->SetMenuPictures(background, icons);
}

// Callers must have checked popup_. Colours and check mark are taken from the skin state at each
// opening, so a skin loaded in the meantime shows without rebuilding the menu object.
void TfrMain::showPopup(const TMenuNode &root, const QPoint &global) {
  const TSkinWindowState &st = SkinWindowState();
  popup_->SetColors(TMenuColors::FromArea(st.MenuColorArea));
  popup_->SetCheckMark(st.MenuCheckedPicture);
  popup_->Show(root, global, *popupEnv_);
}

void TfrMain::PopupPlaylistMenu(const QPoint &global) {
  if (!popup_) return;
  // With this setting on, the playlist's right click opens no menu from here.
  if (settings_.Bool(S::Playlist_ShowOnMouseRClick)) return;
  // Set before the menu shows; the OnClosed handler clears it.
  PopupActive = true;
  TPopupMenuBuilder builder(*popupEnv_);
  showPopup(builder.BuildPlaylist(), global);
}

// Collects what lies under the cursor into a TPopupTarget, lets ChoosePopup() turn that into a
// menu kind or a command, and then opens the one or runs the other. Clicks on the playlist leave
// early for the playlist menu.
void TfrMain::PopupContextMenu(const QPoint &global) {
  if (!popup_) return;
  PopupActive = true;
  LogMsg("flagMenu=0");
  TSkinWindowState &st = SkinWindowState();
  TPopupTarget t;
  t.seekBarRightButton = st.SeekBarRightButton;
  t.sliderRightButton = st.SliderRightButton;
  t.fullScreen = modes_.FullScreen();
  t.myExpert = settings_.Bool(S::Zarar_MyExpert);
  t.enableExt = settings_.Bool(S::Zarar_PL_EnableExt);
  QWidget *w = QApplication::widgetAt(global);
  // widgetAt() gives null outside the program's own windows, and another window of the program may
  // cover the point; both count as no control.
  if (!w || w->window() != this) {
    t.noControl = true;
  } else {
    // The viewport is tested as well as the view, since a scrolling view's contents are drawn in
    // that child and it is the widget found under the cursor.
    if (w == grid_->View()->viewport() || w == grid_->View() || w == pnPlayList_) {
      PopupPlaylistMenu(global);
      return;
    }
    t.playListBottom = w->objectName().toUpper() == QLatin1String("PNPLAYLISTBOTTOM");
    // The two button types identify themselves, one by its command and the other by its hint key;
    // for other widgets it only matters whether they have a tooltip.
    if (auto *b = qobject_cast<THoverButton *>(w)) {
      t.builtinCommand = b->CommandId;
    } else if (auto *sb = qobject_cast<TOptiButton *>(w)) {
      t.skinHintKey = SkinButtonHintKey(sb->Link);
      // The command is the part after the key's last dot: a key ending in ".12" gives 12, and a
      // tail that is not a number gives 0.
      t.skinCommand = t.skinHintKey.section(QLatin1Char('.'), -1).toInt();
    } else {
      t.hasHint = !w->toolTip().isEmpty();
    }
  }
  const TPopupChoice choice = ChoosePopup(t);
  TPopupMenuBuilder builder(*popupEnv_);
  // Tested ahead of choice, so the result of ChoosePopup() is not used in this case.
  if (t.sliderRightButton && t.fullScreen && t.myExpert) {
    // The volume slider's right click in full screen switches the caption bar instead.
    CXMLPrefs *p = Prefs();
    const bool old = S::FrontEnd_NeverFullScrCaption.get(p);
    S::FrontEnd_NeverFullScrCaption.set(p, !old);
    // The old value is passed on purpose, as the setting has the opposite sense: when "never" was
    // true it has just been turned off, so the caption is shown, and the other way round.
    SetCaptionVisible(old);
    // No menu opens on this path, so OnClosed will not run and the flag is cleared by hand.
    PopupActive = false;
    return;
  }
  if (choice.kind == TPopupKind::RunCommand) {
    // Cleared before the command runs, so the command already sees the menu as inactive.
    PopupActive = false;
    if (choice.command == Cmd::OSDInfo && Core) Core->ShowOSD(QString());
    if (Core) Core->ExecuteCommand(choice.command);
    return;
  }
  showPopup(builder.Build(choice.kind), global);
}

void TfrMain::contextMenuEvent(QContextMenuEvent *e) {
  // The video panel's and the playlist grid's right buttons belong to their own mouse handling,
  // which pops the menu up itself.
  QWidget *w = QApplication::widgetAt(e->globalPos());
  // Goes up through the parents because the click may have landed on a child of one of these
  // panels. With no widget under the cursor the loop does not run and the menu opens; a panel that
  // is null matches nothing, since p is not null inside the loop.
  for (QWidget *p = w; p; p = p->parentWidget())
    if (p == videoPanel_ || p == osd_ || p == frames_ || p == static_cast<QWidget *>(PlayListView())) return;
  PopupContextMenu(e->globalPos());
  e->accept();
}
