#pragma once
// CXMLPrefs: all settings of the player, one XML document in memory bound to "QX.xml".
//
// Settings keys are dotted: "FrontEnd.Skin" is the attribute "Skin" of the element
// /APP/FrontEnd; "Codecs.Video.XVID.SelectedIndex" is the attribute "SelectedIndex" of
// /APP/Codecs/Video/XVID. Element names and attribute names match without regard to letter
// case; when several elements share a path, the first in document order wins. The root element
// itself is never addressed, so a key of one part names nothing.
//
// Reading never throws: a missing element or attribute gives "", 0, false or 0.0.
// Writing creates a missing attribute; a missing element path is created too and the event is
// logged with "!" (the settings are never thrown away because of it).
//
// Every public member locks the store, so worker threads may read while the GUI thread
// writes. Code that walks or edits the document directly (file types, hot keys, subtitle
// folders ...) does so inside WithDocument(), which holds the same lock:
//
//   prefs.WithDocument([](pugi::xml_node root) {
//     for (pugi::xml_node ext : CXMLPrefs::FindElement(root, "FileTypes").children()) ...
//   });
//   prefs.Save();
//
// Files are written UTF-8, one element per line, two blanks per level, CR LF line ends,
// atomically (temporary file + rename). Comments are dropped on reading; attribute values
// without quotes are accepted.
#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <mutex>

class CXMLPrefs {
 public:
  CXMLPrefs();
  ~CXMLPrefs();
  CXMLPrefs(const CXMLPrefs &) = delete;
  CXMLPrefs &operator=(const CXMLPrefs &) = delete;

  // --- Loading and saving -------------------------------------------------------------
  // Back to the state after construction: empty document, not bound, not from a resource,
  // stamping on, root name "APP". A reset to the defaults starts here.
  void Clear();
  // Saves to the old file first when already bound. Reads `fileName` when it exists and binds
  // the store to it. A file that is not well-formed: false, `error` gets the reason, the
  // document is left empty and the store is NOT bound (the caller resets to the defaults).
  bool LoadPrefsFromFile(const QString &fileName, const QString &rootName = QStringLiteral("APP"),
                         QString *error = nullptr);
  // Reads a document from bytes (the built-in defaults); the file binding is unchanged.
  bool LoadFromData(const QByteArray &xml, const QString &rootName = QStringLiteral("APP"),
                    QString *error = nullptr);
  // Reads a document from a Qt resource path such as ":/defaults/QX.xml".
  bool LoadFromResource(const QString &resourcePath,
                        const QString &rootName = QStringLiteral("APP"), QString *error = nullptr);
  // Writes the document to `fileName` (binds to it when not bound yet) or to the bound file.
  // Unless NoStamp is set, stamps the root with "version" and "build" first. Nothing (true)
  // when there is no file to write to. A failure is logged and answered false; the old file
  // stays whole. The file is its owner's alone (it may hold an address's password).
  bool Save(const QString &fileName = QString(), QString *error = nullptr);
  // The document as it would be written.
  QByteArray ToXml() const;

  QString FileName() const;
  bool FromResource() const;
  QString RootName() const;
  void SetRootName(const QString &name);
  bool NoStamp() const;
  void SetNoStamp(bool on);
  // Bound to a file or loaded from a resource: only then do reads and writes do anything.
  bool IsUsable() const;

  // --- Reading --------------------------------------------------------------------------
  QString GetString(const QString &key) const;
  // Decimal with optional sign, or hexadecimal as "$1F" / "0x1F" (up to 8 hex digits, so
  // "$FFFFFFFF" is -1); 0 when missing or not a valid 32-bit value.
  int GetInteger(const QString &key) const;
  // Same rules for 64-bit values.
  qint64 GetInt64(const QString &key) const;
  // GetInteger's reading of a text; `ok` tells a real 0 from a text that is no integer.
  static int ParseInteger(const QString &text, bool *ok);
  // GetInt64's, GetBool's and GetFloat's readings of a text.
  static qint64 ParseInt64(const QString &text, bool *ok);
  static bool ParseBool(const QString &text);
  static double ParseFloat(const QString &text);
  // True when the text is not empty and does not start with "0" ("False" reads true).
  bool GetBool(const QString &key) const;
  // Full stop as decimal separator; 0 when missing or not a number.
  double GetFloat(const QString &key) const;
  bool KeyExists(const QString &key) const;
  // An attribute of the root element ("build", "version", "name"); empty when missing.
  QString GetRootAttribute(const QString &name) const;

  // --- Writing (SaveNow: save at once) -----------------------------------------------------
  void StoreString(const QString &key, const QString &value, bool saveNow);
  void StoreBool(const QString &key, bool value, bool saveNow);
  void StoreInt64(const QString &key, qint64 value, bool saveNow);
  void SetString(const QString &key, const QString &value) { StoreString(key, value, false); }
  void SetBool(const QString &key, bool value) { StoreBool(key, value, false); }
  void SetInt64(const QString &key, qint64 value) { StoreInt64(key, value, false); }
  void SetInteger(const QString &key, int value) { StoreInt64(key, value, false); }

  // --- Direct access to the document --------------------------------------------------------
  // Runs f(root element) under the store's lock; root is empty when the document has no root
  // named RootName. Returns what f returns. Do not keep nodes beyond the call.
  template <class F>
  auto WithDocument(F &&f) -> decltype(f(pugi::xml_node())) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return f(RootElement());
  }
  // The same for readers holding a const store (the callback must only read).
  template <class F>
  auto WithDocument(F &&f) const -> decltype(f(pugi::xml_node())) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return f(RootElement());
  }
  // The first element below `root` whose dotted path ("Codecs.Video.XVID") matches without
  // regard to case; empty node when none. An empty path gives `root` itself.
  static pugi::xml_node FindElement(pugi::xml_node root, const QString &dottedPath);
  // Same search with attribute name matching without regard to case.
  static pugi::xml_attribute FindAttribute(pugi::xml_node element, const QString &name);

 private:
  pugi::xml_node RootElement() const;
  // Splits a key into element path and attribute name; false when it names nothing.
  static bool SplitKey(const QString &key, QString *elementPath, QString *attribute);
  QString ReadRaw(const QString &key, bool *found) const;
  void WriteRaw(const QString &key, const QString &text, bool saveNow);
  bool SaveLocked(const QString &fileName, QString *error);

  mutable std::recursive_mutex m_mutex;
  pugi::xml_document m_doc;
  QString m_fileName;
  QString m_rootName = QStringLiteral("APP");
  bool m_fromResource = false;
  bool m_noStamp = false;
};
