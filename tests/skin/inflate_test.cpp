// The own DEFLATE decoder against zlib: identical output on a corpus compressed every way zlib
// can (stored, fixed and dynamic blocks, several levels and strategies), the same verdict on
// damaged streams, and safe ends on truncated, overflowing and hostile input.
#include "skin/Inflate.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Compares TInflater and Crc32 with zlib. Test data is compressed by Deflate, then ZlibInflate and
// OwnInflate unpack the same bytes into buffers of the same capacity, and the tests compare
// verdict, bytes consumed and output. Streams that zlib would not write are put together bit by
// bit with TBitWriter or made by flipping bits. The random generators have fixed seeds, so the
// choices they make repeat from run to run.
QByteArray Deflate(const QByteArray &data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream zs{};
  // Negative window bits select raw DEFLATE with a 32 KB window and no zlib header or checksum.
  // ZlibInflate has to use the same -15, or it would look for a header.
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
  // The whole stream is written by a single Z_FINISH call, which returns Z_STREAM_END only if
  // everything fits, so the buffer starts at zlib's own upper bound.
  QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 64, '\0');
  // zlib may declare next_in without const; it does not write to the input.
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(int(zs.total_out));
  deflateEnd(&zs);
  return out;
}

// zlib's verdict: the output when the stream ends properly within `capacity`, else nothing.
bool ZlibInflate(const QByteArray &comp, std::size_t capacity, QByteArray &out) {
  z_stream zs{};
  inflateInit2(&zs, -15);
  out = QByteArray(qsizetype(capacity), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(comp.constData()));
  zs.avail_in = uInt(comp.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = uInt(out.size());
  // With Z_FINISH one call has to do everything. Input that ends early, a full buffer and bad data
  // all return something other than Z_STREAM_END and count as failure.
  const int rc = inflate(&zs, Z_FINISH);
  // Trimmed on failure too, so the caller sees the bytes produced up to that point.
  out.resize(qsizetype(zs.total_out));
  inflateEnd(&zs);
  return rc == Z_STREAM_END;
}

TInflateResult OwnInflate(const QByteArray &comp, std::size_t capacity, QByteArray &out) {
  out = QByteArray(qsizetype(capacity), '\0');
  // A new decoder for each call, so nothing carries over from one stream to the next.
  TInflater inf;
  const TInflateResult r =
      inf.Inflate(reinterpret_cast<const std::uint8_t *>(comp.constData()), std::size_t(comp.size()),
                  reinterpret_cast<std::uint8_t *>(out.data()), capacity);
  // Cut to what was produced whatever the status, which lets the truncation test check partial
  // output.
  out.resize(qsizetype(r.Produced));
  return r;
}

QByteArray RandomBytes(int n, unsigned seed) {
  // The generator's raw output is used without a distribution, because the C++ standard fixes that
  // sequence and the same seed gives the same bytes on every platform.
  std::mt19937 rng(seed);
  QByteArray b(n, '\0');
  for (char &c : b) c = char(rng());
  return b;
}

// Joins words picked at random, which gives many repeated strings at varying distances. The size
// goes slightly past 300000 because whole words are added; callers that need an exact length cut
// it with left().
QByteArray TextCorpus() {
  QByteArray t;
  std::mt19937 rng(7);
  const char *words[] = {"skin", "player", "the ", "window", "caption ", "area", "font", "\n", "<AREA id=\"", "\"/>"};
  while (t.size() < 300000) t += words[rng() % 10];
  return t;
}

// A gradient with text on it, as an uncompressed bitmap. The text depends on the fonts installed,
// so the bytes may differ between machines; tests compare against the data itself, not against
// stored results.
QByteArray BmpCorpus() {
  QImage img(300, 200, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 300, 200);
  g.setColorAt(0, Qt::darkBlue);
  g.setColorAt(1, Qt::yellow);
  p.fillRect(img.rect(), g);
  p.setPen(Qt::white);
  p.drawText(QRect(10, 10, 280, 180), Qt::AlignCenter, QStringLiteral("QX 0123456789"));
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  return bytes;
}

struct TCorpusItem {
  const char *Name;
  QByteArray Data;
};

std::vector<TCorpusItem> Corpus() {
  // Text, noise, a long run and a picture in a row make the statistics change within one stream,
  // and the text part alone is longer than the 32 KB window.
  QByteArray mixed = TextCorpus().left(70000) + RandomBytes(40000, 3) + QByteArray(50000, 'z') + BmpCorpus();
  QByteArray periodic;
  // A period of 7 leads to matches that are longer than their distance, so the copy reads bytes it
  // has itself just written.
  for (int i = 0; i < 100000; ++i) periodic += char("abcdefg"[i % 7]);
  return {
      {"empty", QByteArray()},
      {"one byte", QByteArray("x")},
      {"text", TextCorpus()},
      {"bmp", BmpCorpus()},
      {"random", RandomBytes(200000, 1)},
      {"repetitive", QByteArray(1 << 20, 'a')},
      {"periodic", periodic},
      {"mixed", mixed},
  };
}

struct TMode {
  const char *Name;
  int Level;
  int Strategy;
};
// Level 0 only stores, Z_FIXED rules out dynamic codes, Z_HUFFMAN_ONLY uses no matches and Z_RLE
// only matches at distance 1. Together they send the same data through different paths of the
// decoder.
const TMode Modes[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY},    {"fast", 1, Z_DEFAULT_STRATEGY},   {"default", 6, Z_DEFAULT_STRATEGY},
    {"best", 9, Z_DEFAULT_STRATEGY},      {"fixed", 6, Z_FIXED},             {"huffman", 6, Z_HUFFMAN_ONLY},
    {"rle", 6, Z_RLE},                    {"filtered", 9, Z_FILTERED},
};

}  // namespace

TEST(Inflate, MatchesZlibOnCorpusInEveryBlockKind) {
  for (const TCorpusItem &item : Corpus()) {
    for (const TMode &mode : Modes) {
      SCOPED_TRACE(std::string(item.Name) + " / " + mode.Name);
      const QByteArray comp = Deflate(item.Data, mode.Level, mode.Strategy);
      QByteArray own, ref;
      ASSERT_TRUE(ZlibInflate(comp, std::size_t(item.Data.size()), ref));
      // The capacity is exactly the size of the data. The decoder must still read the end-of-block
      // code with a full buffer and report Done, not OutputFull.
      const TInflateResult r = OwnInflate(comp, std::size_t(item.Data.size()), own);
      EXPECT_EQ(r.Status, TInflateStatus::Done);
      EXPECT_EQ(r.Consumed, std::size_t(comp.size()));
      EXPECT_TRUE(own == ref && own == item.Data) << "output differs";
    }
  }
}

TEST(Inflate, StopsAtTheEndOfTheStreamAndReportsWhatItUsed) {
  const QByteArray data = TextCorpus().left(5000);
  const QByteArray comp = Deflate(data, 6);
  QByteArray out;
  // The buffer has ample room, so only the end of the stream can stop the decoder. Bytes it may
  // have read ahead must not be counted as consumed.
  const TInflateResult r = OwnInflate(comp + QByteArray("trailing bytes"), 100000, out);
  EXPECT_EQ(r.Status, TInflateStatus::Done);
  EXPECT_EQ(r.Consumed, std::size_t(comp.size()));
  EXPECT_EQ(out, data);
}

TEST(Inflate, OutputLimitIsNeverPassed) {
  const QByteArray data = TextCorpus().left(100000);
  for (int level : {0, 1, 9}) {
    const QByteArray comp = Deflate(data, level);
    // 257 is one less than the longest DEFLATE match, 32768 is the window size, and 99999 is a
    // single byte short of the data.
    for (std::size_t cap : {std::size_t(0), std::size_t(1), std::size_t(257), std::size_t(32768),
                            std::size_t(99999)}) {
      // Packs both values into one number: level 9 with a capacity of 257 shows as 9000257.
      SCOPED_TRACE(level * 1000000 + int(cap));
      // Guard bytes after the buffer must survive.
      QByteArray out(qsizetype(cap) + 16, '\x5A');
      TInflater inf;
      const TInflateResult r = inf.Inflate(reinterpret_cast<const std::uint8_t *>(comp.constData()),
                                           std::size_t(comp.size()), reinterpret_cast<std::uint8_t *>(out.data()), cap);
      EXPECT_EQ(r.Status, TInflateStatus::OutputFull);
      // The buffer must be filled right up to the limit; a match that does not fit is written in
      // part, not dropped.
      EXPECT_EQ(r.Produced, cap);
      EXPECT_EQ(out.left(qsizetype(cap)), data.left(qsizetype(cap)));
      EXPECT_EQ(out.mid(qsizetype(cap)), QByteArray(16, '\x5A'));
    }
  }
}

TEST(Inflate, TruncatedStreamsEndWithoutSuccess) {
  const QByteArray data = TextCorpus().left(20000) + RandomBytes(3000, 9);
  for (int level : {0, 1, 9}) {
    // Level 0 gives stored blocks, level 1 is forced to fixed codes, and level 9 leaves the choice
    // to zlib.
    const QByteArray comp = Deflate(data, level, level == 1 ? Z_FIXED : Z_DEFAULT_STRATEGY);
    // Tries every cut in the first 64 bytes, where the block header lies, then every 97th. The cut
    // stays below the full size, so the stream is incomplete each time.
    for (qsizetype cut = 0; cut < comp.size(); cut += (cut < 64 ? 1 : 97)) {
      QByteArray out;
      const TInflateResult r = OwnInflate(comp.left(cut), std::size_t(data.size()), out);
      ASSERT_NE(r.Status, TInflateStatus::Done) << "cut at " << cut;
      EXPECT_LE(r.Consumed, std::size_t(cut));
      // Whatever came out before the end must be a correct beginning of the data.
      EXPECT_EQ(out, data.left(out.size()));
    }
  }
}

// Writes DEFLATE bits: plain values LSB first, Huffman codes MSB first.
class TBitWriter {
public:
  // Used for header fields and extra bits. Bits(1, 1) followed by Bits(2, 2) sets bits 0 and 2,
  // giving the byte 5.
  TBitWriter &Bits(unsigned value, int n) {
    for (int i = 0; i < n; ++i) Put((value >> i) & 1);
    return *this;
  }
  // Used for Huffman codes, where the decoder needs the top bit first: Code(1, 7) writes six zeros
  // and then a one.
  TBitWriter &Code(unsigned code, int len) {
    for (int i = len - 1; i >= 0; --i) Put((code >> i) & 1);
    return *this;
  }
  QByteArray Bytes() const { return FBytes; }

private:
  void Put(unsigned bit) {
    // A new zero byte is added at every eighth bit and filled from its lowest bit up, so unused
    // bits at the end stay zero.
    if (FCount % 8 == 0) FBytes.append('\0');
    if (bit) FBytes[FBytes.size() - 1] = char(FBytes.back() | (1 << (FCount % 8)));
    ++FCount;
  }
  QByteArray FBytes;
  int FCount = 0;
};

TEST(Inflate, MalformedStreams) {
  // One bit marks the last block and two bits give its type: 1 for fixed codes here, 2 for dynamic
  // codes below.
  auto fixedStart = [] { return TBitWriter().Bits(1, 1).Bits(1, 2); };
  auto dynamicStart = [] { return TBitWriter().Bits(1, 1).Bits(2, 2); };
  struct TCase {
    const char *Name;
    QByteArray Stream;
  };
  // In the fixed code, Code(1, 7) is symbol 257, a match of length 3, and Code(0, 5) is distance
  // 1, which is invalid while nothing has been written. Literals start at 0x30, so 0x30 + 'a' is
  // the letter a. Codes from 0xC0 on stand for 280 and up, so 0xC6 is 286. In the stored block the
  // length is 0x0005 and its complement field 0xFF00 instead of 0xFFFA.
  const TCase cases[] = {
      {"block type 3", TBitWriter().Bits(1, 1).Bits(3, 2).Bytes()},
      {"stored length does not match its complement", QByteArray::fromHex("01050000FF") + "hello"},
      {"distance before the start", fixedStart().Code(1, 7).Code(0, 5).Code(0, 7).Bytes()},
      {"distance code 30", fixedStart().Code(0x30 + 'a', 8).Code(1, 7).Code(30, 5).Code(0, 7).Bytes()},
      {"length code 286", fixedStart().Code(0xC6, 8).Code(0, 7).Bytes()},
      {"over-subscribed code-length code", [&] {
         TBitWriter w = dynamicStart();
         // The three counts are stored less 257, 1 and 4, so this announces 257 literal/length
         // codes, 1 distance code and all 19 code-length lengths.
         w.Bits(0, 5).Bits(0, 5).Bits(15, 4);
         // Nineteen codes of one bit each, though one bit can tell only two apart.
         for (int i = 0; i < 19; ++i) w.Bits(1, 3);
         // The zero bytes keep the input from running out, so the stream is rejected for its
         // contents and not for being cut short.
         return w.Bytes() + QByteArray(8, '\0');
       }()},
      {"repeat of a length before the first", [&] {
         // Code-length code: symbols 16 and 0 of length 1 (order 16, 17, 18, 0, ...).
         TBitWriter w = dynamicStart();
         w.Bits(0, 5).Bits(0, 5).Bits(0, 4);
         // Equal lengths are numbered in symbol order, so symbol 0 gets code 0 and symbol 16 gets
         // code 1.
         w.Bits(1, 3).Bits(0, 3).Bits(0, 3).Bits(1, 3);
         w.Code(1, 1).Bits(0, 2);  // symbol 16 first: nothing to repeat
         return w.Bytes() + QByteArray(8, '\0');
       }()},
      {"no end-of-block code", [&] {
         // Code-length code: 0 and 1 of length 1; every literal/length length 1 except ... all 0
         // but two symbols: 0 and 1 (lengths 1), distance 1 code of length 1; 256 has none.
         TBitWriter w = dynamicStart();
         w.Bits(0, 5).Bits(0, 5).Bits(14, 4);  // 18 code-length lengths
         // order: 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
         const int lens[18] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
         for (int l : lens) w.Bits(unsigned(l), 3);
         // symbols: 0 -> code 0, 1 -> code 1
         w.Code(1, 1).Code(1, 1);                      // lit 0, 1: length 1
         // Two lengths before this loop, 255 in it and one after it make 258, the 257
         // literal/length codes and 1 distance code the header announced.
         for (int i = 2; i < 257; ++i) w.Code(0, 1);   // the rest, 256 included: 0
         w.Code(1, 1);                                 // distance 0: length 1
         return w.Bytes() + QByteArray(8, '\0');
       }()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray own, ref;
    const bool zlibOk = ZlibInflate(c.Stream, 1000, ref);
    const TInflateResult r = OwnInflate(c.Stream, 1000, own);
    EXPECT_FALSE(zlibOk);
    // The status must be BadData in particular; running out of input or space would not do.
    EXPECT_EQ(r.Status, TInflateStatus::BadData);
  }
}

// Damaged streams: the decoder never crashes and agrees with zlib on whether the stream is
// good, and when it is, on every byte.
TEST(Inflate, AgreesWithZlibOnDamagedStreams) {
  std::mt19937 rng(12345);
  const QByteArray sources[] = {TextCorpus().left(3000), BmpCorpus().left(4000), RandomBytes(500, 4)};
  int good = 0;
  for (int round = 0; round < 6000; ++round) {
    const QByteArray &src = sources[round % 3];
    QByteArray comp = Deflate(src, int(rng() % 10), (round % 7 == 0) ? Z_FIXED : Z_DEFAULT_STRATEGY);
    const int flips = 1 + int(rng() % 3);
    for (int f = 0; f < flips; ++f) {
      // Two flips may hit the same bit and cancel out, which leaves the stream intact.
      const qsizetype at = qsizetype(rng() % std::uint32_t(comp.size()));
      comp[at] = char(comp[at] ^ (1 << (rng() % 8)));
    }
    // Twice the original size leaves room for damage that lengthens the output. Both decoders get
    // the same limit, since hitting it counts as failure for either.
    const std::size_t cap = std::size_t(src.size()) * 2;
    QByteArray own, ref;
    const bool zlibOk = ZlibInflate(comp, cap, ref);
    const TInflateResult r = OwnInflate(comp, cap, own);
    // Only success or failure is compared, not the kind of failure. Raw DEFLATE has no checksum,
    // so a flipped literal or stored byte can still give a valid stream with different contents.
    ASSERT_EQ(r.Status == TInflateStatus::Done, zlibOk) << "round " << round;
    if (zlibOk) {
      ++good;
      ASSERT_EQ(own, ref) << "round " << round;
    }
  }
  // Makes sure the byte comparison above ran at least once.
  EXPECT_GT(good, 0);
}

TEST(Inflate, Crc32MatchesZlib) {
  for (const TCorpusItem &item : Corpus()) {
    SCOPED_TRACE(item.Name);
    const uLong ref = crc32(0, reinterpret_cast<const Bytef *>(item.Data.constData()), uInt(item.Data.size()));
    EXPECT_EQ(Crc32(item.Data.constData(), std::size_t(item.Data.size())), std::uint32_t(ref));
    // In two pieces.
    const std::size_t half = std::size_t(item.Data.size()) / 3;
    // The first piece is a third of the data despite the variable's name; for an empty item both
    // pieces are empty.
    const std::uint32_t a = Crc32(item.Data.constData(), half);
    // Passing the first result as the third argument continues the checksum, so the two pieces
    // must give the same value as the whole.
    EXPECT_EQ(Crc32(item.Data.constData() + half, std::size_t(item.Data.size()) - half, a), std::uint32_t(ref));
  }
}
