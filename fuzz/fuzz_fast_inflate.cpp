// Fuzz target, differential: the fast inflater against zlib on the same zlib stream. The first
// byte picks one of the zlib headers that the fast inflater may take; the rest is a raw deflate
// stream. ISA-L inflates it first by itself (no rules of ours): where it ends cleanly, the
// stream is cut there and given the Adler-32 trailer of what ISA-L made, and the entry's size
// is that length, so that every leniency of ISA-L reaches the fast inflater's checks with a
// trailer that matches. Then:
//   - what the fast inflater takes, zlib takes too: a clean end at exactly the size, and every
//     byte the same;
//   - what zlib and ISA-L both inflate alike, the fast inflater takes (its checks refuse
//     nothing that zlib takes).
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "archive/inflate/fast_inflate.h"
#include "fuzz/finding.h"

namespace {

using zond::fuzzing::Abort;

// Outputs past this are not followed: a bigger bomb finds nothing that this one does not.
constexpr size_t kOutputLimit = size_t{1} << 20;

// Plain zlib headers, every window size, every level word (the check bits right).
constexpr unsigned char kHeaders[][2] = {{0x78, 0x01}, {0x78, 0x5E}, {0x78, 0x9C}, {0x78, 0xDA},
                                         {0x68, 0x81}, {0x58, 0x85}, {0x48, 0x89}, {0x38, 0x8D},
                                         {0x28, 0x91}, {0x18, 0x95}, {0x08, 0x99}};

struct Inflated {
  bool clean = false;  // ended at the stream's end, no error
  std::string bytes;
  size_t used = 0;  // packed bytes up to the stream's end (ISA-L: raw deflate)
};

Inflated InflateRawWithIsal(const unsigned char* data, size_t size) {
  static const auto state = std::make_unique<inflate_state>();
  static unsigned char out[1 << 16];
  inflate_state& s = *state;
  isal_inflate_init(&s);
  s.crc_flag = ISAL_DEFLATE;
  s.next_in = const_cast<unsigned char*>(data);
  s.avail_in = static_cast<uint32_t>(size);
  Inflated result;
  while (s.block_state != ISAL_BLOCK_FINISH && result.bytes.size() <= kOutputLimit) {
    s.next_out = out;
    s.avail_out = sizeof out;
    const uint32_t before = s.avail_in;
    if (isal_inflate(&s) < 0) return result;
    const size_t made = sizeof out - s.avail_out;
    result.bytes.append(reinterpret_cast<const char*>(out), made);
    if (made == 0 && s.avail_in == before) return result;  // the input ends within the stream
  }
  result.clean = s.block_state == ISAL_BLOCK_FINISH;
  result.used = size - s.avail_in - static_cast<size_t>(s.read_in_length / 8);
  return result;
}

Inflated InflateWithZlib(const std::string& stream) {
  Inflated result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Abort("inflateInit failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  char out[1 << 16];
  int code = Z_OK;
  while (code == Z_OK && result.bytes.size() <= kOutputLimit) {
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    code = inflate(&z, Z_NO_FLUSH);
    result.bytes.append(out, sizeof out - z.avail_out);
  }
  inflateEnd(&z);
  result.clean = code == Z_STREAM_END;
  return result;
}

std::string WithTrailer(std::string stream, const std::string& content) {
  const uLong adler = adler32(1, reinterpret_cast<const Bytef*>(content.data()),
                              static_cast<uInt>(content.size()));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(adler >> shift));
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned char* header = kHeaders[data[0] % (sizeof kHeaders / sizeof kHeaders[0])];
  const unsigned char* body = data + 1;
  const size_t body_size = size - 1;
  const Inflated isal = InflateRawWithIsal(body, body_size);
  if (isal.bytes.size() > kOutputLimit) return 0;
  std::string stream(reinterpret_cast<const char*>(header), 2);
  std::string expected;
  if (isal.clean) {
    stream.append(reinterpret_cast<const char*>(body), isal.used);
    stream = WithTrailer(stream, isal.bytes);
    expected = isal.bytes;
  } else {
    stream.append(reinterpret_cast<const char*>(body), body_size);
  }
  const Inflated zlib = InflateWithZlib(stream);
  if (zlib.bytes.size() > kOutputLimit) return 0;
  const uint32_t entry_size = static_cast<uint32_t>(isal.clean ? expected.size() : zlib.bytes.size());

  size_t at = 0;
  std::string taken_bytes;
  const bool taken = zond::TryFastInflate(
      entry_size,
      [&](unsigned char* buffer, size_t n) {
        const size_t part = std::min(n, stream.size() - at);
        std::memcpy(buffer, stream.data() + at, part);
        at += part;
        return part;
      },
      [&](const unsigned char* bytes, size_t n) {
        taken_bytes.append(reinterpret_cast<const char*>(bytes), n);
      });
  if (taken && !(zlib.clean && zlib.bytes == taken_bytes && taken_bytes.size() == entry_size)) {
    Abort("the fast inflater takes a stream that zlib does not inflate alike");
  }
  if (!taken && isal.clean && zlib.clean && zlib.bytes == expected && entry_size > 0) {
    Abort("the fast inflater refuses a stream that zlib and ISA-L inflate alike");
  }
  return 0;
}
