#pragma once
// Raw DEFLATE decoder (RFC 1951: no zlib or gzip wrapper) of the skin engine.
//
// Decodes a whole member at once into a caller-given buffer; the output buffer itself serves
// as the history window, so there is no 32 KiB window copy. Each TInflater carries its own
// state: decoders on different threads never share anything.
//
// Usage:   TInflater inf;
//          TInflateResult r = inf.Inflate(in, inSize, out, outCapacity);
//          if (r.Status == TInflateStatus::Done) ... r.Produced bytes of out are valid ...
#include <cstddef>
#include <cstdint>

enum class TInflateStatus {
  Done,        // the final block was decoded
  OutputFull,  // the data needs more room than outCapacity (the first outCapacity bytes are valid)
  InputEnded,  // the input ran out before the final block
  BadData,     // invalid block type, stored length, code lengths, code or distance
};

struct TInflateResult {
  TInflateStatus Status = TInflateStatus::BadData;
  std::size_t Consumed = 0;  // input bytes used, up to and including the last byte touched
  std::size_t Produced = 0;  // output bytes written
};

class TInflater {
public:
  // Decodes the raw DEFLATE stream at `in` (`inSize` bytes) into `out`, writing at most
  // `outCapacity` bytes. Never reads beyond in + inSize nor writes beyond out + outCapacity;
  // always ends (no loop on exhausted input). On OutputFull, InputEnded and BadData the bytes
  // decoded before the stop are in `out` (Produced of them).
  TInflateResult Inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out,
                         std::size_t outCapacity);
};

// CRC-32 (the ZIP / IEEE 802.3 polynomial, reflected, as stored in ZIP headers) of `size`
// bytes, continuing from `crc` (0 to start).
std::uint32_t Crc32(const void *data, std::size_t size, std::uint32_t crc = 0);
