#include "skineditor/SkinPackageReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "skin/ZipReader.h"
#include "skineditor/Lng.h"
#include "skineditor/OptiFont.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/TraceLog.h"

namespace qx::skineditor {

namespace {

// The player's caps on a skin's description and on each picture.
constexpr qint64 kMaxMemberBytes = 64ll << 20;

// Raised by the element readers: a missing attribute, a bad number, an unreadable picture.
// `why` names the member, element or attribute; `offset` is where the element starts in the
// description (-1 when the fault is not in it).
struct BadPackage {
  QString why;
  ptrdiff_t offset = -1;
  bool tooLarge = false;  // over the player's size limits, not damaged
};

QString u8(const char *s) { return QString::fromUtf8(s); }

// The element as the author wrote it, with its id when it has one: <IMAGE id="Bg">.
QString describe(const pugi::xml_node &n) {
  const pugi::xml_attribute id = n.attribute("id");
  const pugi::xml_attribute type = n.attribute("type");
  QString text = QLatin1Char('<') + u8(n.name());
  if (id) text += QStringLiteral(" id=\"%1\"").arg(u8(id.value()));
  else if (type) text += QStringLiteral(" type=\"%1\"").arg(u8(type.value()));
  return text + QLatin1Char('>');
}

[[noreturn]] void fail(const pugi::xml_node &n, const QString &why, bool tooLarge = false) {
  throw BadPackage{describe(n) + QStringLiteral(": ") + why, n.offset_debug(), tooLarge};
}

QString attr(const pugi::xml_node &n, const char *name) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) fail(n, QStringLiteral("the attribute \"%1\" is missing").arg(u8(name)));
  return u8(a.value());
}

int attrCount(const pugi::xml_node &n) {
  int c = 0;
  for (auto a = n.first_attribute(); a; a = a.next_attribute()) ++c;
  return c;
}

int32_t toInt32(const pugi::xml_node &n, const char *name, const QString &text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok) fail(n, QStringLiteral("%1=\"%2\" is not a whole number").arg(u8(name), text));
  return v;
}

void pair(const pugi::xml_node &n, const char *name, int16_t *a, int16_t *b) {
  const QString v = attr(n, name);
  if (!SkinPackageReader::ParsePair(v, a, b))
    fail(n, QStringLiteral("%1=\"%2\" is not a pair of whole numbers").arg(u8(name), v));
}

void ref(const pugi::xml_node &n, const char *name, QString *image, QString *area) {
  SkinPackageReader::SplitImageArea(attr(n, name), image, area);
}

bool is(const pugi::xml_node &n, const char *name) {
  return n.type() == pugi::node_element && qstrcmp(n.name(), name) == 0;
}

// A member name must name a file at the package's top level.
bool safeMemberName(const QString &name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

QString memberName(const TZIPEntry &e) {
  bool ascii = true;
  for (char c : e.Name) ascii = ascii && uchar(c) < 0x80;
  return (e.Flags & (1 << 11)) || !ascii ? QString::fromUtf8(e.Name) : QString::fromLatin1(e.Name);
}

// Extracts and checks every member ("test all"): false with the reason at the first member
// that is encrypted, packed by another method than stored or deflated, or fails extraction
// (over a size limit, damaged, wrong CRC).
bool testAll(TPKZIP &zip, QString *why, bool *tooLarge) {
  const TZipLimits &limits = zip.Limits();
  qint64 total = 0;
  for (int i = 0; i < int(zip.Entries().size()); ++i) {
    const TZIPEntry &e = zip.Entries()[std::size_t(i)];
    // Over the size limits the member is refused unread: said as such, not as damage.
    if (e.UncompressedSize > std::uint64_t(limits.MaxMemberSize)) {
      *why = QStringLiteral("member too large: %1 (%2 MB; a skin's file may be at most %3 MB)")
                 .arg(memberName(e))
                 .arg(double(e.UncompressedSize) / (1 << 20), 0, 'f', 1)
                 .arg(limits.MaxMemberSize >> 20);
      *tooLarge = true;
      return false;
    }
    total += qint64(e.UncompressedSize);
    if (total > limits.MaxTotalSize) {
      *why = QStringLiteral("the package is too large: its files make more than %1 MB").arg(limits.MaxTotalSize >> 20);
      *tooLarge = true;
      return false;
    }
    if (e.Flags & 1) {
      *why = QStringLiteral("encrypted member: %1").arg(memberName(e));
      return false;
    }
    if (e.Method != 0 && e.Method != 8) {
      *why = QStringLiteral("unsupported compression method %1: %2").arg(e.Method).arg(memberName(e));
      return false;
    }
    if (!zip.Extract(i)) {
      *why = QStringLiteral("damaged member: %1").arg(memberName(e));
      return false;
    }
  }
  return true;
}

// A folder member is read only when it is a regular file (a link is followed to one) of at
// most `cap` bytes, as the player reads folder skins: a device, a FIFO or a huge file is
// refused before anything is read. Opened without blocking, so a FIFO cannot hang the open.
bool readRegularFile(const QString &path, qint64 cap, QByteArray *out, QString *why) {
  // Devices are not even opened: opening some has effects of its own.
  struct stat before;
  if (::stat(QFile::encodeName(path).constData(), &before) == 0 && !S_ISREG(before.st_mode)) {
    *why = QStringLiteral("is not a regular file");
    return false;
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st;
  bool ok = false;
  if (::fstat(fd, &st) != 0)
    *why = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
  else if (!S_ISREG(st.st_mode))
    *why = QStringLiteral("is not a regular file");
  else if (st.st_size > cap)
    *why = QStringLiteral("is too large (more than %1 MB)").arg(cap >> 20);
  else
    ok = true;
  if (ok) {
    out->resize(qsizetype(st.st_size));
    qint64 got = 0;
    while (got < st.st_size) {
      const ssize_t n = ::read(fd, out->data() + got, std::size_t(st.st_size - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    out->resize(qsizetype(got));
  }
  ::close(fd);
  return ok;
}

}  // namespace

struct PackageSource {
  bool folder = false;
  QString location;
  TPKZIP *zip = nullptr;
  // Index of the member named `name`: an exact match, else one without regard to letter case;
  // -1 when none.
  int find(const QString &name) const {
    const std::vector<TZIPEntry> &entries = zip->Entries();
    for (int i = int(entries.size()) - 1; i >= 0; --i)
      if (memberName(entries[std::size_t(i)]) == name) return i;
    for (int i = int(entries.size()) - 1; i >= 0; --i)
      if (memberName(entries[std::size_t(i)]).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  // Bytes of a member; throws when it is missing or cannot be read.
  QByteArray member(const QString &name) const {
    if (!safeMemberName(name)) throw BadPackage{QStringLiteral("the file name \"%1\" leaves the package").arg(name)};
    if (zip) {
      const int i = find(name);
      if (i < 0) throw BadPackage{QStringLiteral("the file \"%1\" is missing").arg(name)};
      return zip->Entries()[std::size_t(i)].Data;
    }
    const QString path = platform::findFileNoCase(location, name);
    if (path.isEmpty()) throw BadPackage{QStringLiteral("the file \"%1\" is missing").arg(name)};
    QByteArray data;
    QString why;
    if (!readRegularFile(path, kMaxMemberBytes, &data, &why))
      throw BadPackage{QStringLiteral("the file \"%1\" %2").arg(name, why), -1, QFileInfo(path).size() > kMaxMemberBytes};
    return data;
  }
  bool has(const QString &name) const {
    if (!safeMemberName(name)) return false;
    return zip ? find(name) >= 0 : !platform::findFileNoCase(location, name).isEmpty();
  }
};

namespace {

// The element readers. A full IMAGE, CTLDEF or Panel table skips the element with its
// children; a full AREA, FONT, button or text table skips that element only. Elements the
// editor does not know (container ids, control types, top-level elements) are skipped with
// their children and counted in `skipped`.
struct ElementReader {
  SkinModel &m;
  const PackageSource &src;
  int skipped = 0;
  // Elements left out because their table was full, by kind (a picture, container or panel
  // takes what it holds with it).
  std::array<int, KindSlider + 1> full{};
  // Pictures left out because a later picture has their id, as "id (file)".
  QStringList ignoredImages;

  // The player takes the last picture of an id (letter case aside) and that picture's own
  // areas: an earlier picture of the id is dropped with its areas, and named.
  void dropEarlierImage(const QString &id) {
    for (auto &img : m.Images) {
      if (!img.Used || img.ID.compare(id, Qt::CaseInsensitive) != 0) continue;
      ignoredImages << QStringLiteral("%1 (%2)").arg(img.ID, img.FileName);
      for (auto &a : m.Areas)
        if (a.Used && a.ImageID == img.ID) a = st_InputArea{};
      img = st_FilesName{};
    }
  }

  void readImage(const pugi::xml_node &n) {
    dropEarlierImage(attr(n, "id"));
    const int slot = m.firstFree(KindImage);
    if (slot < 0) {
      ++full[KindImage];
      return;
    }
    m.CurImage = slot;
    st_FilesName &img = m.Images[slot];
    img.ID = attr(n, "id");
    img.FileName = attr(n, "file");
    // An empty file name holds no picture.
    int shared = -1;
    for (int i = 0; i < kMaxImages && !img.FileName.isEmpty(); ++i)
      if (i != slot && m.Images[i].FileName == img.FileName) shared = i;
    if (img.FileName.isEmpty()) {
      img.bitmap.reset();
    } else if (shared >= 0) {
      img.bitmap = m.Images[shared].bitmap;
    } else {
      QByteArray bytes;
      try {
        bytes = src.member(img.FileName);
      } catch (const BadPackage &e) {
        fail(n, e.why, e.tooLarge);
      }
      if (!bytes.isEmpty()) {
        QImage pic = QImage::fromData(bytes, "BMP");
        if (pic.isNull()) fail(n, QStringLiteral("the file \"%1\" is not a readable bitmap").arg(img.FileName));
        img.bitmap = std::make_shared<QImage>(pic.convertToFormat(QImage::Format_RGB32));
      }
    }
    img.Kind = KindImage;
    img.Used = 1;
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const int a = m.firstFree(KindArea);
      if (a < 0) {
        ++full[KindArea];
        continue;
      }
      m.CurArea = a;
      st_InputArea &area = m.Areas[a];
      area.ID = attr(c, "id");
      area.ImageID = img.ID;
      pair(c, "pos", &area.PosX, &area.PosY);
      pair(c, "size", &area.Width, &area.Height);
      area.Kind = KindArea;
      area.Used = 1;
    }
  }

  void readFont(const pugi::xml_node &n) {
    const int slot = m.firstFree(KindFont);
    if (slot < 0) {
      ++full[KindFont];
      return;
    }
    m.CurFont = slot;
    st_SkinFont &f = m.Fonts[slot];
    f.ID = attr(n, "id");
    ref(n, "img", &f.ImageID, &f.AreaID);
    f.Chars = attr(n, "chars");
    f.Kind = KindFont;
    f.Used = 1;
  }

  void readCtlDef(const pugi::xml_node &n) {
    const QString id = attr(n, "id");
    if (!isContainerId(id)) {
      ++skipped;
      return;
    }
    const int slot = m.firstFree(KindCtlDef);
    if (slot < 0) {
      ++full[KindCtlDef];
      return;
    }
    m.CurParent = {KindCtlDef, slot};
    st_CTLDEF &c = m.ControlTables.CtlDefs[slot];
    c.ID = id;
    ref(n, "bg", &c.BgImageID, &c.BgAreaID);
    pair(n, "size", &c.Width, &c.Height);
    if (attrCount(n) == 5) pair(n, "bgsplit", &c.SplitX, &c.SplitY);
    c.Kind = KindCtlDef;
    c.Used = 1;
    const SlotRef parent{KindCtlDef, slot};
    for (auto ch = n.first_child(); ch; ch = ch.next_sibling()) {
      if (ch.type() != pugi::node_element) continue;
      const char *type = ch.attribute("type").value();
      if (qstrcmp(type, "GfxBtn") == 0) readGfxBtn(ch, parent);
      else if (qstrcmp(type, "Text") == 0) readText(ch, parent);
      else if (qstrcmp(type, "Panel") == 0) readPanel(ch, parent);
      else if (qstrcmp(type, "Seeker") == 0) readSeeker(ch, parent);
      else if (qstrcmp(type, "Slider") == 0) readSlider(ch, parent);
      else ++skipped;
    }
  }

  static void link(const pugi::xml_node &n, int16_t *index, QString *unknown) {
    const QString name = attr(n, "link");
    *index = int16_t(FindCommandIndex(name));
    *unknown = *index < 0 ? name : QString();
  }

  void readGfxBtn(const pugi::xml_node &n, SlotRef parent) {
    const int slot = m.firstFree(KindGfxBtn);
    if (slot < 0) {
      ++full[KindGfxBtn];
      return;
    }
    m.CurGfxBtn = slot;
    st_GfxBtn &b = m.ControlTables.GfxBtns[slot];
    ref(n, "img", &b.ImageID, &b.AreaID);
    link(n, &b.Link, &b.UnknownLink);
    pair(n, "pos", &b.PosX, &b.PosY);
    pair(n, "size", &b.Width, &b.Height);
    b.Parent = parent;
    b.Kind = KindGfxBtn;
    b.Used = 1;
  }

  void readText(const pugi::xml_node &n, SlotRef parent) {
    const int slot = m.firstFree(KindText);
    if (slot < 0) {
      ++full[KindText];
      return;
    }
    m.CurText = slot;
    st_InfText &t = m.ControlTables.Texts[slot];
    t.FontID = attr(n, "font");
    t.Text = attr(n, "text");
    pair(n, "pos", &t.PosX, &t.PosY);
    pair(n, "size", &t.Width, &t.Height);
    const int count = attrCount(n);
    t.FontSize = 8;
    t.TopDelta = 0;
    t.Bold = 1;
    if (count == 10) {
      const QString size = attr(n, "fontsz"), delta = attr(n, "top_delta"), bold = attr(n, "bold");
      if (!size.isEmpty()) t.FontSize = toInt32(n, "fontsz", size);
      if (!delta.isEmpty()) t.TopDelta = toInt32(n, "top_delta", delta);
      if (!bold.isEmpty()) t.Bold = toInt32(n, "bold", bold);
    }
    if (count == 10 || count == 7) {
      ref(n, "bg", &t.BgImageID, &t.BgAreaID);
      pair(n, "bgsplit", &t.SplitX, &t.SplitY);
    }
    t.Parent = parent;
    t.Kind = KindText;
    t.Used = 1;
  }

  void readPanel(const pugi::xml_node &n, SlotRef parent) {
    const int slot = m.firstFree(KindPanel);
    if (slot < 0) {
      ++full[KindPanel];
      return;
    }
    m.CurPanel = slot;
    st_Panel &p = m.ControlTables.Panels[slot];
    ref(n, "bg", &p.BgImageID, &p.BgAreaID);
    pair(n, "pos", &p.PosX, &p.PosY);
    pair(n, "size", &p.Width, &p.Height);
    p.Parent = parent;
    p.ID = QStringLiteral("Panel") + QString::number(slot);
    p.Kind = KindPanel;
    p.Used = 1;
    const SlotRef self{KindPanel, slot};
    for (auto ch = n.first_child(); ch; ch = ch.next_sibling()) {
      if (ch.type() != pugi::node_element) continue;
      const char *type = ch.attribute("type").value();
      if (qstrcmp(type, "GfxBtn") == 0) readGfxBtn(ch, self);
      else if (qstrcmp(type, "Text") == 0) readText(ch, self);
      else ++skipped;
    }
  }

  void readSeeker(const pugi::xml_node &n, SlotRef parent) {
    m.CurSeeker = 0;
    st_Seeker &s = m.ControlTables.Seekers[0];
    pair(n, "pos", &s.PosX, &s.PosY);
    pair(n, "size", &s.Width, &s.Height);
    ref(n, "bg", &s.BgImageID, &s.BgAreaID);
    pair(n, "bgsplit", &s.SplitX, &s.SplitY);
    ref(n, "bgfill", &s.FillImageID, &s.FillAreaID);
    ref(n, "thumb", &s.ThumbImageID, &s.ThumbAreaID);
    ref(n, "lotick", &s.LoTickImageID, &s.LoTickAreaID);
    ref(n, "hitick", &s.HiTickImageID, &s.HiTickAreaID);
    s.FontID = attr(n, "font");
    link(n, &s.Link, &s.UnknownLink);
    s.Parent = parent;
    s.Kind = KindSeeker;
    s.Used = 1;
  }

  void readSlider(const pugi::xml_node &n, SlotRef parent) {
    m.CurSlider = 0;
    st_Slider &s = m.ControlTables.Sliders[0];
    pair(n, "pos", &s.PosX, &s.PosY);
    pair(n, "size", &s.Width, &s.Height);
    ref(n, "bg", &s.BgImageID, &s.BgAreaID);
    pair(n, "bgsplit", &s.SplitX, &s.SplitY);
    ref(n, "bgfill", &s.FillImageID, &s.FillAreaID);
    ref(n, "thumb", &s.ThumbImageID, &s.ThumbAreaID);
    link(n, &s.Link, &s.UnknownLink);
    s.Parent = parent;
    s.Kind = KindSlider;
    s.Used = 1;
  }
};

}  // namespace

SkinPackageReader::SkinPackageReader(SkinModel &model, const TLng &lng, TraceLog *log)
    : m_model(model), m_lng(lng), m_log(log) {}

void SkinPackageReader::trace(const QString &line) {
  if (m_log) m_log->trace(line);
}

bool SkinPackageReader::ParsePair(const QString &text, int16_t *a, int16_t *b) {
  const int comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) return false;
  bool ok1 = false, ok2 = false;
  const int x = text.left(comma).toInt(&ok1), y = text.mid(comma + 1).toInt(&ok2);
  if (!ok1 || !ok2) return false;
  *a = int16_t(uint16_t(uint32_t(x)));
  *b = int16_t(uint16_t(uint32_t(y)));
  return true;
}

void SkinPackageReader::SplitImageArea(const QString &text, QString *image, QString *area) {
  const int dot = text.indexOf(QLatin1Char('.'));
  *image = dot < 0 ? QString() : text.left(dot);
  *area = dot < 0 ? text : text.mid(dot + 1);
}

QString SkinPackageReader::badPackage(const QString &why, bool tooLarge) const {
  return m_lng.get(tooLarge ? "Error.TooLargeQXS" : "Error.BadQXS") + QLatin1Char('\n') + why;
}

QString SkinPackageReader::text(const char *key) const {
  return m_lng.get(key).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

QString SkinPackageReader::encodingErrorMessage(const TLng &lng) {
  return lng.get("Error.XmlEncoding").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(-1072896760);
}

LoadResult SkinPackageReader::loadFolder(const QString &folder) {
  trace(QStringLiteral("+Загружаю скин из директории: ") + folder);
  PackageSource src;
  src.folder = true;
  src.location = folder;
  return load(src);
}

LoadResult SkinPackageReader::loadArchive(const QString &file) {
  PackageSource src;
  src.location = file;
  TPKZIP zip;
  src.zip = &zip;
  // The archive is read where it lies, within the skin reader's limits: an archive or member
  // over them is refused before it is read.
  QFile f(file);
  QString why = QStringLiteral("%1 is not a ZIP archive or is damaged").arg(QFileInfo(file).fileName());
  struct stat st;
  const bool regular = ::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode);
  bool tooLarge = regular && qint64(st.st_size) > zip.Limits().MaxArchiveSize;
  if (!regular) why = QStringLiteral("%1 is not a regular file").arg(file);
  else if (tooLarge)
    why = QStringLiteral("%1 is too large for a skin (%2 MB; at most %3 MB)")
              .arg(QFileInfo(file).fileName())
              .arg(double(st.st_size) / (1 << 20), 0, 'f', 1)
              .arg(zip.Limits().MaxArchiveSize >> 20);
  if (!regular || !f.open(QIODevice::ReadOnly) || f.size() == 0 || !zip.Scan(&f) || !testAll(zip, &why, &tooLarge)) {
    m_model.reset();
    trace(QStringLiteral("Неудалось загрузить скин, возможно битый файл (%1)").arg(why));
    return {false, {badPackage(why, tooLarge)}};
  }
  trace(QStringLiteral("Архив открыт"));
  trace(QStringLiteral("Файлы протестированы"));
  trace(QStringLiteral("+Загружаю скин"));
  return load(src);
}

LoadResult SkinPackageReader::load(PackageSource &src) {
  m_model.reset();
  m_skipped = 0;
  m_full = {};
  m_ignoredImages.clear();
  LoadResult r;
  try {
    if (LoadInterfaceXml(src, r)) {
      r.ok = true;
      m_model.SkinModified = false;
      // What the tables could not hold is named by table, before a save can lose it.
      QStringList full;
      for (int k = KindImage; k <= KindPanel; ++k)
        if (m_full[std::size_t(k)] > 0)
          full << m_lng.get("Error.SkippedFull.Line")
                      .arg(m_lng.get(SkinModel::noSpaceKey(Kind(k))))
                      .arg(SkinModel::capacity(Kind(k)))
                      .arg(m_full[std::size_t(k)]);
      if (!full.isEmpty()) {
        trace(QStringLiteral("Не хватило места в таблицах: ") + full.join(QStringLiteral("; ")));
        r.messages << text("Error.SkippedFull") + QLatin1Char('\n') + full.join(QLatin1Char('\n'));
      }
      if (!m_ignoredImages.isEmpty()) {
        trace(QStringLiteral("Пропущены картинки с повторным id: ") + m_ignoredImages.join(QStringLiteral(", ")));
        r.messages << text("Error.IgnoredImages") + QLatin1Char('\n') + m_ignoredImages.join(QLatin1Char('\n'));
      }
      if (m_skipped > 0) {
        // Skipped elements are not written back: the user is told once.
        trace(QStringLiteral("Пропущено неизвестных элементов: %1").arg(m_skipped));
        QString text = m_lng.get("Error.SkippedElements");
        if (text.isEmpty()) text = QStringLiteral("Unknown elements were skipped and will not be saved:");
        r.messages << text + QLatin1Char(' ') + QString::number(m_skipped);
      }
      trace(QStringLiteral("-Скин загружен"));
      return r;
    }
    // One box: the reason, when there is one, then the general refusal.
    const QString unable = text("Error.UnableToLoadSkin");
    if (r.messages.isEmpty()) r.messages << unable;
    else r.messages.last() += QStringLiteral("\n\n") + unable;
    trace(QStringLiteral("Ошибка загрузки!"));
    trace(QStringLiteral("-Скин не загружен"));
  } catch (const BadPackage &e) {
    trace(QStringLiteral("Неудалось загрузить скин, возможно битый файл (%1)").arg(e.why));
    // Closes the levels the load opened, so later lines keep their indentation.
    if (m_iterating) trace(QStringLiteral("-Закончил перебор всех дочерних узлов"));
    m_iterating = false;
    trace(QStringLiteral("-Скин не загружен"));
    r.messages << badPackage(e.why, e.tooLarge);
  }
  m_model.reset();
  return r;
}

bool SkinPackageReader::LoadInterfaceXml(PackageSource &src, LoadResult &r) {
  QByteArray bytes;
  if (src.zip) {
    if (!src.has(QStringLiteral("interface.xml"))) {
      trace(QStringLiteral("Файл interface.xml не существует"));
      r.messages << m_lng.get("Error.NoInterfaceXML");
      return false;
    }
    bytes = src.member(QStringLiteral("interface.xml"));
    trace(QStringLiteral("Извлёк interface.xml"));
  } else {
    bytes = src.member(QStringLiteral("interface.xml"));
  }

  // Decode to UTF-8 by the byte-order mark or the declared encoding.
  QByteArray utf8;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes.remove(0, 3);
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    const QString text = d(bytes.mid(2));
    bytes = text.toUtf8();
  }
  static const QRegularExpression decl(
      QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
  const QString enc =
      decl.match(QString::fromLatin1(bytes.left(200))).captured(1).toLower();
  if (enc == QLatin1String("windows-1251") || enc == QLatin1String("cp1251")) {
    utf8 = platform::decodeWindows1251(bytes).toUtf8();
  } else if (enc == QLatin1String("iso-8859-1") || enc == QLatin1String("latin1")) {
    utf8 = QString::fromLatin1(bytes).toUtf8();
  } else {
    QStringDecoder d(QStringDecoder::Utf8);
    (void)QString(d(bytes));
    if (d.hasError()) {
      trace(QStringLiteral("Возможно interface.xml не в UTF-8"));
      r.messages << encodingErrorMessage(m_lng);
      return false;
    }
    utf8 = bytes;
  }

  pugi::xml_document doc;
  // Comments and processing instructions are left out, as the player leaves them out.
  const pugi::xml_parse_result pr = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                    pugi::parse_default, pugi::encoding_utf8);
  if (!pr) {
    trace(QStringLiteral("Неудалось загрузить interface.xml (EDomParseError)"));
    // The line where the parser stopped, by number and text; a document cut short stops at
    // its end, after the last line.
    qint64 off = std::clamp<qint64>(qint64(pr.offset), 0, utf8.size());
    // The parser names the last byte of a document that ends too soon: its end is meant.
    if (off >= utf8.size() - 1 && utf8.endsWith('\n')) off = utf8.size();
    const qint64 start = off > 0 ? utf8.lastIndexOf('\n', off - 1) + 1 : 0;
    qint64 end = utf8.indexOf('\n', off);
    if (end < 0) end = utf8.size();
    const int number = 1 + int(utf8.left(start).count('\n'));
    QString line = QString::fromUtf8(utf8.mid(start, end - start)).trimmed();
    if (line.isEmpty()) line = text("Error.ParseXml.End");
    r.messages << text("Error.ParseXml").arg(u8(pr.description()), QString::number(number), line);
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  if (qstrcmp(root.name(), "SKIN") != 0) return false;

  try {
    readSkin(root, src);
  } catch (BadPackage &e) {
    // Where the faulty element starts: its line in the description.
    if (e.offset >= 0) {
      const int line = 1 + int(utf8.left(qsizetype(std::min<ptrdiff_t>(e.offset, utf8.size()))).count('\n'));
      e.why += QStringLiteral(" (interface.xml, line %1)").arg(line);
    }
    throw;
  }
  if (m_readable) {
    m_iterating = false;
    trace(QStringLiteral("-Закончил перебор всех дочерних узлов"));
    // Each font cuts its glyphs; a font with fewer glyphs than characters is said at once
    // (it is kept, so the author can mend it).
    const int image = m_model.CurImage, area = m_model.CurArea;
    for (const st_SkinFont &f : m_model.Fonts) {
      if (!f.Used) continue;
      TOptiFont font;
      font.Chars = f.Chars;
      CopyAreaToBitmap(m_model, &font.Picture, f.ImageID, f.AreaID);
      QString message;
      if (!font.CutGlyphs(&message, &m_lng)) r.messages << message;
    }
    m_model.CurImage = image;
    m_model.CurArea = area;
  }
  return m_readable;
}

void SkinPackageReader::readSkin(const pugi::xml_node &root, PackageSource &src) {
  m_readable = false;
  SkinModel &m = m_model;
  m.SkinInfoData.ID = attr(root, "id");
  m.SkinInfoData.Preview = attr(root, "preview");
  m.SkinInfoData.Ver = attr(root, "ver");
  trace(QStringLiteral("Получил информацию о скине"));
  if (!m.SkinInfoData.Preview.isEmpty()) {
    const QString name = src.zip ? m.SkinInfoData.Preview : QStringLiteral("preview.png");
    if (src.has(name)) {
      m.PreviewStream = src.member(name);
      if (src.zip) trace(QStringLiteral("Извлёк Preview"));
    } else {
      m.SkinInfoData.Preview.clear();
    }
  }

  trace(QStringLiteral("Получил список дочерних узлов"));
  pugi::xml_node child = root.first_child();
  while (child && child.type() != pugi::node_element) child = child.next_sibling();
  if (!is(child, "AUTHOR")) return;
  m.SkinInfoData.Author = attr(child, "name");
  m.SkinInfoData.HomePage = attr(child, "hp");
  m.SkinInfoData.Comments = attr(child, "comments");
  trace(QStringLiteral("Получил информацию о авторе"));
  trace(QStringLiteral("+Начинаю перебор всех дочерних узлов"));
  m_iterating = true;
  ElementReader elements{m, src};

  for (child = child.next_sibling(); child; child = child.next_sibling()) {
    if (is(child, "IMAGE")) elements.readImage(child);
    else if (is(child, "FONT")) elements.readFont(child);
    else if (is(child, "CTLDEF")) elements.readCtlDef(child);
    else if (is(child, "WNDDEF")) {
      m.WndDefMain.ID = attr(child, "id");
      pair(child, "size", &m.WndDefMain.Width, &m.WndDefMain.Height);
    } else if (child.type() == pugi::node_element) {
      ++elements.skipped;
    }
  }
  m_skipped = elements.skipped;
  m_full = elements.full;
  m_ignoredImages = elements.ignoredImages;
  m_readable = true;
}

}  // namespace qx::skineditor
