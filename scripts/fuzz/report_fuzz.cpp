// libFuzzer target: a playlist report template file (its first line the dialog's mask, the rest
// the template) expanded for two entries, one with every kind of stream. Values that are text
// with markup never reach an HTML report unescaped.
#include "FuzzSupport.h"
#include "playlist/PlayListReport.h"

#include <cstdlib>

namespace {

TPlayEntryList &entries() {
  static TPlayEntryList list = [] {
    TPlayEntryList l;
    auto a = std::make_unique<TPlayEntry>();
    a->FullPath = QStringLiteral("/m/<i>a&b</i>.mkv");
    a->Title = QStringLiteral("%No%");
    a->Size = 1234567;
    a->Duration = 61000;
    a->InfoRetrieved = a->HasVideo = a->HasAudio = a->HasText = true;
    a->AudioStreams.edit().resize(2);
    a->AudioStreams.edit()[0].Format = QStringLiteral("<i>");
    a->TextStreams.edit().resize(1);
    l.Append(std::move(a));
    auto b = std::make_unique<TPlayEntry>();
    b->FullPath = QStringLiteral("/m/b.mp3");
    l.Append(std::move(b));
    return l;
  }();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  qx::playlist::ReportTemplateMask(bytes);
  const QString templ = qx::playlist::ReportTemplateBody(bytes);
  qx::playlist::ReportContext ctx;
  ctx.reportTime = QStringLiteral("<t>");
  ctx.html = true;
  const QByteArray out = qx::playlist::MakeReport(templ, entries(), ctx);
  // The template has no "<i>" of its own: any in the output came from a value.
  if (!templ.contains(QStringLiteral("<i>"), Qt::CaseInsensitive) && out.contains("<i>")) std::abort();
  return 0;
}
