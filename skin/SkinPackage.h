#pragma once
// Skin packages: a set of named members (the description "interface.xml" and the pictures it
// names), read either from a folder or from a ZIP archive held in a stream.
//
// Member names are looked up without regard to the case of ASCII letters. A name that would
// leave the package (a ".." part, or an absolute name) is refused: no stream from a folder,
// an empty stream from an archive. The packages report no error of their own: callers test
// what they get.
//
// Usage:   TDirStrPack dir(QStringLiteral("/path/Skins/MySkin"));
//          std::unique_ptr<QIODevice> s = dir.OpenMember("interface.xml");   // null: missing
//
//          QFile f(path); f.open(QIODevice::ReadOnly);
//          TZIPStrPack zip(&f);                      // scans at once; f must outlive zip
//          QByteArray xml = zip.OpenMember("interface.xml")->readAll();    // empty: missing
//
//          TZIPStrPack own(std::make_unique<QFile>(path));  // opens and keeps the stream
#include "skin/ZipReader.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

class TStreamPack {
public:
  virtual ~TStreamPack() = default;
  // A new stream positioned at the member's start, owned by the caller; the base gives none.
  virtual std::unique_ptr<QIODevice> OpenMember(const QString &name);
  // The member's whole contents; empty when missing (convenience over OpenMember).
  QByteArray ReadMember(const QString &name);
  // True when the member exists but its data could not be extracted (damaged, over a limit),
  // so the empty stream OpenMember gave stands for a fault, not for an empty or missing
  // member. Ask after OpenMember; the base and folders report false.
  virtual bool MemberDamaged(const QString &name);
  // The size limit the member passes when it exists but is larger than the package allows, so
  // that OpenMember refused it unread (a folder: no stream) or extracted nothing (an archive);
  // 0 otherwise. Ask after OpenMember; the base reports 0.
  virtual qint64 MemberTooLarge(const QString &name);
};

// A package in a folder. OpenMember gives an open read-only file, or none when the member is
// missing, unreadable, a folder, larger than MaxMemberBytes (judged by its size, unread), or
// its name is refused.
class TDirStrPack : public TStreamPack {
public:
  // As large as an archive's member may grow (TZipLimits::MaxMemberSize).
  static constexpr qint64 MaxMemberBytes = 64ll << 20;

  explicit TDirStrPack(const QString &folder);
  const QString &Folder() const { return FFolder; }
  std::unique_ptr<QIODevice> OpenMember(const QString &name) override;
  qint64 MemberTooLarge(const QString &name) override;

private:
  QString FFolder;
  QStringList FTooLarge;  // members OpenMember refused for their size
};

// A package in a ZIP archive. OpenMember always gives a new in-memory stream (never none):
// the data of the last member of that name, or an empty stream when there is no such member,
// its extraction failed, or its name is refused.
class TZIPStrPack : public TStreamPack {
public:
  // Scans `stream` at once (a failed scan is not reported: the pack has fewer or no members).
  // The stream is not owned and must stay open while members are opened.
  explicit TZIPStrPack(QIODevice *stream);
  // Same, owning the stream; opens it read-only when it is not open yet.
  explicit TZIPStrPack(std::unique_ptr<QIODevice> ownedStream);
  ~TZIPStrPack() override;

  std::unique_ptr<QIODevice> OpenMember(const QString &name) override;
  bool MemberDamaged(const QString &name) override;
  qint64 MemberTooLarge(const QString &name) override;
  TPKZIP &Zip() { return FZip; }

private:
  std::unique_ptr<QIODevice> FOwned;
  TPKZIP FZip;
};

// The rest of `stream` from its position, at most `maxBytes` of it (allocating only what is
// really there).
QByteArray ReadBounded(QIODevice &stream, qint64 maxBytes);

// True when `name` stays inside a package: not empty, not absolute ("/", "\" or "X:"),
// and no "." or ".." part between "/" or "\" separators.
bool IsSafeMemberName(const QString &name);
