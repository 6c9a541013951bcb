// libFuzzer target: the skin archive reader and the DEFLATE decoder. Any input must scan and
// extract without a crash, a hang or an allocation past the limits; and the decoder must agree
// with zlib on every raw DEFLATE stream (same verdict, same bytes).
#include "skin/Inflate.h"
#include "skin/SkinPackage.h"

#include <QBuffer>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void CheckAgainstZlib(const std::uint8_t *data, std::size_t size) {
  const std::size_t cap = 1 << 20;
  static std::vector<std::uint8_t> own(cap), ref(cap);
  TInflater inf;
  const TInflateResult r = inf.Inflate(data, size, own.data(), cap);

  z_stream zs{};
  inflateInit2(&zs, -15);
  zs.next_in = const_cast<Bytef *>(data);
  zs.avail_in = uInt(size);
  zs.next_out = ref.data();
  zs.avail_out = uInt(cap);
  const int rc = inflate(&zs, Z_FINISH);
  const std::size_t produced = zs.total_out;
  inflateEnd(&zs);
  const bool zlibOk = rc == Z_STREAM_END;
  if (zlibOk != (r.Status == TInflateStatus::Done)) std::abort();
  if (zlibOk && (produced != r.Produced || std::memcmp(own.data(), ref.data(), produced) != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CheckAgainstZlib(data, size);

  QBuffer buf;
  buf.setData(reinterpret_cast<const char *>(data), qsizetype(size));
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack pack(&buf);
  TZipLimits limits;
  limits.MaxMemberSize = 8 << 20;
  limits.MaxTotalSize = 32 << 20;
  pack.Zip().SetLimits(limits);
  for (int i = 0; i < int(pack.Zip().Entries().size()); ++i) pack.Zip().Extract(i);
  pack.ReadMember(QStringLiteral("interface.xml"));
  return 0;
}
