#pragma once
// TMediaSettings: the per-file settings store "ms.xml". A media file is known by its key, the
// MD5 of its first 32000 bytes (32 upper-case hex digits), so a copy under another name keeps
// its settings. One "MEDIA" element per file below the root "MEDIASETTINGS"; elements are kept
// in creation order and the oldest are dropped first when the store passes its cap: at save,
// the cap of the settings; between saves, the larger of that cap and kMaxHeld, so a long run
// of distinct files neither grows the store nor slows its look-ups without bound.
//
// GUI thread only.
#include "core/Modules.h"

#include <QString>
#include <QStringList>
#include <pugixml.hpp>

#include <cstdint>
#include <functional>

class TPlayEntry;

class TMediaSettings : public MediaSettingsModule {
 public:
  // `fileName` is the full path of "ms.xml"; `cap` gives "Media.Settings" at save time;
  // `keyingEnabled` tells whether keys may be computed (any of the settings that use them on).
  TMediaSettings(QString fileName, std::function<int()> cap, std::function<bool()> keyingEnabled);
  // The path asked of `fileName` at each load and save (on the calling thread), so the file
  // follows a data folder that moves while the player runs.
  TMediaSettings(std::function<QString()> fileName, std::function<int()> cap, std::function<bool()> keyingEnabled);

  static constexpr int kMaxHeld = 1000;

  void Load() override;
  bool Save(QString *error = nullptr) override;
  void Clear();

  // The key of a file's first 32000 bytes; empty when it cannot be read. It reads the media
  // file, which on a share may take seconds or never end: not for the GUI thread.
  static QString HashFile(const QString &path);
  // The keys of `paths` (HashFile of each in turn, on a media-read thread) when they are all
  // known within `waitMs`; else empty ones (said in the log). For the GUI thread, where a key is
  // wanted at once: it never waits longer on a file that answers slowly or not at all.
  static QStringList HashFiles(const QStringList &paths, int waitMs = kKeyWaitMs);
  static constexpr int kKeyWaitMs = 150;
  // Whether keys may be computed.
  bool KeyingEnabled() const { return keyingEnabled_ && keyingEnabled_(); }
  // The entry's key: its MediaKey, else `fallbackKey`, else computed (when keying is enabled
  // and the file exists) within HashFiles' wait and stored in the entry; empty when not known.
  QString GetFileHash(TPlayEntry *entry, const QString &fallbackKey = QString());
  // The entry's element stamped "used"; empty node when none.
  pugi::xml_node GetMediaNode(TPlayEntry *entry);
  // The element of `key`, appended when missing (the earliest created go beyond the bound of
  // elements held between saves), stamped "used"; empty node for an empty key.
  pugi::xml_node FindOrAddNode(const QString &key);
  // A stored value of `key`; empty when nothing is stored.
  QString Value(const QString &key, const char *attribute) const;

  void SetPlayPos(const QString &key, std::int64_t ms);
  void SetBCS(const QString &key, const QString &value);
  void SetZoom(const QString &key, const QString &value);
  void SetAR(const QString &key, const QString &value);
  void SetSoundDelay(const QString &key, const QString &value);
  void SetSoundStream(const QString &key, const QString &value);
  void SetSoundStreamEx(const QString &key, const QString &value);
  void SetSubsStream(const QString &key, const QString &value);
  void SetDuration(const QString &key, std::int64_t ms);
  void SetBroken(const QString &key, bool broken);

  int Count() const;
  QString FileName() const override { return fileName_(); }

 private:
  void setValue(const QString &key, const char *attribute, const QString &value);
  void resetDocument();
  static void stampUsed(pugi::xml_node node);

  std::function<QString()> fileName_;
  std::function<int()> cap_;
  std::function<bool()> keyingEnabled_;
  pugi::xml_document doc_;
};
