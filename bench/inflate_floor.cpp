// The one-core compute floor of unpacking: every compressed entry of an archive is read into
// memory first, then inflated on one thread by one inflater, and only that inflation is timed.
// Prints one line per inflater asked for:
//   INFLATER SECONDS MB_PER_S ENTRIES BYTES_OUT PEAK_BUFFER
// where PEAK_BUFFER is the largest output buffer the inflater needed at once. Every output is
// checked against zlib's Adler-32 of the entry (a wrong inflater fails the run), outside the
// timed part, unless --no-check comes first (for the repeated runs of one benchmark).
// Inflaters: zlib (50,000-byte chunks, as the unpacker), zlib-1m (1 MiB chunks), libdeflate
// (the whole entry in one buffer), isal (256 KiB chunks), isal-whole (one buffer), zond-fast
// (the unpacker's own fast inflater, each block's header read by zlib's rules first: what
// that strictness costs beside isal).
//
//   inflate_floor [--no-check] ARCHIVE [INFLATER...]     (default: every inflater)
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/inflate/fast_inflate.h"

namespace {

struct Entry {
  std::vector<unsigned char> packed;
  uint32_t size = 0;
  uint32_t adler = 0;  // of the inflated bytes, from zlib
};

// Receives the inflated bytes piece by piece; keeps their running Adler-32 when checking.
struct Output {
  bool checking = false;
  uint32_t adler = 1;
  void Take(const unsigned char* data, size_t n) {
    if (checking) adler = adler32(adler, data, static_cast<uInt>(n));
  }
};

using Inflater = std::function<size_t(const Entry&, Output&)>;  // returns the buffer size used

// One output buffer of `size` bytes for all entries, as the unpacker keeps one per thread: a
// buffer made and zeroed for every entry would count its cost into the floor.
std::vector<unsigned char>& Buffer(size_t size) {
  static std::vector<unsigned char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer;
}

size_t InflateZlib(const Entry& e, Output& out, size_t chunk) {
  std::vector<unsigned char>& buffer = Buffer(chunk);
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<unsigned char*>(e.packed.data());
  z.avail_in = static_cast<uInt>(e.packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(chunk);
    result = inflate(&z, Z_NO_FLUSH);
    out.Take(buffer.data(), chunk - z.avail_out);
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib failed");
  return chunk;
}

size_t InflateLibdeflate(const Entry& e, Output& out) {
  static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[e.size]);
  size_t got = 0;
  if (libdeflate_zlib_decompress(d, e.packed.data(), e.packed.size(), buffer.get(), e.size,
                                 &got) != LIBDEFLATE_SUCCESS || got != e.size)
    throw std::runtime_error("libdeflate failed");
  out.Take(buffer.get(), got);
  return e.size;
}

size_t InflateIsal(const Entry& e, Output& out, size_t chunk) {
  static auto* state = new inflate_state;
  std::vector<unsigned char>& buffer = Buffer(chunk);
  isal_inflate_init(state);
  state->crc_flag = ISAL_ZLIB;
  state->next_in = const_cast<unsigned char*>(e.packed.data());
  state->avail_in = static_cast<uint32_t>(e.packed.size());
  while (state->block_state != ISAL_BLOCK_FINISH) {
    state->next_out = buffer.data();
    state->avail_out = static_cast<uint32_t>(chunk);
    const int result = isal_inflate(state);
    if (result != ISAL_DECOMP_OK) throw std::runtime_error("isal failed");
    const size_t made = chunk - state->avail_out;
    if (made == 0 && state->block_state != ISAL_BLOCK_FINISH && state->avail_in == 0)
      throw std::runtime_error("isal: input ended");
    out.Take(buffer.data(), made);
  }
  return chunk;
}

size_t InflateZondFast(const Entry& e, Output& out) {
  size_t at = 0;
  const bool inflated = zond::TryFastInflate(
      e.size,
      [&e, &at](unsigned char* buffer, size_t n) {
        n = std::min(n, e.packed.size() - at);
        std::memcpy(buffer, e.packed.data() + at, n);
        at += n;
        return n;
      },
      [&out](const unsigned char* data, size_t n) { out.Take(data, n); });
  if (!inflated) throw std::runtime_error("the fast inflater declined");
  return size_t{1} << 18;
}

std::map<std::string, Inflater> Inflaters() {
  return {
      {"zlib", [](const Entry& e, Output& o) { return InflateZlib(e, o, 50000); }},
      {"zlib-1m", [](const Entry& e, Output& o) { return InflateZlib(e, o, 1 << 20); }},
      {"libdeflate", InflateLibdeflate},
      {"isal", [](const Entry& e, Output& o) { return InflateIsal(e, o, 1 << 18); }},
      {"isal-whole",
       [](const Entry& e, Output& o) { return InflateIsal(e, o, std::max<size_t>(e.size, 1)); }},
      {"zond-fast", InflateZondFast},
  };
}

std::vector<Entry> ReadCompressedEntries(const std::string& path, bool check) {
  zond::FileSource source(path);
  zond::ArchiveReader reader(source);
  if (!reader.ReadHeader()) throw std::runtime_error("not an archive: " + path);
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < reader.EntryCount(); ++i) {
    const zond::EntryRecord r = reader.ReadRecord(i);
    if (zond::IsStored(r) || r.size == 0) continue;
    Entry e;
    e.size = r.size;
    e.packed.resize(r.zsize);
    if (source.ReadAt(r.offset, e.packed.data(), r.zsize) != r.zsize)
      throw std::runtime_error("short archive");
    if (check) {
      Output zlib{true};
      InflateZlib(e, zlib, 1 << 20);
      e.adler = zlib.adler;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = !(argc > 1 && std::strcmp(argv[1], "--no-check") == 0);
  if (!check) --argc, ++argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_floor ARCHIVE [zlib|zlib-1m|libdeflate|isal|isal-whole|zond-fast...]\n");
    return 2;
  }
  try {
    const auto inflaters = Inflaters();
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty())
      for (const auto& [name, _] : inflaters) names.push_back(name);
    const std::vector<Entry> entries = ReadCompressedEntries(argv[1], check);
    uint64_t bytes = 0;
    for (const Entry& e : entries) bytes += e.size;
    for (const std::string& name : names) {
      const auto found = inflaters.find(name);
      if (found == inflaters.end()) throw std::runtime_error("unknown inflater " + name);
      size_t peak = 0;
      Output timed;
      const auto start = std::chrono::steady_clock::now();
      for (const Entry& e : entries) peak = std::max(peak, found->second(e, timed));
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (size_t i = 0; check && i < entries.size(); ++i) {
        Output got{true};
        found->second(entries[i], got);
        if (got.adler != entries[i].adler) throw std::runtime_error(name + " inflated wrong bytes");
      }
      std::printf("%s %.4f %.1f %zu %llu %zu\n", name.c_str(), seconds,
                  seconds > 0 ? bytes / seconds / 1e6 : 0.0, entries.size(),
                  static_cast<unsigned long long>(bytes), peak);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "inflate_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
