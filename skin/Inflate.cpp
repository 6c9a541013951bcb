/*
 * Decodes raw DEFLATE data from one memory buffer into another and computes CRC-32 checksums. A
 * decoder object lives for one call: its main loop reads each block header, then copies stored
 * bytes or decodes symbols through lookup tables, which are either the shared fixed ones or built
 * from the block itself. All steps share one bit buffer and the input and output positions, so
 * each must leave them exactly at the next unread bit. Any status other than Done ends the run,
 * and the result still tells how much was consumed and produced. The checksum is separate;
 * decoding does not compute it.
 */
#include "skin/Inflate.h"

#include <cstring>
#include <memory>

namespace {

// ---- decode table entries -------------------------------------------------------------------
// bits 0-4: code length (bits to drop); bits 5-7: kind; bits 8-11: extra bits (or subtable
// bits for a pointer); bits 16-31: value (literal, base length/distance, subtable start).
enum : std::uint32_t { KLiteral = 0, KBase = 1, KPointer = 2, KEnd = 3, KInvalid = 4 };

// A length symbol with base 11, one extra bit and a 7-bit code packs to 0x000B0127. The value has
// 16 bits, enough for the largest distance base, 24577, and for every subtable start.
constexpr std::uint32_t MakeEntry(std::uint32_t kind, std::uint32_t len, std::uint32_t extra,
                                  std::uint32_t value) {
  return len | (kind << 5) | (extra << 8) | (value << 16);
}
inline std::uint32_t ELen(std::uint32_t e) { return e & 31; }
inline std::uint32_t EKind(std::uint32_t e) { return (e >> 5) & 7; }
inline std::uint32_t EExtra(std::uint32_t e) { return (e >> 8) & 15; }
inline std::uint32_t EValue(std::uint32_t e) { return e >> 16; }

// Codes up to the root width need one lookup; longer ones go through a pointer entry to a
// subtable.
constexpr unsigned LitRoot = 11;
constexpr unsigned DistRoot = 8;
constexpr unsigned CodeLenRoot = 7;
// Root table plus the largest possible subtables (each code longer than the root bits owns at
// most one subtable of at most 2^(15 - root) entries).
constexpr std::size_t LitTableSize = (1u << LitRoot) + 288 * (1u << (15 - LitRoot));
constexpr std::size_t DistTableSize = (1u << DistRoot) + 32 * (1u << (15 - DistRoot));
// Code length codes have at most 7 bits, since their lengths are sent in 3 bits, so this table
// needs no subtables.
constexpr std::size_t CodeLenTableSize = 1u << CodeLenRoot;

// Indexed by symbol - 257: symbol 266 has base 13 and one extra bit, so it means 13 or 14.
constexpr std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol: symbol 4 has base 5 and one extra bit, so it means 5 or 6.
constexpr std::uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the code length lengths; those left off the end stay 0.
constexpr std::uint8_t CodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class TTableKind { CodeLengths, LitLen, Dist };

// The entry a symbol decodes to, without its code length.
std::uint32_t SymbolEntry(TTableKind kind, unsigned sym) {
  switch (kind) {
  case TTableKind::CodeLengths:
    return MakeEntry(KLiteral, 0, 0, sym);
  case TTableKind::LitLen:
    if (sym < 256) return MakeEntry(KLiteral, 0, 0, sym);
    if (sym == 256) return MakeEntry(KEnd, 0, 0, 0);
    if (sym < 286) return MakeEntry(KBase, 0, LengthExtra[sym - 257], LengthBase[sym - 257]);
    // Symbols 286 and 287 have codes in the fixed table but no meaning; Codes reports BadData for
    // them.
    return MakeEntry(KInvalid, 0, 0, 0);
  case TTableKind::Dist:
    if (sym < 30) return MakeEntry(KBase, 0, DistExtra[sym], DistBase[sym]);
    return MakeEntry(KInvalid, 0, 0, 0);
  }
  return MakeEntry(KInvalid, 0, 0, 0);
}

// Huffman codes are packed starting from their top bit, while the bit buffer is read from its low
// end, so a table index needs the code reversed: 110 becomes 011.
unsigned ReverseBits(unsigned code, unsigned len) {
  unsigned r = 0;
  for (unsigned i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// Builds a canonical Huffman decode table from `count` code lengths. Returns false for an
// over-subscribed set, and for an incomplete one except where the format allows it (a code of
// a single length-1 symbol, or no symbols at all for literal/length and distance codes).
bool BuildTable(TTableKind kind, const std::uint8_t *lengths, unsigned count, unsigned root,
                std::uint32_t *table, std::size_t capacity) {
  unsigned lenCount[16] = {};
  // Lengths must be 15 or less, the last index of this array.
  for (unsigned s = 0; s < count; ++s) lenCount[lengths[s]]++;
  lenCount[0] = 0;
  unsigned maxLen = 15;
  while (maxLen > 0 && lenCount[maxLen] == 0) --maxLen;

  const std::uint32_t invalid = MakeEntry(KInvalid, 1, 0, 0);
  const std::size_t rootSize = std::size_t(1) << root;
  // A block of literals alone may have no distance codes; the invalid entries then turn any
  // attempt to use one into an error.
  if (maxLen == 0) {
    if (kind == TTableKind::CodeLengths) return false;
    for (std::size_t i = 0; i < rootSize; ++i) table[i] = invalid;
    return true;
  }
  // `left` counts the codes still free at each length. Lengths 1, 2, 2 give 1, then 0, a complete
  // set; three codes of length 1 give -1.
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left <<= 1;
    left -= int(lenCount[len]);
    if (left < 0) return false;  // over-subscribed
  }
  if (left > 0 && (kind == TTableKind::CodeLengths || maxLen != 1)) return false;  // incomplete

  // Symbols in canonical order (by length, then by symbol).
  unsigned offsets[17] = {};
  // A counting sort: lengths 2, 1, 2 for symbols 0, 1, 2 give the order 1, 0, 2. The sort advances
  // the offsets of lengths 1 to 15 only, so offsets[16] still holds the number of used symbols
  // afterwards.
  for (unsigned len = 1; len <= 15; ++len) offsets[len + 1] = offsets[len] + lenCount[len];
  std::uint16_t sorted[288];
  for (unsigned s = 0; s < count; ++s)
    if (lengths[s]) sorted[offsets[lengths[s]]++] = std::uint16_t(s);

  for (std::size_t i = 0; i < rootSize; ++i) table[i] = invalid;

  // Codes of each length not yet placed; this drives both the step to the next length and the
  // subtable sizes.
  unsigned remaining[16];
  std::memcpy(remaining, lenCount, sizeof remaining);
  unsigned code = 0;  // canonical code of the current symbol, MSB first
  unsigned len = 1;
  while (len <= 15 && remaining[len] == 0) ++len;
  std::size_t next = rootSize;  // where the next subtable goes
  unsigned curPrefix = ~0u;
  std::size_t subBase = 0;
  unsigned subBits = 0;
  const unsigned total = offsets[16];
  for (unsigned i = 0; i < total; ++i) {
    const unsigned sym = sorted[i];
    const unsigned rev = ReverseBits(code, len);
    if (len <= root) {
      const std::uint32_t e = SymbolEntry(kind, sym) | len;
      // The bits above a short code belong to whatever follows, so its entry is repeated for all
      // their values: a 3-bit code fills 256 slots of an 11-bit root.
      for (std::size_t k = rev; k < rootSize; k += std::size_t(1) << len) table[k] = e;
    } else {
      // The root bits are read first. Canonical order keeps codes with the same prefix together,
      // so a changed prefix means the previous subtable is finished.
      const unsigned prefix = rev & unsigned(rootSize - 1);
      if (prefix != curPrefix) {
        // A new subtable: wide enough for every code that shares this prefix.
        curPrefix = prefix;
        subBits = len - root;
        // Widens until the remaining codes fill the subtable or maxLen is reached. With root 11,
        // one 12-bit and two 13-bit codes left, room goes 2, 1, then 2 at two bits, giving 4
        // entries.
        int room = 1 << subBits;
        while (subBits + root < maxLen) {
          room -= int(remaining[subBits + root]);
          if (room <= 0) break;
          ++subBits;
          room <<= 1;
        }
        subBase = next;
        next += std::size_t(1) << subBits;
        // Must come before the fill below, which would otherwise write past the table.
        if (next > capacity) return false;
        for (std::size_t k = subBase; k < next; ++k) table[k] = invalid;
        table[prefix] = MakeEntry(KPointer, root, subBits, std::uint32_t(subBase));
      }
      // The decoder has already dropped the root bits when it reads this entry, so only the rest
      // of the length is stored.
      const std::uint32_t e = SymbolEntry(kind, sym) | (len - root);
      for (std::size_t k = rev >> root; k < (std::size_t(1) << subBits); k += std::size_t(1) << (len - root))
        table[subBase + k] = e;
    }
    remaining[len]--;
    // Next canonical code.
    ++code;
    // A longer code continues from the previous one with zero bits appended: lengths 1, 2, 2 give
    // 0, 10, 11.
    while (len <= 15 && remaining[len] == 0) {
      ++len;
      code <<= 1;
    }
  }
  return true;
}

// The fixed literal/length and distance tables, built once.
struct TFixedTables {
  std::uint32_t Lit[LitTableSize];
  std::uint32_t Dist[DistTableSize];
  TFixedTables() {
    std::uint8_t lens[288];
    for (int i = 0; i < 144; ++i) lens[i] = 8;
    for (int i = 144; i < 256; ++i) lens[i] = 9;
    for (int i = 256; i < 280; ++i) lens[i] = 7;
    for (int i = 280; i < 288; ++i) lens[i] = 8;
    BuildTable(TTableKind::LitLen, lens, 288, LitRoot, Lit, LitTableSize);
    std::uint8_t dl[32];
    // All 32 symbols get a length although 30 and 31 are invalid, because BuildTable refuses an
    // incomplete set of 5-bit codes.
    for (auto &d : dl) d = 5;
    BuildTable(TTableKind::Dist, dl, 32, DistRoot, Dist, DistTableSize);
  }
};

// Built on first use; C++ guarantees that concurrent first callers wait for one initialization.
const TFixedTables &FixedTables() {
  static const TFixedTables tables;
  return tables;
}

// ---- the decoder ----------------------------------------------------------------------------
class TDecoder {
public:
  TDecoder(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outCap)
      : FInBegin(in), FIn(in), FInEnd(in + inSize), FOutBegin(out), FOut(out), FOutEnd(out + outCap) {}

  TInflateResult Run();

private:
  // Keeps at least 56 valid bits in the buffer. Past the end of the input it feeds zero bytes
  // and counts them, so decoding always ends.
  inline void Refill() {
    // Loads 8 bytes but advances only by the whole bytes that fit: with FCount 20 it moves 5 bytes
    // and FCount becomes 60. Bits above FCount may already be set; the next load ORs the same bits
    // there again, which changes nothing.
    if (FInEnd - FIn >= 8) {
      std::uint64_t w;
      std::memcpy(&w, FIn, 8);  // little-endian host
      FBits |= w << FCount;
      FIn += (63 - FCount) >> 3;
      FCount |= 56;
    } else {
      while (FCount < 56) {
        if (FIn < FInEnd)
          FBits |= std::uint64_t(*FIn++) << FCount;
        else
          ++FOverrun;
        FCount += 8;
      }
    }
  }
  // n must not exceed FCount, or the unsigned count would wrap.
  inline void Drop(unsigned n) {
    FBits >>= n;
    FCount -= n;
  }
  inline std::uint32_t Peek(unsigned n) const { return std::uint32_t(FBits & ((std::uint64_t(1) << n) - 1)); }
  // Bits taken from the input so far, counting fed zero bytes.
  std::size_t BitsUsed() const { return (std::size_t(FIn - FInBegin) + FOverrun) * 8 - FCount; }
  // Zero bytes waiting in the buffer are no error; only using them is. A 2-byte input gets 5 fed
  // bytes at the first refill, but this stays false until more than 16 bits are taken.
  bool Overran() const { return FOverrun && BitsUsed() > std::size_t(FInEnd - FInBegin) * 8; }

  TInflateResult Finish(TInflateStatus status) const {
    TInflateResult r;
    r.Status = status;
    const std::size_t inBytes = std::size_t(FInEnd - FInBegin);
    // A partly used last byte counts as consumed: 10 bits make 2 bytes.
    const std::size_t used = (BitsUsed() + 7) / 8;
    r.Consumed = used < inBytes ? used : inBytes;
    r.Produced = std::size_t(FOut - FOutBegin);
    return r;
  }

  TInflateStatus Stored();
  TInflateStatus ReadDynamicTables();
  TInflateStatus Codes(const std::uint32_t *lit, const std::uint32_t *dist);

  const std::uint8_t *FInBegin, *FIn, *FInEnd;
  std::uint8_t *FOutBegin, *FOut, *FOutEnd;
  std::uint64_t FBits = 0;
  unsigned FCount = 0;
  std::size_t FOverrun = 0;
  // Filled by ReadDynamicTables for each dynamic block and not initialized before; Run passes them
  // to Codes only after that succeeds.
  std::uint32_t FLit[LitTableSize];
  std::uint32_t FDist[DistTableSize];
};

TInflateStatus TDecoder::Stored() {
  // Go to the byte boundary and give the whole bytes of the bit buffer back to the input.
  Drop(FCount & 7);
  const std::size_t back = FCount >> 3;
  // Fed zero bytes are the last ones in the buffer. With 6 whole bytes left and 2 of them fed, the
  // input steps back 4; more fed than left means that some were already used.
  if (FOverrun > back) return TInflateStatus::InputEnded;
  const std::size_t realBack = back - FOverrun;
  FIn -= realBack;
  FOverrun = 0;
  // Bits above FCount must go too, since Refill ORs into the buffer and would mix them with the
  // data after the block.
  FBits = 0;
  FCount = 0;
  if (FInEnd - FIn < 4) {
    FIn = FInEnd;
    return TInflateStatus::InputEnded;
  }
  const unsigned len = unsigned(FIn[0]) | (unsigned(FIn[1]) << 8);
  const unsigned nlen = unsigned(FIn[2]) | (unsigned(FIn[3]) << 8);
  FIn += 4;
  // The length is sent twice, the second time inverted, so a mismatch shows damaged data.
  if (len != (~nlen & 0xFFFF)) return TInflateStatus::BadData;
  std::size_t n = len;
  TInflateStatus status = TInflateStatus::Done;
  // A short input or output still gets the bytes that fit: with length 100, 60 bytes of input and
  // room for 40, it copies 40 and reports OutputFull.
  if (std::size_t(FInEnd - FIn) < n) {
    n = std::size_t(FInEnd - FIn);
    status = TInflateStatus::InputEnded;
  }
  if (std::size_t(FOutEnd - FOut) < n) {
    n = std::size_t(FOutEnd - FOut);
    status = TInflateStatus::OutputFull;
  }
  std::memcpy(FOut, FIn, n);
  FOut += n;
  FIn += n;
  return status;
}

TInflateStatus TDecoder::ReadDynamicTables() {
  Refill();
  const unsigned nlit = Peek(5) + 257;
  Drop(5);
  const unsigned ndist = Peek(5) + 1;
  Drop(5);
  const unsigned nclen = Peek(4) + 4;
  Drop(4);
  // The 5-bit fields can express up to 288 and 32, more than the format defines and more than
  // `lens` holds.
  if (nlit > 286 || ndist > 30) return TInflateStatus::BadData;

  std::uint8_t clens[19] = {};
  for (unsigned i = 0; i < nclen; ++i) {
    if (FCount < 3) Refill();
    clens[CodeLenOrder[i]] = std::uint8_t(Peek(3));
    Drop(3);
  }
  std::uint32_t ctable[CodeLenTableSize];
  if (!BuildTable(TTableKind::CodeLengths, clens, 19, CodeLenRoot, ctable, CodeLenTableSize))
    return Overran() ? TInflateStatus::InputEnded : TInflateStatus::BadData;

  // Both sets share one array because a repeat may run from the literal/length part into the
  // distance part.
  std::uint8_t lens[286 + 30] = {};
  unsigned i = 0;
  while (i < nlit + ndist) {
    // One step takes at most 14 bits: a 7-bit code and 7 repeat bits.
    if (FCount < 16) Refill();
    const std::uint32_t e = ctable[Peek(CodeLenRoot)];
    if (EKind(e) == KInvalid) return TInflateStatus::BadData;
    Drop(ELen(e));
    const unsigned sym = EValue(e);
    if (sym < 16) {
      lens[i++] = std::uint8_t(sym);
      continue;
    }
    unsigned repeat;
    std::uint8_t value = 0;
    // 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 writes 3 to 10
    // zeros and 18 writes 11 to 138.
    if (sym == 16) {
      if (i == 0) return TInflateStatus::BadData;
      value = lens[i - 1];
      repeat = 3 + Peek(2);
      Drop(2);
    } else if (sym == 17) {
      repeat = 3 + Peek(3);
      Drop(3);
    } else {
      repeat = 11 + Peek(7);
      Drop(7);
    }
    if (i + repeat > nlit + ndist) return TInflateStatus::BadData;
    while (repeat--) lens[i++] = value;
  }
  // Tested before the lengths are judged, so that a cut-off input is not reported as bad data.
  if (Overran()) return TInflateStatus::InputEnded;
  if (lens[256] == 0) return TInflateStatus::BadData;  // no end-of-block code
  if (!BuildTable(TTableKind::LitLen, lens, nlit, LitRoot, FLit, LitTableSize)) return TInflateStatus::BadData;
  if (!BuildTable(TTableKind::Dist, lens + nlit, ndist, DistRoot, FDist, DistTableSize))
    return TInflateStatus::BadData;
  return TInflateStatus::Done;
}

TInflateStatus TDecoder::Codes(const std::uint32_t *lit, const std::uint32_t *dist) {
  for (;;) {
    // One refill covers the longest match: 15 + 5 bits for the length and 15 + 13 for the
    // distance, 48 of at least 56.
    Refill();
    std::uint32_t e = lit[Peek(LitRoot)];
    // The entry gives the subtable's start and index width; the code's remaining bits select
    // within it.
    if (EKind(e) == KPointer) {
      Drop(LitRoot);
      e = lit[EValue(e) + Peek(EExtra(e))];
    }
    Drop(ELen(e));
    // Symbols read from the zero bytes fed past the end of the input are never written.
    if (FOverrun && Overran()) return TInflateStatus::InputEnded;
    const std::uint32_t kind = EKind(e);
    if (kind == KLiteral) {
      if (FOut == FOutEnd) return TInflateStatus::OutputFull;
      *FOut++ = std::uint8_t(EValue(e));
      // A second literal from the same refill (at most 15 + 15 bits of the 56).
      e = lit[Peek(LitRoot)];
      // Anything but a direct literal stays in the buffer and is looked up again after the next
      // refill.
      if (EKind(e) == KLiteral) {
        Drop(ELen(e));
        if (FOverrun && Overran()) return TInflateStatus::InputEnded;
        if (FOut == FOutEnd) return TInflateStatus::OutputFull;
        *FOut++ = std::uint8_t(EValue(e));
      }
      continue;
    }
    if (kind == KEnd) return TInflateStatus::Done;
    if (kind != KBase) return TInflateStatus::BadData;

    std::size_t length = EValue(e) + Peek(EExtra(e));
    Drop(EExtra(e));
    e = dist[Peek(DistRoot)];
    if (EKind(e) == KPointer) {
      Drop(DistRoot);
      e = dist[EValue(e) + Peek(EExtra(e))];
    }
    Drop(ELen(e));
    if (EKind(e) != KBase) return Overran() ? TInflateStatus::InputEnded : TInflateStatus::BadData;
    if (FCount < EExtra(e)) Refill();
    const std::size_t distance = EValue(e) + Peek(EExtra(e));
    Drop(EExtra(e));
    if (FOverrun && Overran()) return TInflateStatus::InputEnded;
    // The output itself serves as the history, so a match may reach back into earlier blocks but
    // not before the first byte.
    if (distance > std::size_t(FOut - FOutBegin)) return TInflateStatus::BadData;

    TInflateStatus status = TInflateStatus::Done;
    const std::size_t room = std::size_t(FOutEnd - FOut);
    // A match that does not fit is cut to the remaining room, so the output is filled before
    // OutputFull is returned.
    if (length > room) {
      length = room;
      status = TInflateStatus::OutputFull;
    }
    const std::uint8_t *src = FOut - distance;
    std::uint8_t *dst = FOut;
    FOut += length;
    if (distance >= 8 && room >= length + 8) {
      // Whole words; each reads only bytes at least 8 back, so overlap is harmless. May write
      // up to 7 bytes past the match, which the room test allows and later output overwrites.
      std::uint8_t *const end = dst + length;
      do {
        std::uint64_t w;
        std::memcpy(&w, src, 8);
        std::memcpy(dst, &w, 8);
        src += 8;
        dst += 8;
      } while (dst < end);
    } else if (distance == 1) {
      std::memset(dst, *src, length);
    } else {
      // Must go forward byte by byte, because the source may overlap what is being written:
      // distance 2 after "ab" with length 5 yields "ababa".
      for (std::size_t k = 0; k < length; ++k) dst[k] = src[k];
    }
    if (status != TInflateStatus::Done) return status;
  }
}

// Each block starts with a final flag and a 2-bit type. Done from a block only means its end was
// reached; the loop goes on until a block with the flag set completes.
TInflateResult TDecoder::Run() {
  const TFixedTables &fixed = FixedTables();
  for (;;) {
    Refill();
    const unsigned final = Peek(1);
    Drop(1);
    const unsigned type = Peek(2);
    Drop(2);
    if (Overran()) return Finish(TInflateStatus::InputEnded);
    TInflateStatus status;
    if (type == 0) {
      status = Stored();
    } else if (type == 1) {
      status = Codes(fixed.Lit, fixed.Dist);
    } else if (type == 2) {
      status = ReadDynamicTables();
      if (status == TInflateStatus::Done) status = Codes(FLit, FDist);
    } else {
      status = TInflateStatus::BadData;
    }
    if (status != TInflateStatus::Done) return Finish(status);
    if (final) return Finish(TInflateStatus::Done);
  }
}

// ---- CRC-32, eight bytes at a time ----------------------------------------------------------
struct TCrcTables {
  std::uint32_t T[8][256];
  TCrcTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // The CRC-32 polynomial in reflected form, matching the low-bit-first shift.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      T[0][i] = c;
    }
    // T[t][i] is the effect of byte i followed by t zero bytes, which lets Crc32 combine eight
    // lookups in one step.
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int t = 1; t < 8; ++t) T[t][i] = (T[t - 1][i] >> 8) ^ T[0][T[t - 1][i] & 0xFF];
  }
};

const TCrcTables &CrcTables() {
  static const TCrcTables tables;
  return tables;
}

}  // namespace

// Nothing is kept between calls, so `in` must hold the stream from its start and `out` receives
// all of its output.
TInflateResult TInflater::Inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out,
                                  std::size_t outCapacity) {
  // The tables are large: keep them off the stack.
  auto decoder = std::make_unique<TDecoder>(in, inSize, out, outCapacity);
  return decoder->Run();
}

// Pass 0 to start and the previous result to continue: the inversions at entry and exit cancel, so
// pieces give the same value as one run over the whole data.
std::uint32_t Crc32(const void *data, std::size_t size, std::uint32_t crc) {
  const TCrcTables &t = CrcTables();
  const auto *p = static_cast<const std::uint8_t *>(data);
  crc = ~crc;
  while (size >= 8) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    // The running value affects only the first four bytes. The first byte has seven more after it,
    // hence T[7], and the eighth uses T[0].
    lo ^= crc;
    crc = t.T[7][lo & 0xFF] ^ t.T[6][(lo >> 8) & 0xFF] ^ t.T[5][(lo >> 16) & 0xFF] ^ t.T[4][lo >> 24] ^
          t.T[3][hi & 0xFF] ^ t.T[2][(hi >> 8) & 0xFF] ^ t.T[1][(hi >> 16) & 0xFF] ^ t.T[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = t.T[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
