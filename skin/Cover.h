#pragma once
// Cover pictures: what the video panel shows while no video plays. LoadCover picks, in this
// order, the skin's logo (with "FrontEnd.ShowSkinLogo"), a cover picture beside the media
// ("Cover.jpg", "Folder.jpg", "Cover.bmp", "Cover.png", "qxmain.png", names matched without
// regard to case), a random picture of the "Logo" folder beside the program (names not
// beginning with "_", extensions .jpg, .bmp, .png), or the panel's own logo. Nothing happens
// unless "FrontEnd.HideLogo" (as cached in the skin state) is on.
#include <QImage>
#include <QString>

#include <functional>

class ISkinVideoPanel;

// True when the picture shown is a file named "cover.jpg", "cover.bmp" or "cover.png".
extern bool RealCoverShown;

// `mediaPath` is the media file whose folder is searched, or "empty" when there is none. With
// `readLater`, the files (a share may take seconds to answer) are not read here: when a cover
// is wanted, `readLater` is handed `mediaPath` to read it off the GUI thread (ReadCover) and
// show it (ShowCover).
void LoadCover(ISkinVideoPanel *panel, const QString &mediaPath,
               const std::function<void(const QString &mediaPath)> &readLater = {});

// The picture LoadCover would show for `mediaPath` (`programDir`: the program's folder, whose
// "Logo" folder is searched); any thread.
struct TCoverPicture {
  QString path;  // empty when none was found
  QImage picture;
};
TCoverPicture ReadCover(const QString &mediaPath, const QString &programDir);
// Shows what ReadCover found; GUI thread.
void ShowCover(ISkinVideoPanel *panel, const TCoverPicture &cover);
// Clears the video panel's logo so the next paint shows video.
void RefreshVideoPanel(ISkinVideoPanel *panel);
// The cover beside `mediaPath` (empty when none); exposed for the cover search alone.
QString FindCoverFile(const QString &mediaPath);
