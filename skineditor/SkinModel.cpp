/*
 * Maps a Kind to its table, so that callers look for room, test a slot or clear it through one
 * interface, and finds elements by the ids that link them. Adding is left to the caller: it takes
 * an index from firstFree(), fills that record and sets Used, the one mark that a slot is taken.
 * Slots never shift, so a SlotRef or cursor to another element stays valid when one is freed. A
 * new kind of table needs its case in capacity(), noSpaceKey(), firstFree(), isUsed() and
 * freeSlot() together, and its place in reset() and operator==.
 */
#include "skineditor/SkinModel.h"

#include <algorithm>

namespace qx::skineditor {

namespace {

// Number, group, fixed, link name, description.
const std::array<st_CommandControl, kCommandCount> kCommands = {{
    {0, 1, 1, "App.SuperPlay", "Воспроизведение/Стоп"},
    {1, 1, 0, "Player.FrameStep", "Кадр вперёд"},
    {2, 1, 0, "Player.SpeedPlay", "Изменение скорости"},
    {3, 0, 0, "PlayList.OpenFiles", "Открыть файл"},
    {4, 3, 1, "Window.FullScreen", "Окно/Весь экран"},
    {5, 3, 0, "Window.Original", "Первоначальный размер"},
    {6, 4, 0, "PlayList.Prev", "Предыдущий по списку"},
    {7, 4, 1, "Window.PlayList", "Список"},
    {8, 4, 0, "PlayList.Next", "Следующий по списку"},
    {9, 1, 0, "Player.Seeker", "Таймлайн"},
    {10, 7, 1, "Audio.Mute", "Отключить звук"},
    {11, 7, 0, "Audio.Volume", "Громкость"},
    {12, 7, 0, "Window.AudioProps", "Настройки звука"},
    {13, 5, 0, "Player.ScreenShot", "Сохранить кадр"},
    {14, 6, 0, "Window.SubProps", "Настройки субтитров"},
    {15, 5, 0, "Window.Filters", "Дерево фильтров"},
    {16, 0, 0, "Window.FileInfo", "Информация о файле"},
    {17, 5, 0, "Window.VideoProps", "Настройки видео"},
    {18, 8, 0, "App.Prefs", "Настройки"},
    {19, 4, 0, "PList.Play", "Проиграть выбраный"},
    {20, 4, 0, "PList.AddFiles", "Добавить файл(ы) в список"},
    {21, 4, 0, "PList.Remove", "Удалить из списка"},
    {22, 4, 0, "PList.MoveUp", "Переместить выше"},
    {23, 4, 1, "PList.Shuffle", "Случайный порядок воспроизведения"},
    {24, 4, 1, "PList.ShowMarks", "Закладки в списке"},
    {25, 4, 1, "PList.Repeat", "Повтор списка"},
    {26, 4, 0, "PList.AddDir", "Добавить папку в список"},
    {27, 4, 0, "PList.Clear", "Очистить список"},
    {28, 4, 0, "PList.MoveDown", "Переместить ниже"},
    {29, 4, 0, "PList.Report", "Таблица по списку"},
    {30, 4, 0, "PList.Save", "Сохранить список"},
    {31, 4, 0, "PList.Jump", "Поиск в списке"},
    {32, 4, 0, "PList.Search", "Перейти к файлу"},
    {33, 4, 0, "PList.Sort", "Отсортировать список"},
    {34, 4, 0, "PList.VisShuffle", "Перемешать список"},
    {35, 5, 0, "Video.ScreenshotCB", "Сохранить кадр в буфер обмена"},
    {36, 5, 0, "Video.SaveThumbs", "Сохранить миниатюры"},
    {37, 5, 0, "Video.SaveScreensPack", "Сохранить пакет полноразмерных скриншотов"},
    {38, 6, 0, "Subtitles.Show", "Показать/скрыть субтитры"},
    {39, 8, 0, "Application.Hibernate", "Перевести компьютер в спящий режим"},
    {40, 8, 0, "Application.MonitorOff", "Выключить монитор"},
    {41, 8, 0, "Application.OpenScrFolder", "Открыть папку со снимками с экрана"},
    {42, 8, 0, "App.About", "О программе"},
    {43, 8, 1, "App.StayOnTop", "Поверх всех окон"},
    {44, 8, 0, "App.Minimize", "Минимизировать"},
    {45, 8, 1, "App.Maximize", "Максимизировать"},
    {46, 8, 0, "App.Exit", "Выход"},
    {47, 9, 0, "About.DevLink", "Сайт программы"},
    {48, 9, 0, "About.DesLink", "Сайт разработчика скина"},
    {49, 0, 0, "File.PlayDVD", "Воспроизвести DVD-диск"},
    {50, 0, 0, "File.OpenDVD", "Открыть папку с DVD"},
    {51, 0, 0, "File.OSDInfo", "Информация о файле на экране"},
    {52, 0, 0, "File.OpenFile_Fullscr", "Полноэкранное меню открытия файлов"},
    {53, 1, 1, "Playback.Play", "Воспроизведение"},
    {54, 1, 1, "Playback.Stop", "Стоп (пауза)"},
    {55, 1, 0, "Playback.RealStop", "Стоп (выгрузка файла)"},
    {56, 1, 0, "Playback.SpeedUp", "Увеличить скорость воспроизведения"},
    {57, 1, 0, "Playback.SpeedDown", "Уменьшить скорость воспроизведения"},
    {58, 2, 0, "Seek.SetBookmark", "Сделать закладку на таймлане"},
    {59, 2, 0, "Seek.SetOE", "Отменить вступление / окончание фильма"},
    {60, 5, 0, "Video.RatioSwitch", "Переключить пропорции"},
    {61, 6, 0, "Subtitles.Open_Fullscr", "Полноэкранное меню загрузки субтитров"},
    {62, 6, 0, "Subtitles.Switch", "Переключить субтитры"},
    {63, 7, 0, "Sound.Switch", "Переключить аудио-дорожку"},
    {64, 8, 0, "Application.PowerOff", "Вызов диалога выключения компьютера"},
    {65, 8, 1, "Application.Scheduler", "Планировщик"},
}};

// The package reader skips a CTLDEF whose id is not listed here, together with its children. The
// order has no effect.
const char *const kContainerIds[] = {"WndBorder", "CtlPanel", "Caption", "PListPanel", "WndAbout"};

// Tests Used alone, so a record that was partly filled but never marked still counts as free and
// is offered again.
template <class Table>
int firstFreeIn(const Table &t) {
  for (int i = 0; i < int(t.size()); ++i)
    if (!t[i].Used) return i;
  return -1;
}

// Compares pixels, not pointers. Two missing pictures are equal, a missing one never equals a
// present one, and both sides are brought to RGB32 first so that a different storage format alone
// makes no difference.
bool sameImage(const Bitmap &a, const Bitmap &b) {
  if (!a || !b) return !a && !b;
  return a->convertToFormat(QImage::Format_RGB32) == b->convertToFormat(QImage::Format_RGB32);
}

}  // namespace

const std::array<st_CommandControl, kCommandCount> &commandTable() { return kCommands; }

// Returns the row's Number, not its position. Callers store the result as an index into the table,
// so each row's Number must equal its place: "App.Prefs" gives 18 and stands at index 18. For -1
// the package reader keeps the name in UnknownLink.
int FindCommandIndex(const QString &name) {
  for (const auto &c : kCommands)
    if (name == QLatin1String(c.Name)) return c.Number;
  return -1;
}

// Letter case counts here: "Caption" passes, "caption" does not.
bool isContainerId(const QString &id) {
  for (const char *c : kContainerIds)
    if (id == QLatin1String(c)) return true;
  return false;
}

SkinModel::SkinModel() { reset(); }

// The package reader calls this before a load and again after a failed one, so a failure leaves an
// empty model instead of a half-filled one. Shared pictures go when the last holder lets go of
// them.
void SkinModel::reset() {
  Images = {};
  Areas = {};
  Fonts = {};
  ControlTables = {};
  SkinInfoData = {};
  WndDefMain = {};
  PreviewStream.clear();
  CurImage = CurArea = CurFont = CurPanel = CurGfxBtn = CurText = CurSeeker = CurSlider = -1;
  CurParent = {};
  SkinModified = false;
}

int SkinModel::capacity(Kind kind) {
  switch (kind) {
    case KindImage: return kMaxImages;
    case KindArea: return kMaxAreas;
    case KindFont: return kMaxFonts;
    case KindCtlDef: return kMaxCtlDefs;
    case KindGfxBtn: return kMaxGfxBtns;
    case KindPanel: return kMaxPanels;
    case KindText: return kMaxTexts;
    case KindSeeker: return kMaxSeekers;
    case KindSlider: return kMaxSliders;
    // With 0 no index is in range, so isUsed() and freeSlot() refuse an unknown kind at their
    // first check.
    default: return 0;
  }
}

// The key goes into noSpaceMessage() and into the reader's list of tables that overflowed while
// loading.
const char *SkinModel::noSpaceKey(Kind kind) {
  switch (kind) {
    case KindImage: return "Error.NoSpace.MaxFile";
    case KindArea: return "Error.NoSpace.MaxArea";
    case KindFont: return "Error.NoSpace.MaxFont";
    case KindCtlDef: return "Error.NoSpace.MaxCont";
    case KindGfxBtn: return "Error.NoSpace.MaxBtn";
    case KindPanel: return "Error.NoSpace.MaxPanel";
    case KindText: return "Error.NoSpace.MaxText";
    case KindSeeker: return "Error.NoSpace.MaxSeeker";
    case KindSlider: return "Error.NoSpace.MaxSlider";
    default: return "";
  }
}

// Reserves nothing: until the caller sets Used, a second call returns the same index. Code that
// adds several elements must therefore mark each one before asking for the next.
int SkinModel::firstFree(Kind kind) const {
  switch (kind) {
    case KindImage: return firstFreeIn(Images);
    case KindArea: return firstFreeIn(Areas);
    case KindFont: return firstFreeIn(Fonts);
    case KindCtlDef: return firstFreeIn(ControlTables.CtlDefs);
    case KindGfxBtn: return firstFreeIn(ControlTables.GfxBtns);
    case KindPanel: return firstFreeIn(ControlTables.Panels);
    case KindText: return firstFreeIn(ControlTables.Texts);
    case KindSeeker: return firstFreeIn(ControlTables.Seekers);
    case KindSlider: return firstFreeIn(ControlTables.Sliders);
    default: return -1;
  }
}

bool SkinModel::isUsed(SlotRef s) const {
  // This check must come before the switch, since the arrays are indexed unchecked there. For
  // KindImage with its 10 slots, index 9 passes and 10 is refused.
  if (s.isNull() || s.index >= capacity(s.kind)) return false;
  switch (s.kind) {
    case KindImage: return Images[s.index].Used;
    case KindArea: return Areas[s.index].Used;
    case KindFont: return Fonts[s.index].Used;
    case KindCtlDef: return ControlTables.CtlDefs[s.index].Used;
    case KindGfxBtn: return ControlTables.GfxBtns[s.index].Used;
    case KindPanel: return ControlTables.Panels[s.index].Used;
    case KindText: return ControlTables.Texts[s.index].Used;
    case KindSeeker: return ControlTables.Seekers[s.index].Used;
    case KindSlider: return ControlTables.Sliders[s.index].Used;
    default: return false;
  }
}

// Clears this one record only. Areas that name a freed picture, controls whose Parent is a freed
// container and the cursors stay as they are, so a caller that wants dependents gone must free
// them itself.
void SkinModel::freeSlot(SlotRef s) {
  if (s.isNull() || s.index >= capacity(s.kind)) return;
  switch (s.kind) {
    // The shared_ptr keeps a picture alive while another IMAGE slot still holds it.
    case KindImage: Images[s.index] = {}; break;
    case KindArea: Areas[s.index] = {}; break;
    case KindFont: Fonts[s.index] = {}; break;
    case KindCtlDef: ControlTables.CtlDefs[s.index] = {}; break;
    case KindGfxBtn: ControlTables.GfxBtns[s.index] = {}; break;
    case KindPanel: ControlTables.Panels[s.index] = {}; break;
    case KindText: ControlTables.Texts[s.index] = {}; break;
    case KindSeeker: ControlTables.Seekers[s.index] = {}; break;
    case KindSlider: ControlTables.Sliders[s.index] = {}; break;
    default: return;
  }
  // Reached for any valid slot, even one that was already free; a null or out-of-range reference
  // returns earlier and leaves the flag alone.
  SkinModified = true;
}

// Both ids must match, because different pictures may have areas of the same name. A miss leaves
// the cursors untouched; a hit moves them, so a caller that still needs the old positions has to
// save them first.
bool SkinModel::FindImageArea(const QString &imageId, const QString &areaId) {
  for (int i = 0; i < kMaxAreas; ++i) {
    const auto &a = Areas[i];
    if (!a.Used || a.ImageID.compare(imageId, Qt::CaseInsensitive) != 0 ||
        a.ID.compare(areaId, Qt::CaseInsensitive) != 0)
      continue;
    CurArea = i;
    for (int j = 0; j < kMaxImages; ++j)
      if (Images[j].Used && Images[j].ID.compare(imageId, Qt::CaseInsensitive) == 0) {
        CurImage = j;
        break;
      }
    return true;
  }
  return false;
}

// Containers are searched first, so a panel that shares a container's id is not found by name.
// Panels loaded from a package are named after their slot, such as "Panel0".
SlotRef SkinModel::FindParent(const QString &id) const {
  for (int i = 0; i < kMaxCtlDefs; ++i)
    if (ControlTables.CtlDefs[i].Used && ControlTables.CtlDefs[i].ID == id) return {KindCtlDef, i};
  for (int i = 0; i < kMaxPanels; ++i)
    if (ControlTables.Panels[i].Used && ControlTables.Panels[i].ID == id) return {KindPanel, i};
  return {};
}

QStringList SkinModel::missingMainContainers() const {
  QStringList missing;
  // "WndAbout" is a known container id too, but a skin without it is not reported.
  for (const char *id : {"WndBorder", "Caption", "CtlPanel", "PListPanel"}) {
    const QLatin1String name(id);
    const bool found = std::any_of(ControlTables.CtlDefs.begin(), ControlTables.CtlDefs.end(), [&](const st_CTLDEF &c) {
      return c.Used && c.ID.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!found) missing << name;
  }
  return missing;
}

// Unlike FindImageArea(), this respects letter case and moves no cursor.
int SkinModel::findImage(const QString &id) const {
  for (int i = 0; i < kMaxImages; ++i)
    if (Images[i].Used && Images[i].ID == id) return i;
  return -1;
}

// Compares slot by slot, so the same elements in different slots make two models unequal. The
// cursors and SkinModified are left out, as they describe the editing session and not the skin.
bool SkinModel::operator==(const SkinModel &o) const {
  for (int i = 0; i < kMaxImages; ++i) {
    const auto &a = Images[i], &b = o.Images[i];
    // Pictures are compared by hand because the record's own operator== would compare the shared
    // pointers, and two loads of one file would then differ. The pixel test stands last, so images
    // are converted only when all the other fields agree.
    if (a.Kind != b.Kind || a.Used != b.Used || a.ID != b.ID || a.FileName != b.FileName ||
        !sameImage(a.bitmap, b.bitmap))
      return false;
  }
  return Areas == o.Areas && Fonts == o.Fonts && ControlTables == o.ControlTables &&
         SkinInfoData == o.SkinInfoData && WndDefMain == o.WndDefMain &&
         PreviewStream == o.PreviewStream;
}

}  // namespace qx::skineditor
