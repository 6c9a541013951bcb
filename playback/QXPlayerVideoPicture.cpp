// Picture geometry and colour, in-video texts, the battery indicator, screenshots, screenshot
// packs and thumbnail sheets of the media engine.
#include "core/SessionLog.h"
#include "playback/RendererRecords.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "playback/CompanionFiles.h"
#include "playback/QXPlayerVideo.h"

#include <QFileInfo>

namespace S = qx::settings;

// Sends picture settings to the library and has it write screenshots, screenshot packs and
// thumbnail sheets. Zoom, aspect and shift share one parameter record, so each setter reads it
// whole, changes its own fields and writes it back. Brightness, contrast and saturation live in
// the three globals here: SetVideoBCS stores them and ApplyVideoBCS sends them. The save methods
// turn settings into library codes and add texts from the host before the call.
int VideoBrightness = 0;
int VideoContrast = 100;
int VideoSaturation = 150;

// Setting 0 is BMP and 1 is JPEG; any other value, negative ones included, gives PNG.
int CQXPlayerVideo::PictureFormatCode(int setting) {
  if (setting == 0) return KM_PICTURE_BMP;
  if (setting == 1) return KM_PICTURE_JPEG;
  return KM_PICTURE_PNG;
}

// Translates by table: setting 0 gives code 4 and setting 3 gives 1. Values outside 0 to 5 give 5,
// the same as setting 1.
int CQXPlayerVideo::OSDPositionCode(int setting) {
  static const int map[] = {4, 5, 6, 1, 2, 3};
  return setting >= 0 && setting < 6 ? map[setting] : 5;
}

// Has its own table of four places, so equal settings differ from OSDPositionCode: 1 gives 6 here
// and 5 there. Values out of range give 6.
int CQXPlayerVideo::BatteryPositionCode(int setting) {
  static const int map[] = {4, 6, 1, 3};
  return setting >= 0 && setting < 4 ? map[setting] : 6;
}

// Zoom starts at 1.0 and the rest at zero, so the record is unscaled when nothing is bound. The
// setters below depend on this call to keep the fields they do not change.
TVideoParams CQXPlayerVideo::GetVideoParams() {
  TVideoParams params{};
  params.ZoomX = params.ZoomY = 1.0f;
  if (Bound()) Bound()->Lib_Video_GetParams(&params);
  return params;
}

// Takes percent while the record holds factors: 150 becomes 1.5.
void CQXPlayerVideo::SetZoom(float xPercent, float yPercent) {
  if (!Lib()) return;
  TVideoParams params = GetVideoParams();
  params.ZoomX = xPercent / 100.0f;
  params.ZoomY = yPercent / 100.0f;
  Lib()->Lib_Video_SetParams(&params);
}

void CQXPlayerVideo::SetAspect(int mode, int num, int den) {
  if (!Lib()) return;
  TVideoParams params = GetVideoParams();
  params.AspectMode = mode;
  // With a zero denominator there is no ratio to compute, so the one just read stays and only the
  // mode changes.
  if (den != 0) params.AspectRatio = float(num) / float(den);
  Lib()->Lib_Video_SetParams(&params);
}

void CQXPlayerVideo::SetShift(int x, int y) {
  if (!Lib()) return;
  TVideoParams params = GetVideoParams();
  params.ShiftX = x;
  params.ShiftY = y;
  Lib()->Lib_Video_SetParams(&params);
  if (host_->FacadeHasVideo() && host_->PictureMoveMode())
    host_->ShowOSD(QStringLiteral("X: %1, Y: %2").arg(x).arg(y));
}

TKMRect CQXPlayerVideo::GetDrawRect(const TKMRect &window) {
  TKMRect rect{};
  if (!Bound()) return rect;
  Bound()->Lib_Video_CulcDrawRect(window.Left, window.Top, window.Right, window.Bottom, &rect);
  return rect;
}

bool CQXPlayerVideo::GetVideoFormat(TVideoFormat *format) {
  if (!Bound() || !format) return false;
  return SUCCEEDED(Bound()->Lib_Video_GetFormat(format));
}

void CQXPlayerVideo::SetVideoBCS(int brightness, int contrast, int saturation) {
  VideoBrightness = brightness;
  VideoContrast = contrast;
  VideoSaturation = saturation;
  LogMsgW(QStringLiteral("CQXPlayerVideo.SetVideoBCS(Bri: %1, Con: %2, Sat: %3)")
              .arg(brightness)
              .arg(contrast)
              .arg(saturation));
  // Before the library is bound the values are kept; the binding hands them over.
  if (bindPending_) {
    colorsPending_ = true;
    return;
  }
  ApplyVideoBCS();
}

// Takes its values from the globals, so it can send the latest ones whenever it is called. A
// failure is only logged, and the globals keep the wanted values.
void CQXPlayerVideo::ApplyVideoBCS() {
  if (!Lib()) return;
  if (FAILED(Lib()->Lib_Video_ColorControl(VideoBrightness, VideoContrast, 0, VideoSaturation)))
    LogMsg(" SetVideoBCS - FAIL!");
}

// Uses the host's own display when OSD_WithVideo is off and the video picture when it is on.
// Without a library neither is used.
void CQXPlayerVideo::DisplayMessage(const QString &text) {
  if (!Lib()) return;
  if (!S::OSD_WithVideo.get(Prefs())) {
    host_->ShowOSD(text);
    return;
  }
  DrawMessage(text);
}

void CQXPlayerVideo::DrawMessage(const QString &text) {
  CXMLPrefs *prefs = Prefs();
  if (!Lib()) return;
  // Both strings stay in named locals because the library gets bare pointers from c_str(), which
  // must remain valid through the call.
  const std::u16string wide = WideText(text);
  const std::u16string family = WideText(S::OSD_Info_Font_Family.get(prefs));
  // The duration setting is multiplied by 1000, so 3 is sent as 3000.
  Lib()->Lib_Video_DisplayMessage(OSDPositionCode(S::OSD_Info_Pos.get(prefs)),
                                     wide.c_str(),
                                     S::OSD_Info_Duration.get(prefs) * 1000,
                                     S::OSD_Info_Font_Size.get(prefs),
                                     family.c_str(), host_->OSDTextColor(), host_->OSDOutlineColor());
}

void CQXPlayerVideo::UpdateMessage() {
  if (Lib()) Lib()->Lib_Video_UpdateMessage();
}

void CQXPlayerVideo::ShowBattery(int percent) {
  CXMLPrefs *prefs = Prefs();
  if (!Lib() || !prefs) return;
  // The cast folds the percent into a signed byte: 85 stays 85, but 255 becomes -1 and turns the
  // indicator off.
  const std::int8_t signedPercent = static_cast<std::int8_t>(percent);
  const bool show = S::Core_Battery_Enabled.get(prefs) && signedPercent >= 0;
  // Called with the flag off as well, so that an indicator already shown can be taken away.
  Lib()->Lib_System_ShowBattery(Flag(show), signedPercent,
                                   S::Core_Battery_Trans.get(prefs),
                                   BatteryPositionCode(S::Core_Battery_Pos.get(prefs)));
}

namespace {
// "App.ScreenShotTimestampInfo" with its "\r\n" marks turned into line breaks.
QString InfoTemplate(CXMLPrefs &prefs) {
  QString info = S::App_ScreenShotTimestampInfo.get(prefs);
  // The setting holds a typed backslash, r, backslash and n, not a real line break, hence the
  // doubled backslashes.
  info.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
  return info;
}
}  // namespace

// toClipboard fixes the format at BMP whatever the setting says, and leaves out the message that
// names the path.
bool CQXPlayerVideo::SaveScreenshot(const QString &path, bool toClipboard) {
  CXMLPrefs *prefs = Prefs();
  if (!Lib() || !prefs) return false;
  const int format =
      toClipboard ? KM_PICTURE_BMP : PictureFormatCode(S::App_ScreenShotFormat.get(prefs));
  const QString info = host_->FormatTitle(InfoTemplate(*prefs));
  const bool stamp = S::App_ScreenShotTimestamp.get(prefs);
  const std::u16string widePath = WideText(path), wideInfo = WideText(info);
  const HRESULT r = Lib()->Lib_Video_SaveScreenshot(widePath.c_str(), format, Flag(stamp), wideInfo.c_str());
  if (SUCCEEDED(r) && !toClipboard)
    host_->ShowOSDFor(host_->Translate(QStringLiteral("OSD.ScreenShot")) + QLatin1Char(' ') + path, 3);
  return SUCCEEDED(r);
}

bool CQXPlayerVideo::SaveScreenshotsPack(const QString &mediaFileName) {
  CXMLPrefs *prefs = Prefs();
  if (!Lib() || !prefs) return false;
  TScreenshotDirInputs in = ScreenshotDirInputsFor(*prefs, GetPosition());
  const QString folder = DetermineScreenshotDir(mediaFileName, false, false, in);
  const int format = PictureFormatCode(S::App_ScreenShotFormat.get(prefs));
  // Kept so that SetPosition below can return playback to this point, whether the pack succeeded
  // or not.
  const std::int64_t position = GetPosition();
  const QString info = host_->FormatTitle(InfoTemplate(*prefs));
  const bool stamp = S::App_ScreenShotTimestamp.get(prefs);
  const int count = S::App_ScreenShotPacks_Count.get(prefs);
  // The library names the pack's files after the media inside this folder.
  const QByteArray base = folder.toUtf8();
  // The info text goes over as UTF-16 and the folder above as UTF-8; both locals must last until
  // the call returns.
  const std::u16string wideInfo = WideText(info);
  const HRESULT r =
      Lib()->Lib_Video_SaveScreenshotsPack(base.constData(), format, count, Flag(stamp), wideInfo.c_str());
  if (SUCCEEDED(r)) host_->ShowInFileManager(folder);
  SetPosition(position);
  return SUCCEEDED(r);
}

bool CQXPlayerVideo::SaveThumbnails(const QString &path) {
  CXMLPrefs *prefs = Prefs();
  if (!prefs) return false;
  const bool hasMenu = GetTitlesCount() > 0 || GetChaptersCount(0) >= 1;
  const int subs = qBound(0, GetSubsStreamsCount(), 255);
  QString note;
  const QString menuText = host_->Translate(QStringLiteral("SaveThumbs.HasMenu"));
  const QString subsText = QString::number(subs) + QLatin1Char(' ') +
                           host_->Translate(QStringLiteral("SaveThumbs.HasSubs"));
  // With a menu and 3 subtitle streams the note is the menu text, a comma, then "3" and the
  // subtitle text. With neither it stays empty.
  if (hasMenu && subs > 0)
    note = menuText + QStringLiteral(", ") + subsText;
  else if (hasMenu)
    note = menuText;
  else if (subs > 0)
    note = subsText;
  if (!Lib()) return false;

  // Holds the texts put into params, in a scope that lasts until Lib_Video_SaveThumbnails has
  // returned.
  TRecordTexts texts;
  TThumbnailParams params{};
  params.Path = texts.Add(path);
  // The sheet is written in the format its name says; a name without a picture suffix takes the
  // screenshot format.
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The suffix is already in lower case, so "Sheet.JPG" gives JPEG. An unlisted one such as "webp"
  // falls back to the setting.
  params.FormatCode = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? KM_PICTURE_JPEG
                      : suffix == QLatin1String("png")                                  ? KM_PICTURE_PNG
                      : suffix == QLatin1String("bmp")                                  ? KM_PICTURE_BMP
                                                   : PictureFormatCode(S::App_ScreenShotFormat.get(prefs));
  params.Rows = S::Thumbnails_Rows.get(prefs);
  params.Cols = S::Thumbnails_Cols.get(prefs);
  params.Width = S::Thumbnails_Width.get(prefs);
  params.Quality = S::Thumbnails_Quality.get(prefs);
  params.Version = texts.Add(host_->VersionText());
  params.Build = host_->BuildNumber();
  params.Note = texts.Add(note);
  params.LabelFileName = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.FileName")));
  params.LabelFileSize = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.FileSize")));
  params.LabelDuration = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.Duration")));
  params.LabelVideo = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.Video")));
  params.LabelAudio = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.Audio")));
  params.LabelAddition = texts.Add(host_->Translate(QStringLiteral("SaveThumbs.Addition")));
  const HRESULT r = Lib()->Lib_Video_SaveThumbnails(&params);
  if (FAILED(r)) {
    // Only a sheet that exists is announced.
    LogMsgW(QStringLiteral(" SaveThumbnails failed: 0x%1").arg(quint32(r), 8, 16, QLatin1Char('0')));
    host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("SaveThumbs.Failed")), {path}));
    return false;
  }
  host_->ShowOSDFor(path, 2);
  if (S::Thumbnails_OpenFolder.get(prefs)) host_->ShowInFileManager(path);
  return true;
}
