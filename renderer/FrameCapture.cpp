#include "renderer/FrameCapture.h"

#include "renderer/MpvEngine.h"
#include "renderer/RendererLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace km {

namespace {

// Drawing text needs a GUI application (fonts); without one pictures are left unstamped.
bool canDrawText() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()); }

// A frame of a screenshot-raw answer as an image (bgr0 is Format_RGB32 in memory order).
QImage imageFromNode(const Node &n) {
  const Node *w = n.get("w"), *h = n.get("h"), *stride = n.get("stride"), *format = n.get("format"),
             *data = n.get("data");
  if (!w || !h || !stride || !format || !data || data->format != MPV_FORMAT_BYTE_ARRAY || format->text != "bgr0" ||
      w->integer <= 0 || h->integer <= 0 || stride->integer < w->integer * 4 ||
      int64_t(data->text.size()) < stride->integer * h->integer)
    return {};
  const QImage wrapped(reinterpret_cast<const uchar *>(data->text.data()), int(w->integer), int(h->integer),
                       int(stride->integer), QImage::Format_RGB32);
  return wrapped.copy();
}

// A frame of the engine's picture as the screen shows it (with subtitles); a null image when the
// engine has none or does not answer.
QImage grab(MpvEngine &engine) {
  Node result;
  // A frame is copied in a few milliseconds; a busy machine may take longer.
  if (engine.commandRet({"screenshot-raw", "subtitles"}, result, 500) < 0) return {};
  return imageFromNode(result);
}

QImage grab(mpv_handle *h, const char *mode) {
  if (!h) return {};
  const char *args[] = {"screenshot-raw", mode, nullptr};
  mpv_node result;
  if (mpv_command_ret(h, args, &result) < 0) return {};
  const QImage img = imageFromNode(Node::of(MPV_FORMAT_NODE, &result));
  mpv_free_node_contents(&result);
  return img;
}

void drawOutlined(QPainter &p, const QPointF &at, const QString &text, const QFont &font) {
  QPainterPath path;
  path.addText(at, font, text);
  p.setPen(QPen(Qt::black, 3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.fillPath(path, Qt::white);
}

// The player leaves the time tags in the information text: a shot of a pack is taken at its own
// position, which only this side knows. Tags are matched without regard to case.
QString expandTimeTags(QString info, int64_t posMs, int64_t durMs) {
  info.replace(QStringLiteral("{POSITION}"), FrameCapture::formatTime(posMs), Qt::CaseInsensitive);
  info.replace(QStringLiteral("{DURATION}"), FrameCapture::formatTime(durMs), Qt::CaseInsensitive);
  return info;
}

// With the flag: the time stamp in the top right corner, the information lines from the bottom
// left. Without it the picture stays as it is (the user switched the information off).
void stamp(QImage &img, int64_t posMs, int64_t durMs, bool timeStamp, const QString &template_) {
  if (!timeStamp || !canDrawText()) return;
  const QString info = expandTimeTags(template_, posMs, durMs);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(qMax(10, img.height() / 20));
  const QFontMetrics fm(font);
  const QString t = FrameCapture::formatTime(posMs);
  drawOutlined(p, QPointF(img.width() - fm.horizontalAdvance(t) - 6, fm.ascent() + 4), t, font);
  const QStringList lines = info.split(QLatin1Char('\n'));
  qreal y = img.height() - 6 - (lines.size() - 1) * fm.height();
  if (!info.isEmpty())
    for (const QString &line : lines) {
      drawOutlined(p, QPointF(6, y - fm.descent()), line, font);
      y += fm.height();
    }
}

// A private, invisible mpv instance that decodes frames of one file at given times.
class FrameGrabber {
 public:
  explicit FrameGrabber(const std::string &path) {
    h_ = mpv_create();
    if (!h_) return;
    const char *opts[][2] = {{"config", "no"},     {"terminal", "no"},  {"vo", "null"},
                             {"ao", "null"},       {"aid", "no"},       {"sid", "no"},
                             {"pause", "yes"},     {"idle", "yes"},     {"keep-open", "yes"},
                             {"hr-seek", "yes"},   {"load-scripts", "no"},
                             {"audio-display", "no"}, {"ytdl", "no"},
                             {"load-unsafe-playlists", "no"}};
    for (auto &o : opts) mpv_set_option_string(h_, o[0], o[1]);
    if (mpv_initialize(h_) < 0) return;
    const char *args[] = {"loadfile", path.c_str(), "replace", nullptr};
    if (mpv_command(h_, args) < 0) return;
    ok_ = waitFor(MPV_EVENT_PLAYBACK_RESTART, 10.0);
  }
  ~FrameGrabber() {
    if (h_) mpv_terminate_destroy(h_);
  }
  bool ok() const { return ok_; }
  QImage at(double seconds) {
    const std::string s = std::to_string(seconds);
    const char *args[] = {"seek", s.c_str(), "absolute+exact", nullptr};
    if (mpv_command(h_, args) < 0 || !waitFor(MPV_EVENT_PLAYBACK_RESTART, 5.0)) return {};
    return grab(h_, "video");
  }

 private:
  bool waitFor(mpv_event_id id, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      mpv_event *e = mpv_wait_event(h_, 0.2);
      if (e->event_id == id) return true;
      if (e->event_id == MPV_EVENT_END_FILE || e->event_id == MPV_EVENT_SHUTDOWN) return false;
    }
    return false;
  }
  mpv_handle *h_ = nullptr;
  bool ok_ = false;
};

QString sizeText(qint64 bytes) {
  if (bytes >= (qint64(1) << 30)) return QString::asprintf("%.2f GB", bytes / double(1 << 30));
  if (bytes >= (1 << 20)) return QString::asprintf("%.2f MB", bytes / double(1 << 20));
  if (bytes >= 1024) return QString::asprintf("%.2f KB", bytes / 1024.0);
  return QString::number(bytes) + QStringLiteral(" Byte(s)");
}

QString u16(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }

}  // namespace

QString FrameCapture::formatTime(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  return QString::asprintf("%d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

QString FrameCapture::extension(int formatCode) {
  switch (formatCode) {
    case KM_PICTURE_BMP: return QStringLiteral("bmp");
    case KM_PICTURE_JPEG: return QStringLiteral("jpg");
    default: return QStringLiteral("png");
  }
}

namespace {

bool writeAll(int fd, const QByteArray &data) {
  for (qsizetype at = 0; at < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
  }
  return true;
}

// `name` cut to at most `maxBytes`, never inside a UTF-8 character.
QByteArray cutName(const QByteArray &name, qsizetype maxBytes) {
  qsizetype cut = std::clamp<qsizetype>(maxBytes, 0, name.size());
  while (cut > 0 && cut < name.size() && (uchar(name[cut]) & 0xC0) == 0x80) --cut;
  return name.left(cut);
}

// The mkstemp template beside `path`: its name + ".tmp-XXXXXX", the name cut so that the whole
// fits the longest file name of 255 bytes.
QByteArray temporaryName(const QByteArray &path) {
  static constexpr char kSuffix[] = ".tmp-XXXXXX";
  const qsizetype slash = path.lastIndexOf('/');
  return path.left(slash + 1) + cutName(path.mid(slash + 1), 255 - qsizetype(sizeof kSuffix - 1)) + kSuffix;
}

}  // namespace

bool FrameCapture::writeImage(const QImage &image, const QString &path, int formatCode, int quality,
                              Existing existing) {
  if (image.isNull() || path.isEmpty()) return false;
  const QByteArray fmt = formatCode == KM_PICTURE_BMP    ? QByteArrayLiteral("bmp")
                         : formatCode == KM_PICTURE_JPEG ? QByteArrayLiteral("jpeg")
                                                         : QByteArrayLiteral("png");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, fmt);
  if (formatCode == KM_PICTURE_JPEG) writer.setQuality(quality > 0 && quality <= 100 ? quality : 90);
  if (!writer.write(image)) {
    logLine("cannot make picture " + path.toStdString() + ": " + writer.errorString().toStdString());
    return false;
  }
  const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  // Made with the usual 0666 less the umask (mkstemp's files are private to the user).
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temporaryName(target);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (qsizetype i = temp.size() - 6; i < temp.size(); ++i)
      temp[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool ok = fd >= 0;
  if (ok) {
    ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok && existing == Existing::Replace) {
    ok = ::rename(temp.constData(), target.constData()) == 0;
  } else if (ok) {
    // Renamed only when no entry has the name; where the file system cannot say so in the
    // rename, a hard link does (it fails on a taken name too).
    ok = ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    if (!ok && (errno == EINVAL || errno == ENOSYS)) ok = ::link(temp.constData(), target.constData()) == 0;
  }
  if (!ok) {
    const int e = errno;
    logLine("cannot write picture " + path.toStdString() + ": " + std::strerror(e));
  }
  if (fd >= 0) ::unlink(temp.constData());  // gone already when renamed
  return ok;
}

QImage FrameCapture::currentFrame() {
  if (!engine_.loaded()) return {};
  engine_.settle();  // the picture of a seek under way, not the one before it
  engine_.awaitChangedPicture();  // the colour or flip just asked for, not the one before it
  QImage img = grab(engine_);
  // Right after an open or a seek the frame may not be there yet (an engine that does not answer
  // has none to give).
  for (int i = 0; i < 10 && img.isNull() && engine_.answering(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    img = grab(engine_);
  }
  return img;
}

HRESULT FrameCapture::saveScreenshot(const QString &path, int formatCode, bool timeStamp,
                                     const QString &info) {
  QImage img = currentFrame();
  if (img.isNull()) return E_FAIL;
  double pos = 0, dur = 0;
  engine_.getDouble("time-pos", pos);
  engine_.getDouble("duration", dur);
  stamp(img, int64_t(pos * 1000), int64_t(dur * 1000), timeStamp, info);
  return writeImage(img, path, formatCode, 90, Existing::Keep) ? S_OK : E_FAIL;
}

HRESULT FrameCapture::saveScreenshotsPack(const QString &base, int formatCode, int count,
                                          bool timeStamp, const QString &info) {
  if (!engine_.loaded() || count <= 0) return E_FAIL;
  double dur = 0;
  if (!engine_.duration(dur) || dur <= 0) return E_FAIL;
  QString prefix = base;
  if (QFileInfo(base).isDir() || base.endsWith(QLatin1Char('/'))) {
    QDir().mkpath(base);
    QString media = QFileInfo(QString::fromStdString(engine_.mediaPath())).completeBaseName();
    // A long media name gives up its end, so that "<name>_<number>.<ext>" fits 255 bytes.
    const qsizetype tail = QStringLiteral("_%1.").arg(count, 3, 10, QLatin1Char('0')).size() + extension(formatCode).size();
    media = QString::fromUtf8(cutName(media.toUtf8(), 255 - tail));
    prefix = QDir(base).filePath(media.isEmpty() ? QStringLiteral("shot") : media) + QLatin1Char('_');
  }
  bool paused = true;
  engine_.getFlag("pause", paused);
  engine_.setFlag("pause", true);
  int written = 0;
  for (int i = 1; i <= count; ++i) {
    const double t = dur * i / (count + 1);
    if (!engine_.seek(t, true)) continue;
    QImage img = grab(engine_);
    if (img.isNull()) continue;
    stamp(img, int64_t(t * 1000), int64_t(dur * 1000), timeStamp, info);
    const QString file = prefix + QString::asprintf("%03d.", i) + extension(formatCode);
    if (writeImage(img, file, formatCode)) ++written;
  }
  engine_.setFlag("pause", paused);
  return written == count ? S_OK : E_FAIL;
}

HRESULT FrameCapture::saveThumbnails(const TThumbnailParams &p) {
  const QString target = u16(p.Path);
  // The media and its length as the engine knows them: the window's short reads of the core
  // come back empty while the engine is busy.
  const std::string media = engine_.mediaPath();
  if (target.isEmpty() || media.empty() || p.Rows <= 0 || p.Cols <= 0 || p.Rows * p.Cols > 400)
    return E_INVALIDARG;
  double dur = 0;
  if (!engine_.duration(dur) || dur <= 0) return E_FAIL;

  FrameGrabber grabber(media);
  if (!grabber.ok()) return E_FAIL;
  const int n = p.Rows * p.Cols;
  std::vector<QImage> frames;
  for (int i = 0; i < n; ++i) frames.push_back(grabber.at(dur * (i + 0.5) / n));

  // Layout: the sheet is `Width` pixels wide; cells keep the video's aspect ratio.
  const int gap = 8;
  const int sheetW = p.Width >= 100 && p.Width <= 10000 ? p.Width : 1024;
  const int cellW = qMax(16, (sheetW - gap * (p.Cols + 1)) / p.Cols);
  int vw = 0, vh = 0;
  for (const QImage &f : frames)
    if (!f.isNull()) {
      vw = f.width();
      vh = f.height();
      break;
    }
  if (!vw) return E_FAIL;
  const int cellH = qMax(9, cellW * vh / vw);
  const bool text = canDrawText();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const int lineH = text ? QFontMetrics(font).height() : 0;

  QStringList header;
  if (text) {
    const QFileInfo fi(QString::fromStdString(media));
    header << u16(p.LabelFileName) + QLatin1Char(' ') + fi.fileName()
           << u16(p.LabelFileSize) + QLatin1Char(' ') + sizeText(fi.size())
           << u16(p.LabelDuration) + QLatin1Char(' ') + formatTime(int64_t(dur * 1000));
    const QString video = QString::fromStdString(engine_.getString("video-format"));
    if (!video.isEmpty())
      header << u16(p.LabelVideo) + QLatin1Char(' ') + video + QString::asprintf(" %dx%d", vw, vh);
    const QString audio = QString::fromStdString(engine_.getString("audio-codec-name"));
    if (!audio.isEmpty()) header << u16(p.LabelAudio) + QLatin1Char(' ') + audio;
    if (!u16(p.Note).isEmpty()) header << u16(p.LabelAddition) + QLatin1Char(' ') + u16(p.Note);
  }
  const int headerH = text ? gap + header.size() * lineH : 0;
  const int footerH = text ? lineH + gap : 0;
  QImage sheet(gap + p.Cols * (cellW + gap), headerH + gap + p.Rows * (cellH + gap) + footerH,
               QImage::Format_RGB32);
  sheet.fill(QColor(37, 41, 47));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (text) {
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int i = 0; i < header.size(); ++i)
      painter.drawText(gap, gap + i * lineH + QFontMetrics(font).ascent(), header[i]);
    painter.drawText(gap, sheet.height() - gap - QFontMetrics(font).descent(),
                     QStringLiteral("QX ") + u16(p.Version) +
                         (p.Build ? QStringLiteral(" build ") + QString::number(p.Build) : QString()));
  }
  for (int i = 0; i < n; ++i) {
    const QRect cell(gap + (i % p.Cols) * (cellW + gap), headerH + gap + (i / p.Cols) * (cellH + gap),
                     cellW, cellH);
    if (frames[i].isNull()) {
      painter.fillRect(cell, Qt::black);
      continue;
    }
    painter.drawImage(cell, frames[i]);
    if (text) {
      QFont small = font;
      small.setPixelSize(qMax(9, cellH / 8));
      QPainterPath path;
      path.addText(cell.right() - QFontMetrics(small).horizontalAdvance(QStringLiteral("0:00:00")) - 4,
                   cell.bottom() - 4, small, formatTime(int64_t(dur * (i + 0.5) / n * 1000)));
      painter.setPen(QPen(Qt::black, 2));
      painter.drawPath(path);
      painter.fillPath(path, Qt::white);
    }
  }
  painter.end();
  return writeImage(sheet, target, p.FormatCode, p.Quality) ? S_OK : E_FAIL;
}

}  // namespace km
