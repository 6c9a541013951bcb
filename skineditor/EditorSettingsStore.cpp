/*
 * Keeps the editor's settings between runs in the current user's registry store. load() first
 * fills the structure with defaults and then lays the stored values over them, so a caller gets
 * complete settings even when nothing usable is stored. A layout version other than 4 makes load()
 * delete the settings key and take back both file associations; save() writes that number, so the
 * two must change together. storedLastFiles() fetches the recent list alone, after rereading the
 * store.
 */
#include "skineditor/EditorSettingsStore.h"

#include <QLocale>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorAssociations.h"
#include "skineditor/TraceLog.h"

namespace qx::skineditor {

namespace {

using platform::RegistryStore;

const QString kRoot = QStringLiteral("Software\\QXSE");
const QString kMain = QStringLiteral("Software\\QXSE\\Main");
const QString kLast = QStringLiteral("Software\\QXSE\\Main\\LastFiles");
const QString kFormPos = QStringLiteral("Software\\QXSE\\FormPos");

// The index ties a form to its slot in FormRects and FormStates, and the name is the prefix of its
// stored values, as in "FormMainLeft". Renaming an entry orphans the placement saved under the old
// name. FormMain has to stay first, because setDefaults() gives index 0 the starting rectangle.
const char *const kForms[st_Settings::kForms] = {
    "FormMain",     "FormSettings",     "FormSkinInfo",      "FormPropArea",  "FormPropFile",
    "FormPropFont", "FormPropBtn",      "FormPropMainForm",  "FormPropMainPanel",
    "FormPropPanel", "FormPropSeeker",  "FormPropSlider",    "FormPropText",  "FormColor"};

RegistryStore &userRegistry() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }

// Accepts a null log, so load() and save() can trace without testing for one.
void trace(TraceLog *log, const QString &line) {
  if (log) log->trace(line);
}

// Russian is the default only on a Russian system that has the Russian language file, so a
// missing file never leaves the editor without texts.
bool russianDefault() {
  // The file is looked for only when the system language is Russian, as && stops at the first
  // false operand.
  return QLocale::system().language() == QLocale::Russian &&
         !platform::findFileNoCase(platform::programDir() + QStringLiteral("/Langs"),
                                   QStringLiteral("Russian.txt"))
              .isEmpty();
}

}  // namespace

// The index is not checked: it must lie from 0 to st_Settings::kForms - 1.
const char *EditorSettingsStore::formName(int i) { return kForms[i]; }

void EditorSettingsStore::setDefaults(st_Settings &s) {
  // Replacing the whole structure drops whatever s held before; fields not set below keep the
  // initial values of st_Settings.
  s = st_Settings{};
  const bool ru = russianDefault();
  s.Language = ru ? QStringLiteral("Russian") : QStringLiteral("English");
  s.SkinCaption = ru ? QStringLiteral("Редактор шкурок для Velvane версии v4.5.5 и выше")
                     : QStringLiteral("Skin Editor for Velvane version v4.5.5 or greater");
  // load() builds the names of the placement values from FormNames, so these must be filled before
  // it reads them.
  for (int i = 0; i < st_Settings::kForms; ++i) s.FormNames[i] = QString::fromLatin1(kForms[i]);
  // Left, top, right and bottom: the main window starts 800 wide and 750 high.
  s.FormRects[0] = {100, 100, 900, 850};
}

// Writes no defaults back: on a first start they exist only in s until save() is called.
void EditorSettingsStore::load(st_Settings &s, TraceLog *log) {
  trace(log, QStringLiteral("+TFormMain::LoadSettings()"));
  setDefaults(s);
  RegistryStore &r = userRegistry();
  bool loaded = false;
  if (r.keyExists(kRoot)) {
    trace(log, QStringLiteral("Инициализация настроек"));
    // A missing version reads as 0 and so counts as a wrong one.
    if (r.readInteger(kMain, QStringLiteral("SettingsVer")).value_or(0) == 4) {
      loaded = true;
    } else {
      trace(log, QStringLiteral("Очищаем настройки, не та версия..."));
      const RegistryStore::Batch batch(r);
      r.deleteKey(kRoot);
      // The two association flags are deleted with the key, so the associations themselves are
      // taken back too.
      EditorAssociations::Unassoc(QStringLiteral("qxs"));
      EditorAssociations::Unassoc(QStringLiteral("qxz"));
    }
  }
  if (loaded) {
    trace(log, QStringLiteral("Настройки загружены успешно"));
    // A missing string leaves the default already in the field.
    auto str = [&](const char *name, QString &field) {
      field = r.readString(kMain, QString::fromLatin1(name)).value_or(field);
    };
    // Takes a number only from lo to hi; outside that the default stays, and the value is not
    // moved to the nearest limit. A stored ZoomLevel of 12 is beyond 10, so it is ignored. The
    // test comes before the cast, so a huge value cannot wrap into the range.
    auto num = [&](const char *name, auto &field, qint64 lo, qint64 hi) {
      const auto v = r.readInteger(kMain, QString::fromLatin1(name));
      if (v && *v >= lo && *v <= hi) field = std::remove_reference_t<decltype(field)>(*v);
    };
    str("Language", s.Language);
    str("EditorBMP", s.EditorBMP);
    str("QXpath", s.QXpath);
    num("BackgroundFaceColor", s.BackgroundFaceColor, 0, 0xffffffffLL);
    // The upper limit matches the ten slots of LastFiles.
    num("NumLastFiles", s.NumLastFiles, 1, 10);
    str("SkinCaption", s.SkinCaption);
    num("FilmHour", s.FilmHour, 0, 9);
    num("FilmMin", s.FilmMin, 0, 59);
    num("FilmSec", s.FilmSec, 0, 59);
    num("RandBookmark", s.RandBookmark, 0, 1);
    num("SevePosSize", s.SevePosSize, 0, 1);
    num("AssociationQXS", s.AssociationQXS, 0, 1);
    num("AssociationQXZ", s.AssociationQXZ, 0, 1);
    num("ZoomLevel", s.ZoomLevel, 1, 10);
    num("PanelLeftWidth", s.PanelLeftWidth, 0, 100000);
    num("PanelZoomHeight", s.PanelZoomHeight, 0, 100000);
    num("Darkness", s.Darkness, 0, 100);
    // The value names are the slot numbers "0" to "9". A missing one leaves its slot empty without
    // shifting the others.
    for (int i = 0; i < 10; ++i)
      s.LastFiles[i] = r.readString(kLast, QString::number(i)).value_or(QString());
    for (int i = 0; i < st_Settings::kForms; ++i) {
      const QString n = s.FormNames[i];
      auto v = [&](const char *what, int def) {
        return int(r.readInteger(kFormPos, n + QLatin1String(what)).value_or(def));
      };
      // Each side falls back by itself: with only "FormMainLeft" stored, as 40, the main window
      // gets {40, 100, 900, 850}.
      const FormRect d = s.FormRects[i];
      s.FormRects[i] = {v("Left", d.left), v("Top", d.top), v("Right", d.right), v("Bottom", d.bottom)};
      // Here a value out of range is moved to the nearest limit instead of being dropped: 7
      // becomes 2.
      s.FormStates[i] = uint8_t(qBound(0, v("WindowState", 0), 2));
    }
  } else {
    trace(log, QStringLiteral("Создаем настройки в реестре"));
  }
  trace(log, QStringLiteral("-TFormMain::LoadSettings()"));
}

std::array<QString, 10> EditorSettingsStore::storedLastFiles() {
  RegistryStore::reloadAll();
  RegistryStore &r = userRegistry();
  std::array<QString, 10> out;
  // With another layout version the ten entries come back empty; unlike load(), this deletes
  // nothing.
  if (r.readInteger(kMain, QStringLiteral("SettingsVer")).value_or(0) != 4) return out;
  for (int i = 0; i < 10; ++i) out[std::size_t(i)] = r.readString(kLast, QString::number(i)).value_or(QString());
  return out;
}

void EditorSettingsStore::save(const st_Settings &s, TraceLog *log) {
  trace(log, QStringLiteral("+TFormMain::SaveSettings()"));
  RegistryStore &r = userRegistry();
  // Saved as one change of the file.
  const RegistryStore::Batch batch(r);
  r.createKey(kMain);
  r.writeString(kMain, QStringLiteral("Language"), s.Language);
  r.writeString(kMain, QStringLiteral("EditorBMP"), s.EditorBMP);
  r.writeString(kMain, QStringLiteral("QXpath"), s.QXpath);
  // Without this number the next load() would delete everything written here.
  r.writeInteger(kMain, QStringLiteral("SettingsVer"), 4);
  r.writeInteger(kMain, QStringLiteral("BackgroundFaceColor"), s.BackgroundFaceColor);
  r.writeInteger(kMain, QStringLiteral("NumLastFiles"), s.NumLastFiles);
  r.writeString(kMain, QStringLiteral("SkinCaption"), s.SkinCaption);
  r.writeInteger(kMain, QStringLiteral("FilmHour"), s.FilmHour);
  r.writeInteger(kMain, QStringLiteral("FilmMin"), s.FilmMin);
  r.writeInteger(kMain, QStringLiteral("FilmSec"), s.FilmSec);
  r.writeInteger(kMain, QStringLiteral("RandBookmark"), s.RandBookmark);
  r.writeInteger(kMain, QStringLiteral("SevePosSize"), s.SevePosSize);
  r.writeInteger(kMain, QStringLiteral("AssociationQXS"), s.AssociationQXS);
  r.writeInteger(kMain, QStringLiteral("AssociationQXZ"), s.AssociationQXZ);
  r.createKey(kLast);
  r.writeInteger(kMain, QStringLiteral("ZoomLevel"), s.ZoomLevel);
  r.writeInteger(kMain, QStringLiteral("PanelLeftWidth"), s.PanelLeftWidth);
  r.writeInteger(kMain, QStringLiteral("PanelZoomHeight"), s.PanelZoomHeight);
  r.writeInteger(kMain, QStringLiteral("Darkness"), s.Darkness);
  for (int i = 0; i < 10; ++i) r.writeString(kLast, QString::number(i), s.LastFiles[i]);
  r.createKey(kFormPos);
  for (int i = 0; i < st_Settings::kForms; ++i) {
    // Forms with an empty name would all share the values "Left", "Top" and so on, so the fixed
    // name stands in.
    const QString n = s.FormNames[i].isEmpty() ? QString::fromLatin1(kForms[i]) : s.FormNames[i];
    const FormRect &b = s.FormRects[i];
    r.writeInteger(kFormPos, n + QStringLiteral("WindowState"), s.FormStates[i]);
    r.writeInteger(kFormPos, n + QStringLiteral("Left"), b.left);
    r.writeInteger(kFormPos, n + QStringLiteral("Top"), b.top);
    r.writeInteger(kFormPos, n + QStringLiteral("Right"), b.right);
    r.writeInteger(kFormPos, n + QStringLiteral("Bottom"), b.bottom);
  }
  trace(log, QStringLiteral("-TFormMain::SaveSettings()"));
}

}  // namespace qx::skineditor
