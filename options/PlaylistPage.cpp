/*
 * Builds the playlist page of the options dialog, one tab for looks and one for behaviour, and
 * carries its settings in both directions. Plain check boxes and the drag list go through the
 * binder; radio groups, colours, font and audio skin are loaded and stored by hand. The
 * constructor only makes and connects the controls; Setup then fills in texts, values and the
 * expert view. Loading keeps the font and two colours as a baseline, and applying writes those
 * only where they have moved away from it. Changes to colours, font or colour mode lead to
 * repaintPreview.
 */
#include "options/PlaylistPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "core/OptionsServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/ColourBox.h"
#include "options/PlaylistPreview.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace P = qx::platform;
namespace S = qx::settings;

namespace qx::options {

namespace {

constexpr char kBuiltinSkin[] = "<DX-47>";

// A slash is added when the folder has none at its end, so callers can append a name directly.
// Without a Core the platform's program folder is used.
QString programFolderSlash() {
  QString dir = Core ? Core->GetExeDir() : P::programDir();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

// The main window's name wins over the setting, which serves only when there is no main window.
// Trimmed, because the result is compared with list entries.
QString videoSkin(const CXMLPrefs *prefs) {
  return frMain ? frMain->VideoSkinName().trimmed() : S::Zarar_Skin_SkinV.get(prefs).trimmed();
}

// Gives -1 when no button is checked; ApplyChanges relies on that to leave a setting alone.
int checkedId(const QButtonGroup *g) { return g->checkedId(); }

void checkId(QButtonGroup *g, int id) {
  if (QAbstractButton *b = g->button(id)) {
    b->setChecked(true);
    return;
  }
  // A value outside the buttons leaves none checked.
  g->setExclusive(false);
  // An exclusive group does not let its checked button be unchecked, so exclusivity is off during
  // this loop.
  for (QAbstractButton *b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

template <class T>
void storeIfDiffers(CXMLPrefs *prefs, const S::Setting<T> &key, const T &value) {
  if (key.get(prefs) != value) key.set(prefs, value);
}

}  // namespace

// The window only grows, to at least initWidth held within 220..800. If the area beside the
// playlist is then under 200, the saved playlist width is tried; if that leaves under 100, the
// playlist is cut. Window 300, playlist 300, initWidth 400, saved 350: the window becomes 400, the
// rest is 100, so the playlist becomes 350, the rest is 50, and the playlist ends at 300. The
// window is at least 220 here, so the cut leaves the playlist at least 120.
PlaylistPage::Widths PlaylistPage::WidthsLeavingAudioMode(int window, int playlist, int initWidth, int savedPlaylist) {
  Widths w{std::max(window, std::clamp(initWidth, 220, 800)), playlist};
  if (w.window - w.playlist < 200) w.playlist = savedPlaylist;
  if (w.window - w.playlist < 100) w.playlist = w.window - 100;
  return w;
}

QStringList PlaylistPage::ListAudioSkins(const QString &skinsDir, const QString &videoSkinName) {
  QStringList rows;
  // The built-in entry is left out when the video skin already uses it. A file that is the video
  // skin is still listed; keepAudioSkinApartFromVideoSkin moves the choice off it.
  if (videoSkinName.trimmed() != QLatin1String(kBuiltinSkin)) rows << QString::fromLatin1(kBuiltinSkin);
  for (const QString &name : P::listFolder(skinsDir, true, false)) {
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("qxs") || ext == QLatin1String("zip")) rows << name;
  }
  return rows;
}

QString PlaylistPage::ColorText(std::int32_t value) {
  const QString name = P::colorName(value);
  return name.startsWith(QLatin1String("cl")) ? name : QString::number(value);
}

PlaylistPage::PlaylistPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPPlayList")) {
  (void)dialog;
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("PageControl"));
  (new QVBoxLayout(this))->addWidget(tabs_);

  // View.
  auto *tsView = new QWidget;
  tsView->setObjectName(QStringLiteral("tsView"));
  auto *view = new QHBoxLayout(tsView);
  auto *left = new QVBoxLayout;
  auto *right = new QVBoxLayout;
  view->addLayout(left, 1);
  view->addLayout(right, 1);
  // The position of a name in the list becomes the button's id, and the id is the stored value;
  // reordering the names would change what existing settings mean.
  left->addWidget(radioGroup(QStringLiteral("rgExternal"), {QStringLiteral("rgExternal0"), QStringLiteral("rgExternal1")}, &rgExternal_));
  left->addWidget(radioGroup(QStringLiteral("rgColor"), {QStringLiteral("rgColor0"), QStringLiteral("rgColor1")}, &rgColor_));
  auto *gbAdvColor = new QGroupBox;
  gbAdvColor->setObjectName(QStringLiteral("gbAdvColor"));
  auto *colors = new QFormLayout(gbAdvColor);
  // The object names are looked up again in TranslateTexts, colorModeChanged and LoadExpertMode,
  // odd spellings included, so a rename must be made in all of them.
  auto addColour = [colors](const char *label, const char *box) {
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(label));
    auto *c = new ColourBox(QString::fromLatin1(box));
    l->setBuddy(c);
    colors->addRow(l, c);
    return c;
  };
  cbSelectionColor_ = addColour("lbCursorColor", "cbSelectionColor");
  cbBackgroundColor_ = addColour("lbBackgroungColor", "cbBackgroundColor");
  cbRepeatColor_ = addColour("lblRepeatColor", "cbRepeatColor");
  cbDeletedColor_ = addColour("lbDeletedColor", "cbDeletedColor");
  cbPlayingColor_ = addColour("lbPlayingColor", "cbPlayingColor");
  // The text colour of own colours ("Playlist.Font.Color"): the font chooser has none.
  cbFontColor_ = addColour("lbFontColor", "cbFontColor");
  left->addWidget(gbAdvColor);
  left->addStretch();

  bbFont_ = new QPushButton;
  bbFont_->setObjectName(QStringLiteral("bbFont"));
  right->addWidget(bbFont_);
  lbPList_ = new PlaylistPreview;
  right->addWidget(lbPList_, 1);
  Binder().Add({"cbNumbers", S::Playlist_ShowNumbers.row(), Kind::Check, "Config.PlayList.ShowNumbers", "Config.PlayList.ShowNumbers.Hint"}, right);
  Binder().Add({"cbDuration", S::Playlist_ShowDuration.row(), Kind::Check, "Config.PlayList.ShowDuration", "Config.PlayList.ShowDuration.Hint"}, right);
  Binder().Add({"chTags", S::Playlist_Tags.row(), Kind::Check, "Config.Playlist.Tags", "Config.Playlist.Tags.Hint"}, right);
  Binder().Add({"cbMinAudioList", S::Zarar_Skin_MinAudioList.row(), Kind::Check, "Config.Playlist.MinAudioList", "Config.Playlist.MinAudioList.Hint"}, right);
  auto *skinRow = new QHBoxLayout;
  auto *lblAudioSkin = new QLabel;
  lblAudioSkin->setObjectName(QStringLiteral("lblAudioSkin"));
  cbAudioSkin_ = new QComboBox;
  cbAudioSkin_->setObjectName(QStringLiteral("cbAudioSkin"));
  cbAudioSkin_->setMaxVisibleItems(15);
  lblAudioSkin->setBuddy(cbAudioSkin_);
  skinRow->addWidget(lblAudioSkin);
  skinRow->addWidget(cbAudioSkin_, 1);
  right->addLayout(skinRow);
  tabs_->addTab(tsView, QString());

  // Miscellaneous.
  auto *tsMisc = new QWidget;
  tsMisc->setObjectName(QStringLiteral("tsMisc"));
  auto *misc = new QVBoxLayout(tsMisc);
  Binder().Add({"cbIntPLState", S::Playlist_OpenState_Enabled.row(), Kind::Check, "Config.PlayList.RememberOpenClose", "Config.PlayList.RememberOpenClose.HInt"}, misc);
  Binder().Add({"cbEraseOnExit", S::Playlist_EraseOnExit.row(), Kind::Check, "Config.Playlist.Clear", "Config.Playlist.Clear.HInt"}, misc);
  Binder().Add({"cbExtPrecise", S::Playlist_ExtPrecise.row(), Kind::Check, "Config.Playlist.ExtPrecise", "Config.Playlist.ExtPrecise.HInt"}, misc);
  Binder().Add({"cbFocusPL", S::Playlist_FocusPL.row(), Kind::Check, "Config.Playlist.FocusPL", "Config.Playlist.FocusPL.Hint"}, misc);
  Binder().Add({"cbNotDeletePlayFile", S::Playlist_NotDeletePlayFile.row(), Kind::Check, "Config.Playlist.NotDeletePlayFile"}, misc);
  // The stored value is the item's index, not the number in its language key: the fourth item,
  // "DragToPl.4", stores 3. ApplyChanges tests for that 3.
  Binder().Add({"cbOnDragFiles", S::Playlist_DragToPL.row(), Kind::Choice, "Config.Playlist.LOnDragFiles", nullptr,
                {"DragToPl.0", "DragToPl.1", "DragToPl.2", "DragToPl.4"}},
               misc);
  misc->addWidget(radioGroup(QStringLiteral("gbAddReplacing"),
                             {QStringLiteral("rbAddReplacing0"), QStringLiteral("rbAddReplacing1"), QStringLiteral("rbAddReplacing2")},
                             &addReplacing_));
  auto *gbAddFiles = new QGroupBox;
  gbAddFiles->setObjectName(QStringLiteral("gbAddFiles"));
  auto *addFiles = new QHBoxLayout(gbAddFiles);
  // The search modes: immediately (1), when needed (2), never (0).
  QGroupBox *gbTypLoad = radioGroup(QStringLiteral("gbTypLoad"),
                                    {QStringLiteral("rbNever"), QStringLiteral("rbImmediately"), QStringLiteral("rbSearchForNewFiles")}, &typLoad_);
  // The buttons were made in id order 0, 1, 2. Inserting button 2 and then button 1 at the top
  // gives the visible order 1, 2, 0 while the ids, and so the stored meaning, stay. The cast
  // relies on radioGroup using a QVBoxLayout.
  auto *typLoadLayout = static_cast<QVBoxLayout *>(gbTypLoad->layout());
  typLoadLayout->insertWidget(0, typLoad_->button(2));
  typLoadLayout->insertWidget(0, typLoad_->button(1));
  addFiles->addWidget(gbTypLoad);
  auto *searchSide = new QVBoxLayout;
  searchSide->addWidget(radioGroup(QStringLiteral("cbTypSearch"),
                                   {QStringLiteral("rbEvristika"), QStringLiteral("rbEvristikaABC"), QStringLiteral("rbABC")}, &typSearch_));
  Binder().Add({"cbNumberSearch", S::OnOpen_NumberSearch.row(), Kind::Check, "Config.PlayList.NumberSearch", "Config.PlayList.NumberSearch.Hint"}, searchSide);
  Binder().Add({"cbProcessAudioFiles", S::OnOpen_ProcessAudioFiles.row(), Kind::Check, "Config.OnLoad.ProcessAudioFiles"}, searchSide);
  addFiles->addLayout(searchSide);
  misc->addWidget(gbAddFiles);
  misc->addStretch();
  tabs_->addTab(tsMisc, QString());

  // Rules.
  connect(rgColor_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) colorModeChanged();
  });
  connect(typLoad_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) searchModeChanged();
  });
  for (ColourBox *box : {cbSelectionColor_, cbBackgroundColor_, cbRepeatColor_, cbDeletedColor_, cbPlayingColor_})
    connect(box, &ColourBox::ColorChanged, this, &PlaylistPage::repaintPreview);
  // The text colour belongs to the font, so it is put into font_ first; repaintPreview takes the
  // colour from there and ApplyChanges stores it with the font.
  connect(cbFontColor_, &ColourBox::ColorChanged, this, [this](std::int32_t value) {
    font_.Color = value;
    repaintPreview();
  });
  connect(check("cbNumbers"), &QCheckBox::toggled, this, &PlaylistPage::fillPreviewRows);
  connect(check("cbMinAudioList"), &QCheckBox::toggled, cbAudioSkin_, &QWidget::setEnabled);
  // The activated signal comes only from the user's choice, so the index that the slot sets itself
  // does not call it again.
  connect(cbAudioSkin_, &QComboBox::activated, this, &PlaylistPage::keepAudioSkinApartFromVideoSkin);
  connect(bbFont_, &QPushButton::clicked, this, &PlaylistPage::fontClicked);
}

QGroupBox *PlaylistPage::radioGroup(const QString &name, const QStringList &buttons, QButtonGroup **group) {
  auto *box = new QGroupBox;
  box->setObjectName(name);
  auto *layout = new QVBoxLayout(box);
  *group = new QButtonGroup(box);
  for (int i = 0; i < buttons.size(); ++i) {
    auto *b = new QRadioButton;
    b->setObjectName(buttons[i]);
    (*group)->addButton(b, i);
    layout->addWidget(b);
  }
  return box;
}

// For binder rows of kind Check only: the cast is unchecked, and an unknown name gives null, so
// the name must match a row added in the constructor. Binder() is not const, hence the const_cast.
QCheckBox *PlaylistPage::check(const char *name) const {
  return static_cast<QCheckBox *>(const_cast<PlaylistPage *>(this)->Binder().Control(QString::fromLatin1(name)));
}

// Adds the keys that ApplyChanges writes without the binder; a new setting stored by hand needs
// its key here as well. FrontEnd_Skin is among them because leaving the audio mode can switch the
// skin.
QStringList PlaylistPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  for (const QString &k : {S::Playlist_External.key(), S::Playlist_UseSkinColor.key(), S::Playlist_SelectionColor.key(),
                           S::Playlist_BackgroundColor.key(), S::Playlist_RepeatFileColor.key(),
                           S::Playlist_DeletedFileColor.key(), S::Playlist_PlayingFileColor.key(),
                           S::Playlist_Font_Name.key(), S::Playlist_Font_Size.key(), S::Playlist_Font_Charset.key(),
                           S::Playlist_Font_Color.key(), S::Playlist_Font_Bold.key(), S::Zarar_Skin_SkinA.key(),
                           S::Playlist_AskOnDropFiles.key(), S::OnOpen_TypSearch.key(),
                           S::OnOpen_SearchForSimilarFiles.key(), S::OnOpen_SearchForNewFiles.key(),
                           S::Playlist_AddReplacing.key(), S::FrontEnd_Skin.key()})
    keys << k;
  return keys;
}

void PlaylistPage::SetPreviewFont(const TFontSpec &font) {
  TFontHelper::AssignFont(font, font_);
  lbPList_->SetPreviewFont(font_.Font);
  repaintPreview();
}

void PlaylistPage::fillPreviewRows() {
  lbPList_->SetRows(Translate("Config.PlayList.MediaFile"), check("cbNumbers")->isChecked());
}

// On a repeated load a button or check box that already has the right state emits no toggle
// signal, which is why the states that depend on them are refreshed by explicit calls below.
void PlaylistPage::LoadSettings() {
  CXMLPrefs *p = Prefs();
  // 1. The preview font.
  font_ = TFontSpec();
  font_.Font.setFamily(QStringLiteral("Arial"));
  font_.Font.setPointSize(11);
  if (p) TFontHelper::LoadFont(font_, S::Playlist_Font_Keys, *p);
  loadedFont_ = font_;
  // 2.-8. The table, the radio groups and the colours.
  OptionsPage::LoadSettings();
  checkId(rgColor_, S::Playlist_UseSkinColor.get(p));
  checkId(rgExternal_, S::Playlist_External.get(p));
  loadedTypSearch_ = S::OnOpen_TypSearch.get(p);
  checkId(typSearch_, loadedTypSearch_);
  loadedAddReplacing_ = S::Playlist_AddReplacing.get(p);
  checkId(addReplacing_, loadedAddReplacing_);
  // Two settings share one group, and the search for new files wins. If it is on and
  // SearchForSimilarFiles is 1, button 2 is checked, and the next ApplyChanges sets
  // SearchForSimilarFiles to 0.
  if (S::OnOpen_SearchForNewFiles.get(p)) checkId(typLoad_, 2);
  else if (S::OnOpen_SearchForSimilarFiles.get(p) == 1) checkId(typLoad_, 1);
  else checkId(typLoad_, 0);
  searchModeChanged();

  // Selection and background: a colour name or a number. A text that is neither shows the
  // key's default and stays stored as it is unless the user picks a colour.
  bool okSel = false, okBack = false;
  loadedSelection_ = P::colorFromSettingText(S::Playlist_SelectionColor.text(p), &okSel);
  loadedBackground_ = P::colorFromSettingText(S::Playlist_BackgroundColor.text(p), &okBack);
  if (!okSel) loadedSelection_ = S::Playlist_SelectionColor.def();
  if (!okBack) loadedBackground_ = S::Playlist_BackgroundColor.def();
  ownColorsReadable_ = okSel && okBack;
  cbSelectionColor_->SetColor(loadedSelection_);
  cbBackgroundColor_->SetColor(loadedBackground_);
  cbRepeatColor_->SetColor(S::Playlist_RepeatFileColor.get(p));
  cbDeletedColor_->SetColor(S::Playlist_DeletedFileColor.get(p));
  cbPlayingColor_->SetColor(S::Playlist_PlayingFileColor.get(p));
  {
    // Blocked because the handler of this box writes to font_ and repaints, which is not wanted
    // while the page is still loading.
    const QSignalBlocker quiet(cbFontColor_);
    cbFontColor_->SetColor(font_.Color);
  }

  // With several copies of the player allowed the audio playlist mode is off; it is shown so
  // here and stored so on OK (opening the page writes nothing).
  auto *minAudio = check("cbMinAudioList");
  // Must follow the table load, which sets this box from the store, and come before the skin list
  // is enabled from its state.
  const bool multi = S::FrontEnd_MultiInstance.get(p);
  minAudio->setEnabled(!multi);
  if (multi) minAudio->setChecked(false);

  // 11. The preview.
  lbPList_->SetPreviewFont(font_.Font);
  fillPreviewRows();

  // 12. The audio skins; the current one by its exact name.
  cbAudioSkin_->clear();
  cbAudioSkin_->addItems(ListAudioSkins(programFolderSlash() + QStringLiteral("Skins"), videoSkin(p)));
  const QString audio = S::Zarar_Skin_SkinA.get(p).trimmed();
  // Case is ignored, so a name stored with other capitals still finds its file. Without a match
  // the row stays -1, and ApplyChanges then keeps the stored skin.
  int row = -1;
  for (int i = 0; i < cbAudioSkin_->count(); ++i)
    if (cbAudioSkin_->itemText(i).compare(audio, Qt::CaseInsensitive) == 0) row = i;
  cbAudioSkin_->setCurrentIndex(row);
  cbAudioSkin_->setEnabled(minAudio->isChecked());
  // Repaints with all colours in place; a call triggered earlier by checkId saw boxes that were
  // not loaded yet.
  colorModeChanged();
}

void PlaylistPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  auto group = [this](const char *name, const char *key) {
    findChild<QGroupBox *>(QString::fromLatin1(name))->setTitle(QLatin1Char(' ') + Translate(key) + QLatin1Char(' '));
  };
  auto text = [this](const char *name, const char *key) {
    QWidget *w = findChild<QWidget *>(QString::fromLatin1(name));
    if (auto *l = qobject_cast<QLabel *>(w)) l->setText(Translate(key));
    else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(Translate(key));
  };
  group("rgColor", "Config.Color");
  text("rgColor0", "Config.PlayList.Color.0");
  text("rgColor1", "Config.PlayList.Color.1");
  group("rgExternal", "Config.PlayList.External");
  text("rgExternal0", "Config.PlayList.External.0");
  text("rgExternal1", "Config.PlayList.External.1");
  group("gbAdvColor", "Config.PlayList.ColorAddition");
  text("lbCursorColor", "Config.PlayList.Color.Cursor");
  text("lbFontColor", "Config.PlayList.Color.Text");
  text("lbBackgroungColor", "Config.PlayList.Color.BGround");
  text("lblRepeatColor", "Config.Playlist.RepeatColor");
  text("lbDeletedColor", "Config.Playlist.DeletedColor");
  text("lbPlayingColor", "Config.Playlist.PlayingColor");
  cbRepeatColor_->setToolTip(Translate("Config.Playlist.RepeatColor.Hint"));
  text("bbFont", "Config.Font");
  text("lblAudioSkin", "Config.PlayList.lblAudioSkin");
  findChild<QLabel *>(QStringLiteral("lblAudioSkin"))->setToolTip(Translate("Config.PlayList.lblAudioSkin.Hint"));
  cbAudioSkin_->setToolTip(Translate("Config.PlayList.cbAudioSkin.Hint"));
  group("gbAddReplacing", "Config.Playlist.gbAddReplacing");
  text("rbAddReplacing0", "Config.Playlist.rbAddReplacing0");
  text("rbAddReplacing1", "Config.Playlist.rbAddReplacing1");
  text("rbAddReplacing2", "Config.Playlist.rbAddReplacing2");
  findChild<QWidget *>(QStringLiteral("rbAddReplacing1"))->setToolTip(Translate("Config.Playlist.rbAddReplacing1.Hint"));
  group("gbAddFiles", "Config.OnLoad.gbAddFiles");
  group("gbTypLoad", "Config.OnLoad.gbTypLoad");
  text("rbImmediately", "Config.OnLoad.OpenMethod.1");
  text("rbSearchForNewFiles", "Config.OnLoad.SearchForNewFiles");
  text("rbNever", "Config.OnLoad.OpenMethod.0");
  group("cbTypSearch", "Config.OnLoad.LTypSearch");
  text("rbEvristika", "Config.OnLoad.TypSearch.0");
  text("rbEvristikaABC", "Config.OnLoad.TypSearch.1");
  text("rbABC", "Config.OnLoad.TypSearch.2");
  for (ColourBox *box : {cbSelectionColor_, cbBackgroundColor_, cbRepeatColor_, cbDeletedColor_, cbPlayingColor_, cbFontColor_})
    box->SetChooserText(Translate("Config.PlayList.ColorChoose"));
  tabs_->setTabText(0, Translate("Config.Playlist.tsView"));
  tabs_->setTabText(1, Translate("Config.Playlist.tsMisc"));
  // The preview rows hold a translated text, so they are rebuilt here. On the first Setup this
  // runs before LoadSettings, with the check box still in its initial state.
  fillPreviewRows();
}

// The base reads Expert first. The controls hidden here keep their values, and ApplyChanges stores
// them as if they were shown.
void PlaylistPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  for (const char *name : {"lblRepeatColor", "lbDeletedColor", "lbPlayingColor", "cbRepeatColor", "cbDeletedColor",
                           "cbPlayingColor", "cbTypSearch", "cbFocusPL"})
    if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) w->setVisible(Expert);
}

// Only id 0 enables the own colours. With no button checked everything here is disabled, yet
// repaintPreview still draws with the boxes' colours, because it tests for id 1.
void PlaylistPage::colorModeChanged() {
  const bool own = checkedId(rgColor_) == 0;
  for (const char *name : {"lbCursorColor", "lbBackgroungColor", "lblRepeatColor", "lbDeletedColor", "lbPlayingColor", "lbFontColor"})
    findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(own);
  for (ColourBox *box : {cbSelectionColor_, cbBackgroundColor_, cbRepeatColor_, cbDeletedColor_, cbPlayingColor_, cbFontColor_})
    box->setEnabled(own);
  repaintPreview();
}

// Id 0 is the mode without a search. The disabled controls keep their state and are still stored,
// so the choice is there again when a search mode is picked.
void PlaylistPage::searchModeChanged() {
  const bool search = checkedId(typLoad_) != 0;
  for (QAbstractButton *b : typSearch_->buttons()) b->setEnabled(search);
  check("cbNumberSearch")->setEnabled(search);
  check("cbProcessAudioFiles")->setEnabled(search);
}

void PlaylistPage::repaintPreview() {
  PreviewColors c;
  c.strikeOutMissing = S::Playlist_StrikeOutDeleted.get(Prefs());
  c.playing = P::colorFromTColor(cbPlayingColor_->Color());
  c.missing = P::colorFromTColor(cbDeletedColor_->Color());
  c.repeat = P::colorFromTColor(cbRepeatColor_->Color());
  if (checkedId(rgColor_) == 1) {
    // The skin's colours: the first pixel column of its playlist colour area, where a package
    // skin has one; else the colours as stored.
    const QImage area = frMain ? frMain->PlayListColorArea() : QImage();
    // Read from the store, not from the boxes: in skin mode the boxes may hold edits that
    // ApplyChanges will not write.
    c.background = P::colorFromTColor(P::colorFromSettingText(S::Playlist_BackgroundColor.text(Prefs()), nullptr));
    c.cursor = P::colorFromTColor(P::colorFromSettingText(S::Playlist_SelectionColor.text(Prefs()), nullptr));
    c.text = P::colorFromTColor(font_.Color);
    // One pixel per colour, from the top: background, text, playing, cursor, repeat, missing. An
    // area of height 5 would lack the last one, so fewer than six rows leave the colours set
    // above.
    if (!area.isNull() && area.height() >= 6) {
      c.background = area.pixelColor(0, 0);
      c.text = area.pixelColor(0, 1);
      c.playing = area.pixelColor(0, 2);
      c.cursor = area.pixelColor(0, 3);
      c.repeat = area.pixelColor(0, 4);
      c.missing = area.pixelColor(0, 5);
    }
  } else {
    c.background = P::colorFromTColor(cbBackgroundColor_->Color());
    c.cursor = P::colorFromTColor(cbSelectionColor_->Color());
    c.text = P::colorFromTColor(font_.Color);
  }
  lbPList_->SetColors(c);
}

void PlaylistPage::keepAudioSkinApartFromVideoSkin() {
  const int row = cbAudioSkin_->currentIndex();
  if (row < 0 || cbAudioSkin_->itemText(row).compare(videoSkin(Prefs()), Qt::CaseInsensitive) != 0) return;
  // Steps to the row above, or from the top row to the one below: row 3 goes to 2, row 0 to 1. In
  // a list of one entry row 1 does not exist, so the result is -1, no choice.
  const int other = row == 0 ? 1 : row - 1;
  cbAudioSkin_->setCurrentIndex(other < cbAudioSkin_->count() ? other : -1);
}

void PlaylistPage::fontClicked() {
  if (!P::dialogs().interactive()) return;
  QWidget *top = window();
  // The options window must not stay on top of the font dialog. The state is put back before ok is
  // tested, so a cancelled choice restores it as well.
  if (frConfig) frConfig->SetWindowTopMost(top, false);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font_.Font, this);
  if (frConfig) frConfig->SetWindowTopMost(top, true);
  if (!ok) return;
  TFontSpec picked = font_;
  picked.Font.setFamily(chosen.family());
  // pointSize() is -1 for a font sized in pixels; the previous size is kept then. Of the chosen
  // font only family, size and bold are taken; italic and other attributes are ignored.
  picked.Font.setPointSize(chosen.pointSize() > 0 ? chosen.pointSize() : font_.Font.pointSize());
  picked.Font.setBold(chosen.bold());
  SetPreviewFont(picked);
}

// The table goes first: a store that cannot be used ends the page here, and later steps read
// values the table has just written, such as the drag choice. The baselines of the font and the
// own colours move along with what is written, so a second call does not write them again.
bool PlaylistPage::ApplyChanges(QString *error) {
  CXMLPrefs *p = Prefs();
  if (!OptionsPage::ApplyChanges(error)) return false;
  // Own colours, only while they are chosen; a colour is written only when it was changed.
  if (checkedId(rgColor_) == 0) {
    if (cbSelectionColor_->Color() != loadedSelection_)
      S::WriteText(p, *S::Playlist_SelectionColor.row(), ColorText(cbSelectionColor_->Color()));
    if (cbBackgroundColor_->Color() != loadedBackground_)
      S::WriteText(p, *S::Playlist_BackgroundColor.row(), ColorText(cbBackgroundColor_->Color()));
    loadedSelection_ = cbSelectionColor_->Color();
    loadedBackground_ = cbBackgroundColor_->Color();
  }
  // No button is checked when the stored value was outside the group; skipping it keeps that
  // value.
  if (checkedId(rgColor_) >= 0) storeIfDiffers(p, S::Playlist_UseSkinColor, checkedId(rgColor_));
  if (checkedId(rgExternal_) >= 0) storeIfDiffers(p, S::Playlist_External, checkedId(rgExternal_));
  storeIfDiffers(p, S::Playlist_RepeatFileColor, int(cbRepeatColor_->Color()));
  storeIfDiffers(p, S::Playlist_DeletedFileColor, int(cbDeletedColor_->Color()));
  storeIfDiffers(p, S::Playlist_PlayingFileColor, int(cbPlayingColor_->Color()));

  // Leaving the audio mode while the audio skin is the current one brings the video skin back.
  const bool minAudio = check("cbMinAudioList")->isChecked();
  // Read before the list's choice is stored further down, so this is still the skin the audio mode
  // was using; the comparison at the end needs this earlier value too.
  const QString audioSkin = S::Zarar_Skin_SkinA.get(p).trimmed();
  if (!minAudio && !audioSkin.isEmpty() && CurrentSkinName.trimmed().compare(audioSkin, Qt::CaseInsensitive) == 0) {
    const QString video = videoSkin(p);
    if (!video.isEmpty()) {
      // Taken before ReloadSkin, since changing the skin may change the panel.
      const int savedPlaylist = frMain ? frMain->WindowedPlayListPanelWidth() : 0;
      S::FrontEnd_Skin.set(p, video);
      if (Core) Core->ReloadSkin();
      QWidget *window = frMain ? frMain->Widget() : nullptr;
      if (window && !frMain->IsFullScreen()) {
        const Widths now{window->width(), frMain->PlayListPanelWidth()};
        const Widths after =
            WidthsLeavingAudioMode(now.window, now.playlist, S::Zarar_Size_InitWidth.get(p), savedPlaylist);
        if (after.window != now.window) window->resize(after.window, window->height());
        if (after.playlist != now.playlist) frMain->SetPlayListPanelWidth(after.playlist);
      }
    }
  }

  const int drag = S::Playlist_DragToPL.get(p);
  // 3 means ask, 0 to 2 mean do not; a value outside the four items leaves AskOnDropFiles as it
  // is.
  if (drag >= 0 && drag <= 3) storeIfDiffers(p, S::Playlist_AskOnDropFiles, drag == 3);
  if (checkedId(typSearch_) >= 0) storeIfDiffers(p, S::OnOpen_TypSearch, checkedId(typSearch_));
  if (checkedId(addReplacing_) >= 0) storeIfDiffers(p, S::Playlist_AddReplacing, checkedId(addReplacing_));
  // Sets both settings in each case so that at most one search is on, the reverse of the choice
  // made in LoadSettings. No checked button is treated like id 0.
  switch (checkedId(typLoad_)) {
    case 1:
      storeIfDiffers(p, S::OnOpen_SearchForSimilarFiles, 1);
      storeIfDiffers(p, S::OnOpen_SearchForNewFiles, false);
      break;
    case 2:
      storeIfDiffers(p, S::OnOpen_SearchForSimilarFiles, 0);
      storeIfDiffers(p, S::OnOpen_SearchForNewFiles, true);
      break;
    default:
      storeIfDiffers(p, S::OnOpen_SearchForSimilarFiles, 0);
      storeIfDiffers(p, S::OnOpen_SearchForNewFiles, false);
      break;
  }

  // The font, each part only when it changed.
  if (font_.Font.family() != loadedFont_.Font.family()) S::Playlist_Font_Name.set(p, font_.Font.family());
  if (font_.Font.pointSize() != loadedFont_.Font.pointSize()) S::Playlist_Font_Size.set(p, font_.Font.pointSize());
  if (font_.Charset != loadedFont_.Charset) S::Playlist_Font_Charset.set(p, font_.Charset);
  if (font_.Color != loadedFont_.Color) S::Playlist_Font_Color.set(p, font_.Color);
  if (font_.Font.bold() != loadedFont_.Font.bold()) S::Playlist_Font_Bold.set(p, font_.Font.bold());
  loadedFont_ = font_;

  // The audio skin: never the video skin; with no row chosen it stays as it is.
  keepAudioSkinApartFromVideoSkin();
  const int row = cbAudioSkin_->currentIndex();
  // Compared with regard to case, unlike the search in LoadSettings: a stored "Dark.zip" with the
  // file "dark.zip" is rewritten with the file's spelling.
  if (row >= 0 && cbAudioSkin_->itemText(row) != audioSkin) S::Zarar_Skin_SkinA.set(p, cbAudioSkin_->itemText(row));

  // The main window, its playlist grid and the playlist read what they cache.
  if (frMain) {
    // Comes after the settings above are written, so that what is read again here is the new
    // state. A playlist panel that is closed stays closed; only a visible one is hidden and shown
    // again.
    frMain->ApplySettings();
    if (frMain->PlayListPanelVisible()) {
      frMain->ShowPlayList(false, true);
      frMain->ShowPlayList(true, true);
    }
  }
  if (Core && Core->PlayList) Core->PlayList->ReadOptions();
  return true;
}

}  // namespace qx::options
