/*
 * Turns a skin name into controls on the main window and into the colours and pictures of the
 * shared window state. LoadSkin chooses between a package, a skin folder, a legacy bitmap and the
 * built-in skin. ApplySkin loads the package into the builder, falls back to the built-in archive,
 * builds the containers onto the host's places and has ReadSkinAreas fetch the optional pictures.
 * LoadSkin then reads the button picture's colours and dresses the border, which needs those
 * colours. Unloading frees the built controls before the builder is cleared.
 */
#include "skin/SkinLoader.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "platform/Files.h"
#include "skin/BrandBorder.h"
#include "skin/BuiltinBars.h"
#include "skin/BuiltinLayout.h"
#include "skin/QXCaption.h"
#include "skin/SkinAnchor.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace S = qx::settings;

// Q_INIT_RESOURCE declares an external function, so it must be used in a function outside any
// namespace; that is why this one is static and not in the unnamed namespace below.
static void initSkinResources() { Q_INIT_RESOURCE(skin); }

const QString BuiltinSkinName = QStringLiteral("<DX-47>");

void EnsureSkinResources() {
  static const bool done = (initSkinResources(), true);
  Q_UNUSED(done);
}

QByteArray BuiltinSkinArchive() {
  EnsureSkinResources();
  QFile f(QStringLiteral(":/skin/DEFNEWSKIN"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage BuiltinButtonPicture() {
  EnsureSkinResources();
  return QImage(QStringLiteral(":/skin/DefaultSkin")).convertToFormat(QImage::Format_RGB32);
}

namespace {

// The containers a package must define to be accepted. A package lacking one is refused as a whole
// and the built-in skin is used.
const char *const kContainers[] = {"WndBorder", "Caption", "CtlPanel", "PListPanel"};

// Red sits in the low byte: 0x336699 gives red 0x99 (153), green 0x66 (102) and blue 0x33 (51).
QColor tcolor(int v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }

// `text` with each "%s" replaced by the next of `args`.
QString fill(QString text, const QStringList &args) {
  qsizetype at = 0;
  for (const QString &a : args) {
    at = text.indexOf(QLatin1String("%s"), at);
    if (at < 0) break;
    text.replace(at, 2, a);
    // Continues after the inserted text, so a "%s" inside a path is not taken for the next
    // placeholder.
    at += a.size();
  }
  return text;
}

// What the user is told of the skin at `path` that could not be used: the reason when it is
// one the user can act on (and the language file has its text), else that the file could not
// be opened.
QString refusalText(const QString &path, const ESkinError *e) {
  ISkinServices &s = SkinServices();
  QString told;
  if (e && e->Kind() == ESkinError::Fault::NoContainer)
    told = s.Translate(QStringLiteral("Error.SkinNoContainer"));
  else if (e && e->Kind() == ESkinError::Fault::TooLarge)
    told = s.Translate(QStringLiteral("Error.SkinTooLarge"));
  if (told.isEmpty()) return s.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") + path;
  // The language text may use up to three placeholders, in this order: path, subject, limit. The
  // shift turns bytes into whole mebibytes: 67108864 becomes 64.
  return fill(told, {path, e->Subject(), QString::number(e->Limit() >> 20)});
}

// The entry of `dir` named `name` without regard to case; empty when none.
QString findNoCase(const QString &dir, const QString &name) {
  // An empty name would match the folder itself, and a name with "/" is not an entry of it.
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  const QString exact = dir + QLatin1Char('/') + name;
  if (QFileInfo::exists(exact)) return exact;
  return qx::platform::findFileNoCase(dir, name);
}

}  // namespace

TSkinLoader::TSkinLoader(ISkinHost *host) : FHost(host) { EnsureSkinResources(); }

TSkinLoader::~TSkinLoader() {
  // Only the skin's own controls are freed: the window may be going away already.
  FreeContainer(FPListPanel);
  FreeContainer(FCtlPanel);
  FreeContainer(FCaption);
  FreeContainer(FBorder);
}

QString TSkinLoader::SkinsDir() const {
  const QString dir = SkinServices().ProgramDir();
  const QString found = qx::platform::findFileNoCase(dir, QStringLiteral("Skins"));
  return found.isEmpty() ? dir + QStringLiteral("/Skins") : found;
}

// Tries the forms of `name` in order: an existing full path, a package file in the skins folder, a
// skin folder, a legacy ".bmp". The built-in skin is the last resort. `applied` records that
// ApplySkin ran, which rules out the legacy bitmap.
void TSkinLoader::LoadSkin(const QString &name) {
  LogMsg("+LoadSkin");
  TSkinWindowState &st = SkinWindowState();
  // ApplySkin unloads too, but a legacy bitmap never gets there: for it this call removes the old
  // skin's controls and shows the standard rows again.
  UnloadSkin();
  st.PackageSkinInUse = false;
  bool applied = false;
  const QString skins = SkinsDir();
  const QString ext = QFileInfo(name).suffix().toLower();
  QFileInfo absolute(name);
  if (absolute.isAbsolute() && absolute.exists()) {
    // A full path (the editor's test run passes one): use it as it stands.
    ApplySkin(name);
    applied = true;
  } else if (ext == QLatin1String("qxs") || ext == QLatin1String("zip") || ext == QLatin1String("qxz")) {
    // A package that is not found is still passed on with its expected path, so that ApplySkin
    // tells the user about it and falls back to the built-in skin.
    const QString found = findNoCase(skins, name);
    ApplySkin(found.isEmpty() ? skins + QLatin1Char('/') + name : found);
    applied = true;
  } else if (!name.isEmpty() && name != QLatin1String("-")) {
    const QString found = findNoCase(skins, name);
    if (!found.isEmpty() && QFileInfo(found).isDir()) {
      ApplySkin(found);
      applied = true;
    }
  }
  // The legacy colour skin, else the built-in picture (and, without a package, the built-in skin).
  const QString legacy = applied ? QString() : findNoCase(skins, name + QStringLiteral(".bmp"));
  QImage picture;
  if (!legacy.isEmpty()) picture = QImage(legacy);
  // Also null when a package was applied, since no bitmap is looked for then: the button picture
  // is the built-in one in both cases.
  if (picture.isNull()) {
    st.ButtonPicture = BuiltinButtonPicture();
    if (!applied) {
      ApplySkin(QStringLiteral("-"));
      applied = true;
    }
  } else {
    st.ButtonPicture = picture.convertToFormat(QImage::Format_RGB32);
    // No skin areas are read for a legacy skin, so the splitter takes its colour from the picture,
    // at the same pixel as the control panel.
    st.SplitterColor = ButtonPicturePixel(761, 114, st.SplitterColor);
  }
  st.PackageSkinInUse = applied;
  // Must run before ApplyBorder, which tints the border with the colours read here.
  ReadButtonPictureColors();
  ApplyBorder();
  SetMainWindowFrame(FHost->Window(), FHost->BrandBorder(), SkinServices().Get(S::FrontEnd_BrandBorder),
                     !FHost->IsFullScreen());
  FHost->RepaintAll();
  LogMsg("-LoadSkin");
}

void TSkinLoader::ReadButtonPictureColors() {
  TSkinWindowState &st = SkinWindowState();
  // A legacy picture smaller than the colour pixels leaves the colours as they were.
  st.ControlPanelColor = ButtonPicturePixel(761, 114, st.ControlPanelColor);
  st.VideoPanelColor = ButtonPicturePixel(761, 107, st.VideoPanelColor);
  st.GridColor = ButtonPicturePixel(773, 109, st.GridColor);
  st.GridTextColor = ButtonPicturePixel(771, 104, st.GridTextColor);
  st.GridPlayingColor = ButtonPicturePixel(762, 104, st.GridPlayingColor);
  st.BorderTintActive = ButtonPicturePixel(761, 103, st.BorderTintActive);
  st.BorderTintInactive = ButtonPicturePixel(770, 103, st.BorderTintInactive);
  FHost->SkinColorsChanged();
}

void TSkinLoader::ApplyBorder() {
  TBrandBorder *border = FHost->BrandBorder();
  if (!border) return;
  const TSkinWindowState &st = SkinWindowState();
  // The skin's border container is never shown; it only serves as the source of the picture handed
  // to the window's own border. Without such a picture the border is tinted.
  auto *panel = FBorder ? dynamic_cast<TOptiPanelWrapper *>(FBorder.get()) : nullptr;
  const QImage skinPicture = panel && panel->Panel ? AreaImage(panel->Panel->Background) : QImage();
  if (!skinPicture.isNull()) {
    border->SetSkinPicture(skinPicture, 4, 3, 4, 5);
  } else {
    border->ResetPicture();
    border->Tint(st.BorderTintActive.isValid() ? st.BorderTintActive : QColor(51, 102, 153),
                 st.BorderTintInactive.isValid() ? st.BorderTintInactive : QColor(128, 128, 128));
  }
  if (TQXCaption *caption = FHost->CaptionBar()) {
    // Fetched after the border got its picture or tint, as the caption shows the border's bitmaps.
    border->GetCaptionBitmaps(caption->ActiveBitmap, caption->InactiveBitmap);
    caption->DrawnByBorder = true;
    caption->update();
  }
}

// Tries the archive in memory, then a copy written to the skins folder. Returns false only when
// both fail, and the caller must then drop the builder.
bool TSkinLoader::LoadBuiltin() {
  const QByteArray bytes = BuiltinSkinArchive();
  try {
    QBuffer buf;
    // The data must be set before the buffer is opened; QBuffer ignores setData while it is open.
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    FBuilder->LoadFromStream(&buf);
    return true;
  } catch (const ESkinError &e) {
    LogMsgW(QStringLiteral("!Built-in skin unreadable from memory: ") + e.Message());
  }
  // Read it back from a file written out beside the program.
  const QString path = SkinsDir() + QStringLiteral("/defnewskin.qxs");
  try {
    QDir().mkpath(SkinsDir());
    if (!qx::platform::writeFileAtomically(path, bytes))
      throw ESkinError(QStringLiteral("cannot write ") + path);
    // Drops whatever the failed first attempt left in the builder.
    FBuilder->Clear();
    FBuilder->Load(path);
    return true;
  } catch (const ESkinError &e) {
    LogMsgW(QStringLiteral("!Built-in skin unreadable: ") + e.Message());
  }
  return false;
}

void TSkinLoader::ApplySkin(const QString &path) {
  TSkinWindowState &st = SkinWindowState();
  st.SkinFontSize.clear();
  st.SkinFontName.clear();
  st.SkinTopDelta.clear();
  st.SkinFontBold.clear();
  // Ends by showing the standard rows, so they can be hidden only after it.
  UnloadSkin();
  for (QWidget *w : {FHost->StandardRow(), FHost->AdvancedRow(),
                     static_cast<QWidget *>(FHost->TimeBar())})
    if (w) w->hide();

  QString source = path;
  if (source != QLatin1String("-") && !QFileInfo::exists(source)) {
    LogMsgW(QStringLiteral("!Skin not found: ") + source + QStringLiteral(", using the built-in skin"));
    FHost->SkinNotLoaded(refusalText(source, nullptr));
    source = QStringLiteral("-");
  }
  if (!FBuilder) FBuilder = std::make_unique<TOptiBuilder>();

  bool loaded = false;
  if (source != QLatin1String("-")) {
    try {
      FBuilder->Load(source);
      TXMLNode *root = FBuilder->Resource().Root();
      // Checked inside the try block, so a missing container takes the same way out as an
      // unreadable package: log, clear, tell the user, use the built-in skin.
      for (const char *id : kContainers)
        if (!root || !root->FindChild(u"CTLDEF", QString::fromLatin1(id)))
          throw ESkinError(QStringLiteral("no container ") + QString::fromLatin1(id), ESkinError::Fault::NoContainer,
                           QString::fromLatin1(id));
      loaded = true;
    } catch (const ESkinError &e) {
      LogMsgW(QStringLiteral("!Skin ") + source + QStringLiteral(" cannot be loaded (") + e.Message() +
              QStringLiteral("), using the built-in skin"));
      FBuilder->Clear();
      FHost->SkinNotLoaded(refusalText(source, &e));
    }
  }
  if (!loaded && !LoadBuiltin()) {
    // Nothing has been built yet, so the builder can go first. UnloadSkin then has no containers
    // to free, but it shows the standard rows again, which leaves the window usable without a
    // skin.
    FBuilder.reset();
    UnloadSkin();
    return;
  }
  st.CurrentSkinName = source == QLatin1String("-") ? BuiltinSkinName : QFileInfo(source).fileName();

  // Gives every place its default height first, so that one whose container is not built below
  // does not keep the height of an earlier skin.
  ResetPlaces();
  try {
    FBorder = FBuilder->BuildCtlDef(QStringLiteral("WndBorder"), nullptr);
    if (FBorder && FBorder->Control) FBorder->Control->hide();
    struct Place {
      const char *id;
      QWidget *parent;
      std::unique_ptr<TOptiWrapper> *slot;
    };
    const Place places[] = {{"Caption", FHost->CaptionBar(), &FCaption},
                            {"CtlPanel", FHost->ControlPanel(), &FCtlPanel},
                            {"PListPanel", FHost->PlayListBottom(), &FPListPanel}};
    for (const Place &p : places) {
      if (!p.parent) continue;
      *p.slot = FBuilder->BuildCtlDef(QString::fromLatin1(p.id), p.parent);
      QWidget *c = (*p.slot)->Control;
      if (!c) continue;
      // The place takes the height of the skin's control before AnchorFill stretches the control
      // over it; the other way round, the control's own height would be lost.
      p.parent->setFixedHeight(c->height());
      AnchorFill(c);
      c->raise();
      c->show();
    }
  } catch (const ESkinError &e) {
    // Containers built before the failure stay in place and the rest are left out; the skin's
    // areas are still read.
    LogMsgW(QStringLiteral("!") + e.Message());
  }
  ReadSkinAreas();
}

// Finds the first text showing the position, directly in the control panel or one panel deep. A
// panel at 10, 20 with such a text at 5, 3 of size 60 by 12 gives a rectangle at 15, 23 of that
// size. Empty when there is none.
QRect TSkinLoader::PosTextRectOf(const TXMLNode &ctl) {
  QPoint offset;
  QRect rect;
  for (const auto &child : ctl.Children()) {
    const QString type = child->GetAttr(u"type");
    if (type == QLatin1String("Text")) {
      if (FindPosTextRect(*child, offset, rect)) return rect;
    } else if (type == QLatin1String("Panel")) {
      offset = ParseSkinPoint(child->GetAttr(u"pos"));
      for (const auto &inner : child->Children())
        if (FindPosTextRect(*inner, offset, rect)) return rect;
      // A text after this panel is placed from the control panel's corner again.
      offset = QPoint();
    }
  }
  return {};
}

// Changes `offset` and `rect` only on a match, so the caller can try sibling after sibling with
// the same offset.
bool TSkinLoader::FindPosTextRect(const TXMLNode &node, QPoint &offset, QRect &rect) {
  if (node.GetAttr(u"type") != QLatin1String("Text")) return false;
  if (!node.GetAttr(u"text").contains(QLatin1String("POS"), Qt::CaseInsensitive)) return false;
  offset += ParseSkinPoint(node.GetAttr(u"pos"));
  const QPoint size = ParseSkinPoint(node.GetAttr(u"size"));
  rect = QRect(offset, QSize(size.x(), size.y()));
  return true;
}

void TSkinLoader::ReadSkinAreas() {
  TSkinWindowState &st = SkinWindowState();
  ISkinServices &s = SkinServices();
  LogMsg("===================================");
  if (TXMLNode *root = FBuilder->Resource().Root())
    if (TXMLNode *ctl = root->FindChild(u"CTLDEF", u"CtlPanel")) {
      for (const auto &child : ctl->Children()) {
        const QString type = child->GetAttr(u"type").toUpper();
        const QString link = child->GetAttr(u"link");
        const QPoint pos = ParseSkinPoint(child->GetAttr(u"pos"));
        if (type == QLatin1String("SLIDER") && link == QLatin1String("Audio.Volume"))
          st.VolumeSliderGeometry.X = pos.x(), st.VolumeSliderGeometry.Y = pos.y();
        if (type == QLatin1String("SEEKER") && link == QLatin1String("Player.Seeker"))
          st.SeekBarGeometry.X = pos.x(), st.SeekBarGeometry.Y = pos.y();
      }
      st.PosTextRect = PosTextRectOf(*ctl);
    }

  // These pictures are optional: a failed lookup becomes a null image, whose height is 0. The
  // height tests below therefore cover a missing picture as well as one too small.
  auto bitmap = [&](const char *ref) -> QImage {
    try {
      return FBuilder->GetBitmap(QString::fromLatin1(ref));
    } catch (const ESkinError &) {
      return QImage();
    }
  };
  if (ISkinVideoPanel *video = FHost->VideoPanel()) {
    video->SetSkinLogo(QImage());
    if (st.ShowSkinLogo) {
      video->SetSkinLogo(bitmap("Logo.Splash"));
      video->ShowLogo();
    }
  }
  FHost->SetMenuPictures(bitmap("Menu.BG"), bitmap("Menu.Pics"));
  st.MenuColorArea = bitmap("Color.Menu");
  st.MenuCheckedPicture = bitmap("Menu.Checked");

  const QImage pl = bitmap("Color.PL");
  st.PlayListArea = pl;
  st.BookmarkPicture = bitmap("Menu.Bookmark");
  // Row 10 is the lowest one read here, so the picture needs at least 11 rows.
  if (pl.height() > 10) {
    st.SplitterColor = pl.pixelColor(0, 9);
    st.TimeLabelColor = pl.pixelColor(0, 10);
    st.PlayListColor = pl.pixelColor(0, 0);
  } else {
    st.SplitterColor = QColor(192, 192, 192);
    st.TimeLabelColor = QColor(255, 255, 255);
  }
  // Row 5 of the skin's playlist colours when the playlist takes the skin's colours.
  st.GridMissingColor = s.Get(S::Playlist_UseSkinColor) != 0 && pl.height() > 5
                            ? pl.pixelColor(0, 5)
                            : tcolor(s.Get(S::Playlist_DeletedFileColor));
  const QImage cap = bitmap("Color.QXCaption");
  if (cap.height() > 1) {
    st.CaptionTextActive = cap.pixelColor(0, 0);
    st.CaptionTextInactive = cap.pixelColor(0, 1);
  } else {
    st.CaptionTextActive = QColor(255, 255, 255);
    st.CaptionTextInactive = QColor(192, 192, 192);
  }
  const QImage osd = s.Get(S::OSD_UseSkinColor) ? bitmap("Color.OSD") : QImage();
  // Rows 0 to 3 hold text, background, shadow and outline; the settings in the other branch are
  // listed in the same order.
  st.OSDColorsFromSkin = osd.height() > 3;
  if (st.OSDColorsFromSkin) {
    for (int i = 0; i < 4; ++i) st.OSDColors[std::size_t(i)] = osd.pixelColor(0, i);
  } else {
    const S::Setting<int> colors[] = {S::OSD_Info_Font_Color, S::OSD_BG_Color, S::OSD_Shadow_Color,
                                      S::OSD_Outline_Color};
    for (int i = 0; i < 4; ++i) st.OSDColors[std::size_t(i)] = tcolor(s.Get(colors[i]));
  }
  FHost->SkinColorsChanged();
}

// Deletes the control while its wrapper still exists, then empties the slot. An empty slot is left
// as it is, so calling it twice does no harm.
void TSkinLoader::FreeContainer(std::unique_ptr<TOptiWrapper> &w) {
  if (w && w->Control) delete w->Control.data();
  w.reset();
}

void TSkinLoader::ResetPlaces() {
  if (QWidget *c = FHost->ControlPanel()) c->setFixedHeight(99);
  if (QWidget *c = FHost->CaptionBar()) c->setFixedHeight(21);
  if (QWidget *c = FHost->PlayListBottom()) c->setFixedHeight(48);
  // Sets the width to the value already remembered, which makes the window apply it again.
  FHost->SetPlayListWidth(FHost->PlayListWidth());
}

void TSkinLoader::UnloadSkin() {
  // Containers exist only along with a builder. They are freed before the builder is cleared.
  if (FBuilder) {
    FreeContainer(FPListPanel);
    FreeContainer(FCtlPanel);
    FreeContainer(FCaption);
    FreeContainer(FBorder);
    FBuilder->Clear();
    FBuilder.reset();
  }
  FHost->SetMenuPictures(QImage(), QImage());
  SkinWindowState().MenuColorArea = QImage();
  SkinWindowState().MenuCheckedPicture = QImage();
  if (SkinWindowState().ShowSkinLogo)
    if (ISkinVideoPanel *video = FHost->VideoPanel()) {
      // With no skin logo set, ShowLogo brings back the built-in picture.
      video->SetSkinLogo(QImage());
      video->ShowLogo();
    }
  ResetPlaces();
  for (QWidget *w : {FHost->StandardRow(), FHost->AdvancedRow(),
                     static_cast<QWidget *>(FHost->TimeBar())})
    if (w) w->show();
}
