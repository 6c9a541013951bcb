/*
 * Turns the skin model into the members of a package (the XML description, pictures as BMP, the
 * preview and an info text) and stores them as one ZIP archive or as files in a folder. SaveSkin()
 * has buildMembers() make and check the whole set in memory before anything on disk changes. An
 * archive is then replaced in one atomic write; a folder save goes through temporary files and a
 * journal, which finishJournal() carries out. RemoveLeftovers() runs before either kind of save
 * and completes or clears what an interrupted one left. playerTextFont() follows the order and
 * conditions of interfaceXml(), so a change to one has to be matched in the other.
 */
#include "skineditor/SkinPackageWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "skin/ZipReader.h"
#include "skin/ZipWriter.h"
#include "skineditor/Lng.h"
#include "skineditor/TraceLog.h"
#include "skineditor/XmlWriter.h"

namespace qx::skineditor {

namespace {

// Fixed member names. buildMembers() reserves both before it looks at pictures, so no picture or
// preview can take them.
const QString kInterface = QStringLiteral("interface.xml");
const QString kSkinInfo = QStringLiteral("SkinInfo.txt");
// The suffix marks a temporary member in three places that must agree: SaveSkin() appends it,
// finishJournal() demands it of a journal line, and RemoveLeftovers() searches for it.
constexpr const char *kFolderTempSuffix = ".qxse-tmp";
constexpr const char *kFolderJournal = ".qxse-save";

// Guards names that get joined to a folder path, both member names taken from the model and names
// read back from a journal. Without separators and dot names the joined path stays directly inside
// that folder.
bool plainName(const QString &name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

// A named file without a picture is written as a black 1x1 bitmap: the player cannot read
// an empty file.
QByteArray bmpBytes(const Bitmap &bitmap) {
  QImage pic;
  if (bitmap && !bitmap->isNull()) {
    // The conversion drops any alpha channel, which the 24-bit file has no room for.
    pic = bitmap->convertToFormat(QImage::Format_RGB32);
  } else {
    pic = QImage(1, 1, QImage::Format_RGB32);
    pic.fill(qRgb(0, 0, 0));
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  // 32-bit images are written as 24-bit BMP: exact pixels, no palette.
  pic.save(&buf, "BMP");
  return out;
}

// The argument is appended after a space rather than substituted, so these texts need no
// placeholder. The fallback serves both a null lng and a key whose text is empty.
QString message(const TLng *lng, const char *key, const QString &fallback, const QString &arg) {
  const QString text = lng ? lng->get(key) : QString();
  return (text.isEmpty() ? fallback : text) + QLatin1Char(' ') + arg;
}

}  // namespace

// Both limits are the default values of TZipLimits, so the checks made before writing follow the
// reader's limits when those change.
qint64 SkinPackageWriter::MaxMemberBytes() { return TZipLimits{}.MaxMemberSize; }

qint64 SkinPackageWriter::MaxTotalBytes() { return TZipLimits{}.MaxTotalSize; }

// Predicts the size without building the picture. For 5 x 2 pixels a row is 15 bytes, padded to
// 16, which gives 54 + 16 * 2 = 86. Widening to qint64 before multiplying keeps large sizes from
// overflowing int.
qint64 SkinPackageWriter::BitmapBytes(const QSize &size) {
  // File and information headers, then rows of 3 bytes a pixel padded to 4 bytes.
  return 54 + (qint64(size.width()) * 3 + 3) / 4 * 4 * qint64(size.height());
}

namespace {
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }
}  // namespace

// Returns an empty string when the picture fits, otherwise the text to show. The suggested side
// starts from the square root of a third of the limit, which ignores headers and padding, and then
// steps down until the real size fits. With a limit of 1000 bytes it would start at 18, which
// needs 1062 bytes, and settle on 17, which needs 938.
QString SkinPackageWriter::pictureTooLarge(const QSize &size, const TLng *lng) {
  const qint64 bytes = BitmapBytes(size);
  if (bytes <= MaxMemberBytes()) return QString();
  QString text = lng ? lng->get("Error.PictureTooLarge") : QString();
  if (text.isEmpty())
    text = QStringLiteral("The picture is too large for a skin: %1 x %2 pixels make a %3 MB bitmap, and a "
                          "skin's file may be at most %4 MB (a square picture about %5 x %5 pixels).");
  // The side of the largest square picture that fits.
  int side = int(std::sqrt(double(MaxMemberBytes()) / 3));
  while (BitmapBytes(QSize(side, side)) > MaxMemberBytes()) --side;
  // Each arg() fills the lowest placeholder number still left, so the order here must stay width,
  // height, bitmap size, limit, side. A translated text may place the numbers in any order.
  return text.arg(size.width()).arg(size.height()).arg(megabytes(bytes)).arg(MaxMemberBytes() >> 20).arg(side);
}

// The counterpart of the reader's ParsePair(): 0 and -99 become "0,-99", with no space after the
// comma.
QString SkinPackageWriter::FormatPair(int16_t a, int16_t b) {
  return QString::number(a) + QLatin1Char(',') + QString::number(b);
}

// Two empty ids give a lone dot, which the reader's SplitImageArea() splits back into two empty
// ids.
QString SkinPackageWriter::FormatImageArea(const QString &image, const QString &area) {
  return image + QLatin1Char('.') + area;
}

// The range check protects the table lookup. A link outside the table is written as the caller's
// unknown text, so a command name the editor does not recognise survives a save.
QString SkinPackageWriter::linkName(int16_t link, const QString &unknown) const {
  if (link >= 0 && link < kCommandCount) return QString::fromLatin1(commandTable()[link].Name);
  return unknown;
}

// Rebuilds the tree from the model's flat tables. Unused slots are passed over; areas find their
// picture by id, while controls find their container through Parent, a kind and slot index. A slot
// whose parent is not written is therefore left out as well.
QByteArray SkinPackageWriter::interfaceXml() const {
  const SkinModel &m = m_model;
  const auto &ct = m.ControlTables;
  XmlElement skin(QStringLiteral("SKIN"));
  skin.attr("id", m.SkinInfoData.ID)
      .attr("preview", m.SkinInfoData.Preview)
      .attr("ver", m.SkinInfoData.Ver);
  skin.child("AUTHOR")
      .attr("name", m.SkinInfoData.Author)
      .attr("hp", m.SkinInfoData.HomePage)
      .attr("comments", m.SkinInfoData.Comments);
  for (const auto &img : m.Images) {
    if (!img.Used) continue;
    XmlElement &e = skin.child("IMAGE").attr("id", img.ID).attr("file", img.FileName);
    // Areas are matched by id alone, so two pictures with one id would both receive the same
    // areas. buildMembers() refuses such a model before it calls this method.
    for (const auto &a : m.Areas)
      if (a.Used && a.ImageID == img.ID)
        e.child("AREA")
            .attr("id", a.ID)
            .attr("pos", FormatPair(a.PosX, a.PosY))
            .attr("size", FormatPair(a.Width, a.Height));
  }
  for (const auto &f : m.Fonts)
    if (f.Used)
      skin.child("FONT")
          .attr("id", f.ID)
          .attr("img", FormatImageArea(f.ImageID, f.AreaID))
          .attr("chars", f.Chars);

  // Shared by texts in a panel and texts directly in a container; inPanel decides whether the font
  // fields may appear. Without a background picture the font fields, bg and bgsplit are all
  // omitted.
  auto writeText = [&](XmlElement &parent, const st_InfText &t, bool inPanel) {
    XmlElement &e = parent.child("CONTROL")
                        .attr("type", "Text")
                        .attr("pos", FormatPair(t.PosX, t.PosY))
                        .attr("size", FormatPair(t.Width, t.Height))
                        .attr("font", t.FontID);
    if (!t.BgImageID.isEmpty()) {
      if (writesFontFields(t, inPanel))
        e.attr("fontsz", QString::number(t.FontSize))
            .attr("top_delta", QString::number(t.TopDelta))
            .attr("bold", QString::number(t.Bold));
      e.attr("bg", FormatImageArea(t.BgImageID, t.BgAreaID))
          .attr("bgsplit", FormatPair(t.SplitX, t.SplitY));
    }
    e.attr("text", t.Text);
  };
  auto writeButton = [&](XmlElement &parent, const st_GfxBtn &b) {
    parent.child("CONTROL")
        .attr("type", "GfxBtn")
        .attr("pos", FormatPair(b.PosX, b.PosY))
        .attr("size", FormatPair(b.Width, b.Height))
        .attr("img", FormatImageArea(b.ImageID, b.AreaID))
        .attr("link", linkName(b.Link, b.UnknownLink));
  };

  for (int ci = 0; ci < kMaxCtlDefs; ++ci) {
    const st_CTLDEF &c = ct.CtlDefs[ci];
    if (!c.Used) continue;
    // The Parent value that this container's children carry. It holds the slot index, not the id,
    // so two containers with the same id keep their own children.
    const SlotRef self{KindCtlDef, ci};
    XmlElement &e = skin.child("CTLDEF")
                        .attr("id", c.ID)
                        .attr("type", "Panel")
                        .attr("bg", FormatImageArea(c.BgImageID, c.BgAreaID))
                        .attr("size", FormatPair(c.Width, c.Height));
    if (c.ID != QLatin1String("WndAbout")) e.attr("bgsplit", FormatPair(c.SplitX, c.SplitY));
    // Panels come before the container's own texts and buttons, and each panel's texts before its
    // buttons. playerTextFont() takes the first text it meets and relies on this order.
    for (int pi = 0; pi < kMaxPanels; ++pi) {
      const st_Panel &p = ct.Panels[pi];
      if (!p.Used || p.Parent != self) continue;
      const SlotRef panel{KindPanel, pi};
      XmlElement &pe = e.child("CONTROL")
                           .attr("type", "Panel")
                           .attr("bg", FormatImageArea(p.BgImageID, p.BgAreaID))
                           .attr("pos", FormatPair(p.PosX, p.PosY))
                           .attr("size", FormatPair(p.Width, p.Height));
      for (const auto &t : ct.Texts)
        if (t.Used && t.Parent == panel) writeText(pe, t, true);
      for (const auto &b : ct.GfxBtns)
        if (b.Used && b.Parent == panel) writeButton(pe, b);
    }
    for (const auto &t : ct.Texts)
      if (t.Used && t.Parent == self) writeText(e, t, false);
    for (const auto &b : ct.GfxBtns)
      if (b.Used && b.Parent == self) writeButton(e, b);
    // Slot 0 is the one seeker written, and it appears under the container it names as parent. The
    // slider below works the same way.
    const st_Seeker &s = ct.Seekers[0];
    if (s.Used && s.Parent == self)
      e.child("CONTROL")
          .attr("type", "Seeker")
          .attr("pos", FormatPair(s.PosX, s.PosY))
          .attr("size", FormatPair(s.Width, s.Height))
          .attr("bg", FormatImageArea(s.BgImageID, s.BgAreaID))
          .attr("bgsplit", FormatPair(s.SplitX, s.SplitY))
          .attr("bgfill", FormatImageArea(s.FillImageID, s.FillAreaID))
          .attr("thumb", FormatImageArea(s.ThumbImageID, s.ThumbAreaID))
          .attr("font", s.FontID)
          .attr("lotick", FormatImageArea(s.LoTickImageID, s.LoTickAreaID))
          .attr("hitick", FormatImageArea(s.HiTickImageID, s.HiTickAreaID))
          .attr("link", linkName(s.Link, s.UnknownLink));
    const st_Slider &l = ct.Sliders[0];
    if (l.Used && l.Parent == self)
      e.child("CONTROL")
          .attr("type", "Slider")
          .attr("pos", FormatPair(l.PosX, l.PosY))
          .attr("size", FormatPair(l.Width, l.Height))
          .attr("bg", FormatImageArea(l.BgImageID, l.BgAreaID))
          .attr("bgsplit", FormatPair(l.SplitX, l.SplitY))
          .attr("bgfill", FormatImageArea(l.FillImageID, l.FillAreaID))
          .attr("thumb", FormatImageArea(l.ThumbImageID, l.ThumbAreaID))
          .attr("link", linkName(l.Link, l.UnknownLink));
  }
  // The main window is fixed apart from its size, which is the part taken from the model.
  XmlElement &wnd = skin.child("WNDDEF")
                        .attr("id", "Main")
                        .attr("size", FormatPair(m.WndDefMain.Width, m.WndDefMain.Height))
                        .attr("align", "center");
  wnd.child("CONTROL").attr("def", "CtlPanel").attr("pos", "0,-99").attr("size", "0,99");
  return skin.document();
}

// One rule used by both the XML output and playerTextFont(), so the font worked out for the player
// rests on fields that are really in the file. A text in a panel gets no font fields even when it
// has a background.
bool SkinPackageWriter::writesFontFields(const st_InfText &t, bool inPanel) {
  return !inPanel && !t.BgImageID.isEmpty();
}

// Works out one font for all the player's texts from the first value found for each field. The
// fields stay strings so that empty can mean "not found yet", which a number such as 0 could not.
PlayerTextFont SkinPackageWriter::playerTextFont() const {
  const auto &ct = m_model.ControlTables;
  PlayerTextFont f;
  // Each field is settled separately and may come from a different text. If the first text names
  // Arial but has no background, and a later container text names Verdana with a background and
  // size 10, the result is Arial at size 10.
  auto take = [&f](const st_InfText &t, bool inPanel) {
    if (f.name.isEmpty()) f.name = t.FontID;
    if (!writesFontFields(t, inPanel)) return;
    if (f.size.isEmpty()) f.size = QString::number(t.FontSize);
    if (f.topDelta.isEmpty()) f.topDelta = QString::number(t.TopDelta);
    if (f.bold.isEmpty()) f.bold = QString::number(t.Bold);
  };
  // The containers the player builds, in its order; each is the first of its id, its texts in
  // the order interfaceXml() writes them (each panel's, then the container's own).
  for (const char *id : {"WndBorder", "Caption", "CtlPanel", "PListPanel"}) {
    int ci = 0;
    while (ci < kMaxCtlDefs && !(ct.CtlDefs[ci].Used && ct.CtlDefs[ci].ID == QLatin1String(id))) ++ci;
    // A container missing from the skin contributes nothing and the search goes on with the next
    // id.
    if (ci == kMaxCtlDefs) continue;
    const SlotRef self{KindCtlDef, ci};
    for (int pi = 0; pi < kMaxPanels; ++pi) {
      if (!ct.Panels[pi].Used || ct.Panels[pi].Parent != self) continue;
      for (const auto &t : ct.Texts)
        if (t.Used && t.Parent == SlotRef{KindPanel, pi}) take(t, true);
    }
    for (const auto &t : ct.Texts)
      if (t.Used && t.Parent == self) take(t, false);
  }
  return f;
}

// These accessors supply the values used when no text set a field, here the family name.
QString PlayerTextFont::family() const { return name.isEmpty() ? QStringLiteral("Tahoma") : name; }

// Falls back to 8 when the size is empty, not an integer, zero or negative.
int PlayerTextFont::pointSize() const {
  bool ok = false;
  const int v = size.toInt(&ok);
  return ok && v > 0 ? v : 8;
}

// Bold is the default: an empty field and "1" give 1, while any other value, such as "0" or "2",
// gives 0.
int16_t PlayerTextFont::boldFlag() const { return bold.isEmpty() || bold == QLatin1String("1") ? 1 : 0; }

// An empty or unreadable value converts to 0, so no flag is checked.
int16_t PlayerTextFont::top() const { return int16_t(topDelta.toInt()); }

// One "key=value" line per field, in UTF-8 and ended by CR LF. Empty fields get no line at all.
QByteArray SkinPackageWriter::skinInfo() const {
  const st_SKINinfo &i = m_model.SkinInfoData;
  const std::pair<const char *, QString> lines[] = {{"SkinTitle", i.ID},
                                                    {"SkinAuthor", i.Author},
                                                    {"SkinVer", i.Ver},
                                                    {"SkinWWW", i.HomePage},
                                                    {"SkinCmt", i.Comments}};
  QByteArray out;
  for (const auto &[key, value] : lines) {
    if (value.isEmpty()) continue;
    QString v = value;
    // A value has to stay on its line, so a line break becomes a backslash and the letter n. The
    // CR LF pair must be replaced first; the other order would leave the CR behind in the value.
    v.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out += QByteArray(key) + '=' + v.toUtf8() + "\r\n";
  }
  return out;
}

// Makes the complete set in memory: the XML first, then pictures, preview and info text. On false
// the list may be partly filled and must not be used; error then holds the text to show.
bool SkinPackageWriter::buildMembers(std::vector<std::pair<QString, QByteArray>> *members,
                                     QString *error, const TLng *lng) const {
  const SkinModel &m = m_model;
  QSet<QString> ids;
  for (const auto &img : m.Images) {
    if (!img.Used) continue;
    // Ids are compared exactly, letter case included, unlike the file names below.
    if (ids.contains(img.ID)) {
      *error = message(lng, "Error.DuplicateImageID", QStringLiteral("Duplicate picture id:"), img.ID);
      return false;
    }
    ids.insert(img.ID);
  }
  members->clear();
  members->emplace_back(kInterface, interfaceXml());
  // Names already taken, lower-cased, with the exact spelling that took them.
  QHash<QString, QString> taken{{kInterface, kInterface}, {kSkinInfo.toLower(), kSkinInfo}};
  // Reserves a name without regard to letter case, because a folder save matches existing files
  // that way and two such names could replace the same file. After "Main.bmp", the name "main.bmp"
  // fails with "Main.bmp / main.bmp"; an exact repeat fails with the name alone.
  auto claim = [&](const QString &name) {
    if (!plainName(name)) {
      *error = message(lng, "Error.BadFileName", QStringLiteral("Not a plain file name:"), name);
      return false;
    }
    const auto it = taken.constFind(name.toLower());
    if (it != taken.constEnd()) {
      *error = message(lng, "Error.FileNameClash",
                       QStringLiteral("File names differ only in letter case:"),
                       *it == name ? name : *it + QStringLiteral(" / ") + name);
      return false;
    }
    taken.insert(name.toLower(), name);
    return true;
  };
  // Names already written are skipped before claim() is asked, since claim() would report a shared
  // name as a clash. The first used slot with the name supplies the picture.
  QSet<QString> written;
  for (const auto &img : m.Images) {
    // An IMAGE without a file name holds no picture; equal names share one picture member.
    if (!img.Used || img.FileName.isEmpty() || written.contains(img.FileName)) continue;
    if (!claim(img.FileName)) return false;
    written.insert(img.FileName);
    if ((!img.bitmap || img.bitmap->isNull()) && m_log)
      m_log->trace(QStringLiteral("No picture for \"%1\": writing a 1x1 bitmap").arg(img.FileName));
    members->emplace_back(img.FileName, bmpBytes(img.bitmap));
  }
  // The preview bytes are stored unchanged, not re-encoded as BMP. Its name goes through claim()
  // too, so it may not equal a picture's name.
  if (!m.SkinInfoData.Preview.isEmpty()) {
    if (!claim(m.SkinInfoData.Preview)) return false;
    members->emplace_back(m.SkinInfoData.Preview, m.PreviewStream);
  }
  members->emplace_back(kSkinInfo, skinInfo());
  // The player's reader refuses a member or a package over its limits: such a package is not
  // written, so the skin stays open and modified and nothing on disk is lost.
  qint64 total = 0;
  // Sizes are counted before compression, for a folder as well as an archive. Exactly reaching a
  // limit is still accepted.
  for (const auto &[name, data] : *members) {
    total += data.size();
    if (data.size() > MaxMemberBytes()) {
      QString text = lng ? lng->get("Error.MemberTooLarge") : QString();
      if (text.isEmpty()) text = QStringLiteral("A file of the skin is too large (%2 MB, at most %3 MB): %1");
      *error = text.arg(name, megabytes(data.size()), QString::number(MaxMemberBytes() >> 20));
      return false;
    }
  }
  if (total > MaxTotalBytes()) {
    QString text = lng ? lng->get("Error.SkinTooLarge") : QString();
    if (text.isEmpty()) text = QStringLiteral("The skin's files are too large together: %1 MB, at most %2 MB.");
    *error = text.arg(megabytes(total)).arg(MaxTotalBytes() >> 20);
    return false;
  }
  return true;
}

// A package that cannot be built returns here before the disk is touched. On false, error holds
// the reason.
bool SkinPackageWriter::SaveSkin(const QString &path, bool toFolder, QString *error,
                                 const TLng *lng) const {
  std::vector<std::pair<QString, QByteArray>> members;
  if (!buildMembers(&members, error, lng)) return false;
  if (!toFolder) {
    // The list of removed files is of no interest here; clearing old temporary archives does not
    // decide whether the save goes ahead.
    RemoveLeftovers(path, false);
    TZipWriter zip;
    for (const auto &[name, data] : members) zip.Add(name, data);
    const QByteArray bytes = zip.Finish();
    // An empty result is the sign of failure, checked before the write so that it cannot replace a
    // good archive.
    if (bytes.isEmpty()) {
      *error = QStringLiteral("compression failed");
      return false;
    }
    return platform::writeFileAtomically(path, bytes, error);
  }

  // The folder has to exist already; saving does not create it.
  if (!QFileInfo(path).isDir()) {
    *error = QStringLiteral("no such folder: ") + path;
    return false;
  }
  const QDir dir(path);
  // An earlier save that was cut off is finished or undone first.
  RemoveLeftovers(path, true);
  // Every member goes to a temporary file first. When all are written, a journal naming the
  // renames is written (atomically), then the renames are done and the journal removed. A save
  // cut off before the journal leaves the old members; one cut off after it is finished by
  // the next open or save: the folder never keeps a mix of old and new members.
  std::vector<std::pair<QString, QString>> renames;  // temp -> final, both plain names
  // For failures before the journal exists, while the old members are still untouched. Once a
  // journal names these files they must stay, as they are then the new skin.
  auto dropTemps = [&] {
    for (const auto &r : renames) QFile::remove(dir.filePath(r.first));
  };
  QByteArray journal;
  for (const auto &[name, data] : members) {
    const QString existing = platform::findFileNoCase(path, name);
    // An existing file of another letter case is the one replaced.
    const QString target = existing.isEmpty() ? name : QFileInfo(existing).fileName();
    // Named after the member, while the target keeps the spelling found on disk. Saving "main.bmp"
    // over "Main.BMP" gives the journal line ".main.bmp.qxse-tmp/Main.BMP".
    const QString temp = QStringLiteral(".") + name + QLatin1String(kFolderTempSuffix);
    QString why;
    if (!platform::writeFileAtomically(dir.filePath(temp), data, &why)) {
      *error = why;
      dropTemps();
      return false;
    }
    renames.emplace_back(temp, target);
    // The slash can separate the two names because plainName() has ruled it out of both.
    journal += (temp + QLatin1Char('/') + target).toUtf8() + '\n';
  }
  QString why;
  if (!platform::writeFileAtomically(dir.filePath(QLatin1String(kFolderJournal)), journal, &why)) {
    *error = why;
    dropTemps();
    return false;
  }
  // Temporary files and journal are deliberately left in place on failure, so the next
  // RemoveLeftovers() can try the remaining renames again.
  if (!finishJournal(path)) {
    *error = QStringLiteral("cannot replace the members of ") + path;
    return false;
  }
  return true;
}

// Carries out the renames a journal lists, either straight after SaveSkin() wrote it or when
// RemoveLeftovers() finds one later. It can be repeated: finished lines are skipped, and the
// journal stays until a run has no failed rename.
bool SkinPackageWriter::finishJournal(const QString &folder) {
  const QDir dir(folder);
  const QString journalPath = dir.filePath(QLatin1String(kFolderJournal));
  QFile f(journalPath);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // A journal is a few hundred bytes; anything larger is not ours.
  const QByteArray text = f.read(1 << 20);
  f.close();
  // One failed rename does not stop the others; it just keeps the journal for another attempt.
  bool ok = true;
  for (const QByteArray &line : text.split('\n')) {
    const QList<QByteArray> parts = line.split('/');
    // Also skips the empty piece after the last line break.
    if (parts.size() != 2) continue;
    const QString temp = QString::fromUtf8(parts[0]), target = QString::fromUtf8(parts[1]);
    // The journal is read back from disk, so its names are checked again: a line can move a file
    // with the temporary suffix within this folder and nothing else.
    if (!temp.endsWith(QLatin1String(kFolderTempSuffix)) || !plainName(temp) || !plainName(target)) continue;
    // A temporary file already renamed is gone: that member is done.
    if (!QFileInfo::exists(dir.filePath(temp))) continue;
    // The POSIX rename replaces an existing target in one step, whereas QFile::rename() refuses
    // when the target exists.
    if (std::rename(QFile::encodeName(dir.filePath(temp)).constData(),
                    QFile::encodeName(dir.filePath(target)).constData()) != 0)
      ok = false;
  }
  // Removed last, because without it the remaining temporary files would count as rubbish. If the
  // removal itself fails, the next run finds no temporary files to move and tries again.
  if (ok) QFile::remove(journalPath);
  return ok;
}

// For a folder, path is the skin's folder; for an archive it is the package file, whose directory
// is searched. Returns the names of what was removed, without their paths.
QStringList SkinPackageWriter::RemoveLeftovers(const QString &path, bool folder) {
  QStringList removed;
  if (folder) {
    const QDir dir(path);
    // The journal must be dealt with before the sweep below, which deletes every temporary member
    // it finds. If a rename fails, the sweep is skipped altogether.
    if (QFileInfo::exists(dir.filePath(QLatin1String(kFolderJournal)))) {
      // The temporary members it names are the new skin: kept until they are in place.
      if (!finishJournal(path)) return removed;
      removed << QLatin1String(kFolderJournal);
    }
    // Temporary members without a journal belong to a save that never got to replace anything
    // (with the half-written files of the atomic writes that made them).
    const QString suffix = QLatin1String(kFolderTempSuffix);
    // The names start with a dot, so they are not listed without the Hidden flag.
    const QStringList temps = dir.entryList({QStringLiteral(".*") + suffix, QStringLiteral(".*") + suffix + QStringLiteral(".tmp-*"),
                                             QLatin1String(kFolderJournal) + QStringLiteral(".tmp-*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &t : temps)
      if (QFile::remove(dir.filePath(t))) removed << t;
    return removed;
  }
  // The archive's own temporary files ("<package>.tmp-XXXXXX"), old enough that no save of
  // another copy of the editor is still writing them.
  const QFileInfo info(path);
  // A long name is cut in its temporary name as the save cut it.
  const QString prefix = QFile::decodeName(platform::temporaryNameFor(QFile::encodeName(info.fileName())).chopped(6));
  // Archives have no journal to tell an abandoned file from one in progress, so age decides: a
  // file changed 30 seconds ago is kept, one changed two minutes ago may go.
  const qint64 before = QDateTime::currentSecsSinceEpoch() - 60;
  const QFileInfoList entries =
      QDir(info.absolutePath()).entryInfoList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo &fi : entries) {
    const QString name = fi.fileName();
    // The length must match exactly, prefix plus the six varying characters, so a longer name that
    // merely starts the same way is left alone.
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 6) continue;
    struct stat st;
    // lstat() does not follow a symbolic link, so a link fails the regular-file test and is kept.
    // Files of another user are kept too, even where the directory would allow their removal.
    if (::lstat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || qint64(st.st_mtime) > before)
      continue;
    if (QFile::remove(fi.absoluteFilePath())) removed << name;
  }
  return removed;
}

}  // namespace qx::skineditor
