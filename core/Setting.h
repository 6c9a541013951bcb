#pragma once
// Typed access to the settings store through the settings schema (core/SettingsSchema.h, made
// by scripts/settings-gen/gen_settings.py). The schema holds one Row per settings key (key,
// type, default, range, choices, refresh groups) and one Setting<T> constant per row; code
// reads and writes settings only through these, so every key it can name is in the defaults
// or declared absent on purpose.
//
// Reading follows the store's rules (CXMLPrefs): a missing key, an unusable store or no store
// at all (nullptr) reads as false, 0, 0.0 or "". orDefault() reads the schema's default instead
// where the key is missing or blank (or there is no store). Writing through a null store does
// nothing; a write to a missing key creates it (CXMLPrefs logs that).
//
//   namespace S = qx::settings;
//   const bool sticky = S::FrontEnd_Sticky.get(prefs);        // CXMLPrefs * or CXMLPrefs &
//   S::Sound_Volume.set(prefs, 70);                            // set(prefs, v, true): save now
//   for (const auto &m : S::ExtHotKey_User) m.setting.get(prefs);
//
// Rows and constants are immutable; the functions are as thread-safe as CXMLPrefs.
#include <QString>
#include <QStringView>

#include <pugixml.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

class CXMLPrefs;

namespace qx::settings {

enum class Type : std::uint8_t { Bool, Int, Int64, Real, Text };

// The parts of the player that hold a key's value and must re-read it after a change (the
// options pages tell them after a store).
enum class Refresh : std::uint32_t {
  None = 0,
  Window = 1u << 0,     // the main window's settings (TfrMain::ApplySettings)
  Display = 1u << 1,    // the on-screen display's font, colours and timing
  Skin = 1u << 2,       // the skin is loaded again
  Playlist = 1u << 3,   // the playlist and its view
  Picture = 1u << 4,    // picture and sound processing of the open media
  Renderer = 1u << 5,   // the renderer's set-up (from the next file on)
  Subtitles = 1u << 6,  // subtitle style and loading
  Language = 1u << 7,   // the language table
  Keys = 1u << 8,       // key chords, remote buttons and global hot keys
  Modules = 1u << 9,    // remote control, global keys, AviSynth
  Restart = 1u << 10,   // takes effect at the next start
};
constexpr Refresh operator|(Refresh a, Refresh b) {
  return Refresh(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool operator&(Refresh a, Refresh b) { return (std::uint32_t(a) & std::uint32_t(b)) != 0; }

inline constexpr std::int64_t kNoUpperBound = std::numeric_limits<std::int64_t>::max();

// One settings key of the schema.
struct Row {
  const char *key;      // as the defaults spell it (UTF-8)
  Type type;
  const char *def;      // the default as text, as the defaults document holds it
  bool absent;          // not in the defaults on purpose: created by its first write
  bool hasRange;        // lo..hi are the values a control may offer
  std::int64_t lo, hi;  // hi is kNoUpperBound when only a minimum is known
  const char *choices;  // "VALUE=Name|VALUE=Name" or ""
  Refresh refresh;
};

// --- Access by row (the generic binder of the options pages, the cache, tests) -------------
QString KeyOf(const Row &row);
// The element path of the key ("Codecs.Splitters.MPEG" for "Codecs.Splitters.MPEG.SelectedIndex").
QString ElementOf(const Row &row);
// The row of `key` (letter case ignored); nullptr when the schema has no such key.
const Row *FindRow(QStringView key);
std::span<const Row> AllRows();
bool Exists(const CXMLPrefs *prefs, const Row &row);
QString ReadText(const CXMLPrefs *prefs, const Row &row);
bool ReadBool(const CXMLPrefs *prefs, const Row &row);
int ReadInt(const CXMLPrefs *prefs, const Row &row);
qint64 ReadInt64(const CXMLPrefs *prefs, const Row &row);
double ReadReal(const CXMLPrefs *prefs, const Row &row);
void WriteText(CXMLPrefs *prefs, const Row &row, const QString &text, bool saveNow = false);
void WriteBool(CXMLPrefs *prefs, const Row &row, bool value, bool saveNow = false);
void WriteInt64(CXMLPrefs *prefs, const Row &row, qint64 value, bool saveNow = false);
void WriteReal(CXMLPrefs *prefs, const Row &row, double value, bool saveNow = false);
// The default read by the store's rules.
bool DefaultBool(const Row &row);
qint64 DefaultInt64(const Row &row);
double DefaultReal(const Row &row);
QString DefaultText(const Row &row);

namespace detail {
template <class T> struct Access;
template <> struct Access<bool> {
  static bool read(const CXMLPrefs *p, const Row &r) { return ReadBool(p, r); }
  static void write(CXMLPrefs *p, const Row &r, bool v, bool now) { WriteBool(p, r, v, now); }
  static bool def(const Row &r) { return DefaultBool(r); }
};
template <> struct Access<int> {
  static int read(const CXMLPrefs *p, const Row &r) { return ReadInt(p, r); }
  static void write(CXMLPrefs *p, const Row &r, int v, bool now) { WriteInt64(p, r, v, now); }
  static int def(const Row &r) { return int(DefaultInt64(r)); }
};
template <> struct Access<qint64> {
  static qint64 read(const CXMLPrefs *p, const Row &r) { return ReadInt64(p, r); }
  static void write(CXMLPrefs *p, const Row &r, qint64 v, bool now) { WriteInt64(p, r, v, now); }
  static qint64 def(const Row &r) { return DefaultInt64(r); }
};
template <> struct Access<double> {
  static double read(const CXMLPrefs *p, const Row &r) { return ReadReal(p, r); }
  static void write(CXMLPrefs *p, const Row &r, double v, bool now) { WriteReal(p, r, v, now); }
  static double def(const Row &r) { return DefaultReal(r); }
};
template <> struct Access<QString> {
  static QString read(const CXMLPrefs *p, const Row &r) { return ReadText(p, r); }
  static void write(CXMLPrefs *p, const Row &r, const QString &v, bool now) { WriteText(p, r, v, now); }
  static QString def(const Row &r) { return DefaultText(r); }
};
}  // namespace detail

// One settings key with its type. A default-constructed Setting is bound to no row: it reads
// the zero value and writes nothing.
template <class T>
class Setting {
 public:
  constexpr Setting() = default;
  constexpr explicit Setting(const Row *row) : row_(row) {}

  constexpr bool bound() const { return row_ != nullptr; }
  constexpr const Row *row() const { return row_; }
  QString key() const { return row_ ? KeyOf(*row_) : QString(); }

  T get(const CXMLPrefs *prefs) const { return row_ ? detail::Access<T>::read(prefs, *row_) : T(); }
  T get(const CXMLPrefs &prefs) const { return get(&prefs); }
  T get(const std::unique_ptr<CXMLPrefs> &prefs) const { return get(prefs.get()); }
  // The schema's default where the key is missing or blank, or without a store.
  T orDefault(const CXMLPrefs *prefs) const {
    if (!row_) return T();
    const QString text = ReadText(prefs, *row_);
    const bool blank = row_->type == Type::Text ? !Exists(prefs, *row_) : text.trimmed().isEmpty();
    return blank ? def() : detail::Access<T>::read(prefs, *row_);
  }
  T orDefault(const CXMLPrefs &prefs) const { return orDefault(&prefs); }
  T orDefault(const std::unique_ptr<CXMLPrefs> &prefs) const { return orDefault(prefs.get()); }
  T def() const { return row_ ? detail::Access<T>::def(*row_) : T(); }
  bool exists(const CXMLPrefs *prefs) const { return row_ && Exists(prefs, *row_); }
  bool exists(const CXMLPrefs &prefs) const { return exists(&prefs); }
  bool exists(const std::unique_ptr<CXMLPrefs> &prefs) const { return exists(prefs.get()); }
  // The stored text as it stands.
  QString text(const CXMLPrefs *prefs) const { return row_ ? ReadText(prefs, *row_) : QString(); }
  QString text(const CXMLPrefs &prefs) const { return text(&prefs); }
  QString text(const std::unique_ptr<CXMLPrefs> &prefs) const { return text(prefs.get()); }

  void set(CXMLPrefs *prefs, const T &value, bool saveNow = false) const {
    if (row_) detail::Access<T>::write(prefs, *row_, value, saveNow);
  }
  void set(CXMLPrefs &prefs, const T &value, bool saveNow = false) const { set(&prefs, value, saveNow); }
  void set(const std::unique_ptr<CXMLPrefs> &prefs, const T &value, bool saveNow = false) const {
    set(prefs.get(), value, saveNow);
  }

 private:
  const Row *row_ = nullptr;
};

// One key of a family: the part that varies (its number, -1 when not a number, and its text).
struct FamilyMember {
  int index;
  const char *name;
  const Row *row;
};

// Keys that differ in one part ("Command.c050" .. "Command.c507"), in document order.
template <class T>
class Family {
 public:
  struct Entry {
    int index;
    QString name;
    Setting<T> setting;
  };
  constexpr Family(const FamilyMember *members, int count) : members_(members), count_(count) {}

  int size() const { return count_; }
  bool contains(int index) const { return find(index).bound(); }
  // The member numbered `index`; an unbound Setting when there is none.
  Setting<T> at(int index) const { return find(index); }
  Setting<T> find(int index) const {
    for (int i = 0; i < count_; ++i)
      if (members_[i].index == index) return Setting<T>(members_[i].row);
    return Setting<T>();
  }
  // The member whose varying part is `name` (letter case ignored); unbound when none.
  Setting<T> find(const QString &name) const {
    for (int i = 0; i < count_; ++i)
      if (name.compare(QLatin1StringView(members_[i].name), Qt::CaseInsensitive) == 0)
        return Setting<T>(members_[i].row);
    return Setting<T>();
  }
  Entry entry(int i) const {
    return {members_[i].index, QString::fromLatin1(members_[i].name), Setting<T>(members_[i].row)};
  }

  class iterator {
   public:
    iterator(const Family *f, int i) : f_(f), i_(i) {}
    Entry operator*() const { return f_->entry(i_); }
    iterator &operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator &o) const { return i_ != o.i_; }

   private:
    const Family *f_;
    int i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  const FamilyMember *members_;
  int count_;
};

// The keys of one font description: its name (or family), size, character set, colour and bold
// flag. A part the description lacks is an unbound Setting.
struct FontKeys {
  Setting<QString> name;
  Setting<int> size, charset, color;
  Setting<bool> bold;
};

// An element whose child rows the player walks (file types, subtitle folders ...).
struct Element {
  const char *path;  // dotted element path
  const char *item;  // the rows' element name
  QString pathText() const { return QString::fromLatin1(path); }
  QString itemText() const { return QString::fromLatin1(item); }
};
// The list's element below the document's root (inside CXMLPrefs::WithDocument); empty when
// missing.
pugi::xml_node FindList(pugi::xml_node root, const Element &list);
// `node` is one of the list's rows (element name compared without regard to letter case).
bool IsListItem(const pugi::xml_node &node, const Element &list);

}  // namespace qx::settings
