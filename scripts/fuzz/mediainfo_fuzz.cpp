// libFuzzer target: media-information values as the renderer library hands them over (read
// from untrusted media files) going into a playlist entry, with the title rule, the title
// template, the information text and the codec summary made from them. The input's lines
// are the answers to the keys, in the order they are asked for (cycling); the first line is
// also the title template.
#include "playlist/MediaInfo.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

class LineSource : public TMediaInfoSource {
 public:
  explicit LineSource(QStringList lines) : lines_(std::move(lines)) {}
  bool Open(const QString &) override { return true; }
  QString Get(int, int, const QString &) override {
    if (lines_.isEmpty()) return QString();
    return lines_.at(next_++ % lines_.size());
  }
  void Close() override {}

 private:
  QStringList lines_;
  qsizetype next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const QStringList lines = text.split(QLatin1Char('\n'));
  LineSource source(lines);
  TPlayEntry entry;
  entry.FullPath = QStringLiteral("/media/clip.mkv");
  RetrieveInfo(&entry, source, {});
  if (entry.Title.isEmpty()) __builtin_trap();  // the rule always gives a title
  TTitleContext ctx;
  ctx.count = 3;
  ctx.current = 1;
  ctx.position = InfoNumber(lines.value(1));
  ctx.mediaDuration = entry.Duration;
  ctx.fileLoaded = true;
  ctx.audioStreamIndex = int(InfoNumber(lines.value(2)) % 1000);
  FormatTitleText(lines.value(0), entry, ctx, false);
  FormatTitleText(lines.value(0), entry, ctx, true);
  InfoText(entry, entry.Duration, {});
  CodecsText(entry);
  FormatFileSize(InfoNumber(lines.value(3)));
  return 0;
}
