// libFuzzer target: the AviSynth template from the program's plugin folder, decoded (byte-order
// mark, UTF-16 guess, UTF-8, code page) and expanded with a media path and the plugin folder
// taken from the input too. Any bytes give a script text, never a crash.
#include "FuzzSupport.h"
#include "playback/AviSynthScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  // The first line names the media file, the rest is the template.
  const qsizetype eol = bytes.indexOf('\n');
  const QString media = QString::fromUtf8(eol < 0 ? QByteArray() : bytes.left(eol));
  const QString text = decodeAviSynthTemplate(eol < 0 ? bytes : bytes.mid(eol + 1));
  const QString script = ExpandAviSynthTemplate(text, media, QStringLiteral("/opt/qx/Plugins/AviSynth"));
  (void)script.size();
  return 0;
}
