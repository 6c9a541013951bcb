#pragma once
// Skin loading: makes a skin current in the main window (through ISkinHost).
//
// A skin name is one of: "-" (the built-in package skin "DEFNEWSKIN"), a package below the
// "Skins" folder beside the program (an archive ".qxs", ".qxz" or ".zip", or a folder), or a
// legacy colour skin ("Skins/<name>.bmp" becomes the built-in button picture). Any other
// name ends as the built-in skin. A package that cannot be loaded (missing, damaged, without
// one of the four containers, a file over the size limit) is replaced by the built-in skin,
// with a session-log line, and the window is told what to say (ISkinHost::SkinNotLoaded).
//
// Usage:   TSkinLoader loader(host);
//          loader.LoadSkin(S::FrontEnd_Skin.get(prefs));
#include "skin/OptiBuilder.h"

#include <QString>

#include <memory>

class ISkinHost;

// The name of the built-in skin as CurrentSkinName shows it.
extern const QString BuiltinSkinName;  // "<DX-47>"

// Makes sure the built-in skin resources are registered (they live in a static library).
void EnsureSkinResources();
// The built-in skin archive "DEFNEWSKIN".
QByteArray BuiltinSkinArchive();
// The built-in button picture "DefaultSkin", 32 bpp.
QImage BuiltinButtonPicture();

class TSkinLoader {
 public:
  explicit TSkinLoader(ISkinHost *host);
  ~TSkinLoader();

  // Makes the skin `name` current (see above).
  void LoadSkin(const QString &name);
  // Builds the package skin at `path` ("-": the built-in one) into the window.
  void ApplySkin(const QString &path);
  // Frees the package skin and restores the built-in layout.
  void UnloadSkin();

  // True for a "Text" element whose "text" holds "POS" (any case): adds its "pos" to
  // `offset` and takes its "size" into `rect`.
  static bool FindPosTextRect(const TXMLNode &node, QPoint &offset, QRect &rect);
  // The position-text rectangle of a "CtlPanel" element (empty when it has none).
  static QRect PosTextRectOf(const TXMLNode &ctlPanel);

  TOptiBuilder *SkinBuilder() const { return FBuilder.get(); }
  TOptiWrapper *BorderContainer() const { return FBorder.get(); }
  TOptiWrapper *CaptionContainer() const { return FCaption.get(); }
  TOptiWrapper *CtlPanelContainer() const { return FCtlPanel.get(); }
  TOptiWrapper *PListPanelContainer() const { return FPListPanel.get(); }
  // The folder of package and legacy skins ("Skins" beside the program).
  QString SkinsDir() const;

 private:
  bool LoadBuiltin();
  void ReadButtonPictureColors();
  void ReadSkinAreas();
  void ApplyBorder();
  void FreeContainer(std::unique_ptr<TOptiWrapper> &w);
  void ResetPlaces();

  ISkinHost *FHost;
  std::unique_ptr<TOptiBuilder> FBuilder;
  std::unique_ptr<TOptiWrapper> FBorder, FCaption, FCtlPanel, FPListPanel;
};
