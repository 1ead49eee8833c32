// The corpus generator: writes the seed corpora of the fuzz targets into DIR/TARGET: archives
// for unpack_run, verify_archive and parallel_unpack, sized packed streams for inflate_entry,
// texts for name_base; and DIR/TARGET.dict for the archive targets, with the hashes of the
// fixed name base. Usage: zond_fuzz_corpus DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "fuzz/fuzz_names.h"
#include "namebase/hash_name.h"

namespace {

namespace fs = std::filesystem;
using zond::testing::ArchiveBuilder;
using zond::testing::CompressibleBytes;
using zond::testing::ZlibCompress;

// Replaces an existing file. A failed open is caught by the same test as a failed write, since the
// stream then stays in its failed state. Ends the program with status 1, so no later seed is
// written after an error.
void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "zond_fuzz_corpus: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

uint32_t Hash(const std::string& name) { return zond::HashName(name); }

std::string ZlibWithBadTrailer(const std::string& content) {
  std::string packed = ZlibCompress(content);
  // The last byte belongs to the Adler-32 checksum that closes a zlib stream. XOR with a nonzero
  // value must change it, so the deflate data stays intact and only the checksum is wrong.
  packed.back() = static_cast<char>(packed.back() ^ 0x55);
  return packed;
}

// Records the true length of the content, so the entry is consistent. Seeds that need a wrong size
// or another wrapper call AddCompressed themselves. Returns the builder for chaining.
ArchiveBuilder& Compressed(ArchiveBuilder& b, uint32_t hash, const std::string& content,
                           int level = 9) {
  return b.AddCompressed(hash, ZlibCompress(content, level), static_cast<uint32_t>(content.size()));
}

// Seeds in both byte orders: ordinary archives, and each edge the reader must survive.
void WriteArchives(const fs::path& dir) {
  // 14 bytes long: 7 + 2 + 4 + 1. The literal sizes 14 and 15 below depend on this, so change them
  // together.
  const std::string text = "Halvorn\r\nZOND\n";
  const std::string medium = CompressibleBytes(70000, 7);
  // Packs to more than one input block, so its trailer lies beyond the first block.
  const std::string noise = zond::testing::IncompressibleBytes(70000, 9);
  for (const bool big : {false, true}) {
    const std::string order = big ? "be-" : "le-";
    // Each seed gets a fresh builder, so nothing carries over between archives. The prefix keeps
    // the two byte orders apart: "stored" becomes le-stored and be-stored.
    auto seed = [&](const std::string& name, auto&& fill) {
      ArchiveBuilder b(big);
      fill(b);
      WriteFile(dir / (order + name), b.Bytes());
    };
    seed("empty-table", [](ArchiveBuilder&) {});
    seed("stored", [&](ArchiveBuilder& b) { b.AddStored(Hash("readme.txt"), text).AddStored(Hash("a"), ""); });
    seed("compressed", [&](ArchiveBuilder& b) {
      Compressed(b, Hash("music/theme.ogg"), CompressibleBytes(3000));
      Compressed(b, Hash("a/b/c/deep.bin"), std::string(1000, 'z'), 1);
    });
    seed("mixed", [&](ArchiveBuilder& b) {
      b.AddStored(Hash("readme.txt"), text);
      Compressed(b, Hash("a/inside.txt"), CompressibleBytes(500, 3));
      b.AddStored(0x12345678, "unknown");
      Compressed(b, Hash("last-line.txt"), "named by the last line");
    });
    seed("case-collision", [&](ArchiveBuilder& b) {
      b.AddStored(Hash("music/theme.ogg"), "lower").AddStored(Hash("Music/Theme.ogg"), "upper");
    });
    // The order matters: "a" is written as a file first, and then the second entry needs a folder
    // of that same name.
    seed("file-then-folder", [&](ArchiveBuilder& b) {
      b.AddStored(Hash("a"), "file").AddStored(Hash("a/inside.txt"), "inside");
    });
    seed("duplicate-hash", [&](ArchiveBuilder& b) {
      b.AddStored(Hash("readme.txt"), "first");
      Compressed(b, Hash("readme.txt"), "second, longer than the first");
    });
    // Level 0 stores without compressing, so even this compressible content gives a packed stream
    // longer than its 70000 bytes.
    seed("over-block", [&](ArchiveBuilder& b) { Compressed(b, Hash("readme.txt"), medium, 0); });
    seed("bomb", [&](ArchiveBuilder& b) {
      b.AddCompressed(Hash("a"), zond::testing::ZlibCompressZeros(200000), 200000);
    });
    // The stream is valid but holds 4 bytes, while the entry claims 4294967295.
    seed("claims-4gib", [&](ArchiveBuilder& b) { b.AddCompressed(Hash("a"), ZlibCompress("tiny"), 0xFFFFFFFFu); });
    seed("stored-4gib", [&](ArchiveBuilder& b) {
      // The offset is real and 5 bytes lie there, but both sizes claim 4294967295, so the data
      // runs out early.
      b.AddRecord({Hash("a"), 36, 0xFFFFFFFFu, 0xFFFFFFFFu}).PlaceData(36, "short");
    });
    // The range ends at 0xFFFFFFF5, which still fits in 32 bits. The seed therefore tests an
    // offset beyond the file, not a sum that wraps.
    seed("offset-past-end", [&](ArchiveBuilder& b) { b.AddRecord({Hash("a"), 0xFFFFFFF0u, 5, 5}); });
    seed("overlaps-header", [&](ArchiveBuilder& b) { b.AddRecord({Hash("a"), 0, 36, 36}); });
    // One record is present, but the count promises 3 or 65535, so reading goes on past the real
    // table.
    seed("short-table", [&](ArchiveBuilder& b) { b.AddStored(Hash("a"), "x").SetCount(big ? 3 : 65535); });
    // In this seed and the next two, 14 is the true length of the text. Only the wrapper differs
    // from a plain zlib stream: gzip, none at all, or zlib that asks for a preset dictionary.
    seed("gzip", [&](ArchiveBuilder& b) { b.AddCompressed(Hash("a"), zond::testing::GzipCompress(text), 14); });
    seed("raw-deflate", [&](ArchiveBuilder& b) { b.AddCompressed(Hash("a"), zond::testing::RawDeflate(text), 14); });
    seed("dictionary", [&](ArchiveBuilder& b) {
      b.AddCompressed(Hash("a"), zond::testing::ZlibCompressWithDictionary(text, "ZOND"), 14);
    });
    seed("bad-trailer", [&](ArchiveBuilder& b) { b.AddCompressed(Hash("a"), ZlibWithBadTrailer(noise), 70000); });
    // One more than the 14 bytes the stream yields, with a correct checksum, so only the size is
    // wrong.
    seed("inflates-short", [&](ArchiveBuilder& b) { b.AddCompressed(Hash("a"), ZlibCompress(text), 15); });
    seed("hostile-names", [&](ArchiveBuilder& b) {
      for (const std::string& name : zond::fuzzing::FuzzNameLines()) b.AddStored(Hash(name), name);
    });
  }
  // Header edges that exist in one byte order only.
  WriteFile(dir / "short-header", std::string(19, '\0'));
  WriteFile(dir / "rejected", ArchiveBuilder().SetWords(1, 2).AddStored(Hash("a"), "x").Bytes());
  // 2147483647 is the largest count that is still positive as a signed 32-bit number. No record is
  // added.
  WriteFile(dir / "count-2g", ArchiveBuilder(true).SetCount(0x7FFFFFFFu).Bytes());
  // Stored bytes FF 00 01 00: big-endian, and negative once reversed.
  WriteFile(dir / "count-negative", ArchiveBuilder().SetStoredCount(0x000100FFu).Bytes());
}

// The first four bytes, little-endian, are the size (see the inflate target).
std::string SizedSeed(uint32_t size, const std::string& packed) {
  std::string seed;
  // Shifting gives the same bytes on any host: 70000 is 0x00011170 and becomes 70 11 01 00.
  for (int i = 0; i < 4; ++i) seed.push_back(static_cast<char>(size >> (8 * i)));
  return seed + packed;
}

// Streams with incomplete code sets that ISA-L reads and zlib refuses, each with the trailer of
// the 100 bytes ISA-L makes of it: literal/length, code-length and distance sets.
const char* const kIncompleteSetStreams[] = {
    "780105c0010900000080a0adfe3f11000000000000000000000000107a4725e5",
    "780105c00109000000c0a0acae7f88010000000000405555555555555555555555550d7f422617",
    "78010dc1010900000080a0adfe3f516566666666666666666666666666666666027a4725e5",
};

// Expects pairs of hex digits: "7801" gives the bytes 78 01. An odd last digit is dropped, and a
// pair that does not start with a number makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

void WriteIncompleteSetSeeds(const fs::path& dir) {
  int n = 0;
  for (const char* hex : kIncompleteSetStreams) {
    WriteFile(dir / ("incomplete-set-" + std::to_string(++n)), SizedSeed(100, FromHex(hex)));
  }
}

// The differential target's seeds: a byte that picks the zlib header, then raw deflate.
void WriteFastInflateSeeds(const fs::path& dir) {
  const std::string text = CompressibleBytes(20000, 3);
  // Two header bytes and four of checksum make the 6: a 100-byte stream leaves 94 bytes of deflate
  // data, 95 with the leading byte. The stream must be longer than 6 bytes and carry no dictionary
  // id, which would lengthen the header.
  const auto seed = [&dir](const std::string& name, const std::string& zlib_stream) {
    // The zlib header and trailer go; the target puts them back.
    WriteFile(dir / name, std::string(1, '\0') + zlib_stream.substr(2, zlib_stream.size() - 6));
  };
  for (const int level : {0, 1, 6, 9}) seed("level-" + std::to_string(level), ZlibCompress(text, level));
  seed("blocks", zond::testing::ZlibCompressInBlocks(text, 333));
  seed("small", ZlibCompress("Halvorn ZOND", 9));
  int n = 0;
  for (const char* hex : kIncompleteSetStreams) seed("incomplete-set-" + std::to_string(++n), FromHex(hex));
}

void WriteInflateSeeds(const fs::path& dir) {
  using zond::testing::GzipCompress;
  using zond::testing::RawDeflate;
  using zond::testing::ZlibCompressWithDictionary;
  const std::string text = CompressibleBytes(150000, 5);
  // Size and content agree here, also for an empty entry. The text must be at least as long as the
  // largest size, because substr would shorten the content without an error.
  for (const uint32_t size : {0u, 1u, 49999u, 50000u, 50001u, 100000u, 150000u}) {
    WriteFile(dir / ("exact-" + std::to_string(size)), SizedSeed(size, ZlibCompress(text.substr(0, size))));
  }
  // A stored deflate block holds at most 65535 bytes, so 70000 bytes need more than one.
  WriteFile(dir / "stored-blocks", SizedSeed(70000, ZlibCompress(text.substr(0, 70000), 0)));
  WriteFile(dir / "more-than-size", SizedSeed(1000, ZlibCompress(text.substr(0, 5000), 9)));
  WriteFile(dir / "trailing-bytes", SizedSeed(100, ZlibCompress(text.substr(0, 100), 9) + "tail"));
  // Both seeds cut from this stream still claim 60000 bytes. Half of it loses data; without the
  // last 4 bytes the data is whole and only the checksum is missing.
  const std::string whole = ZlibCompress(text.substr(0, 60000), 1);
  WriteFile(dir / "cut-short", SizedSeed(60000, whole.substr(0, whole.size() / 2)));
  WriteFile(dir / "no-trailer", SizedSeed(60000, whole.substr(0, whole.size() - 4)));
  WriteFile(dir / "bad-trailer", SizedSeed(60000, ZlibWithBadTrailer(text.substr(0, 60000))));
  WriteFile(dir / "bad-trailer-far",
            SizedSeed(70000, ZlibWithBadTrailer(zond::testing::IncompressibleBytes(70000))));
  // Each of these three texts is 10 characters long, so the size is right and only the wrapper
  // varies.
  WriteFile(dir / "gzip", SizedSeed(10, GzipCompress("gzip data!")));
  WriteFile(dir / "raw", SizedSeed(10, RawDeflate("raw data!!")));
  WriteFile(dir / "dictionary", SizedSeed(10, ZlibCompressWithDictionary("dict data!", "dict")));
  // The claimed size, 2147483648, is the first that turns negative as a signed 32-bit number; the
  // stream yields only 100000 bytes.
  WriteFile(dir / "bomb-2g", SizedSeed(0x80000000u, zond::testing::ZlibCompressZeros(100000)));
  WriteFile(dir / "bomb-4g", SizedSeed(0xFFFFFFFFu, ZlibCompress(std::string(1000, 'a'), 9)));
  WriteIncompleteSetSeeds(dir);
}

void WriteNameBaseSeeds(const fs::path& dir) {
  // The text with a NUL needs its explicit length, 6 + 1 + 5 + 1 + 4 = 17. Built from the literal
  // alone, the string would end at the NUL.
  const struct {
    const char* file;
    std::string text;
  } seeds[] = {
      {"empty", ""},
      {"one-line", "readme.txt"},
      {"three-lf", "a/b.txt\nc/d.txt\ne.txt"},
      {"crlf-final", "a\r\nb\r\n"},
      {"mixed-breaks", "a\rb\nc\r\nd\n\re"},
      {"nul", std::string("before\0after\nmore", 17)},
      {"bom", "\xEF\xBB\xBFreadme.txt\nother"},
      {"duplicates", "same\nsame\n\nsame\n"},
      {"high-bytes", "\xE9t\xE9\n\xFF\x80\x81\n"},
      {"blank-lines", "\n\n\r\r\n\n"},
  };
  for (const auto& seed : seeds) WriteFile(dir / seed.file, seed.text);
  std::string names;
  // A break follows each name, the last included, so the empty name becomes a blank line.
  for (const std::string& line : zond::fuzzing::FuzzNameLines()) names += line + "\n";
  WriteFile(dir / "fuzz-names", names);
}

// Patterns of names guess: every slot kind, escapes, and a few refused.
void WritePatternSeeds(const fs::path& dir) {
  const char* const seeds[] = {"images/{word}/{word}-{0-20}.png", "sounds/{a-z_:1-6}.wav", "f{000-012}.{ext}",
                               "{{x}}{ab\\-\\:\\}:1-2}", "{9-1}", "a{word", "}{", "{a-z:0}"};
  int n = 0;
  // The number is the place in the list, from 0, so inserting a pattern renames those after it.
  // Keep patterns within 256 bytes: the target ignores longer input.
  for (const char* seed : seeds) WriteFile(dir / ("pattern-" + std::to_string(n++)), seed);
}

// Archives whose entries name each other: verbatim, quoted, in UTF-16LE, in another case.
void WriteHarvestSeeds(const fs::path& dir) {
  std::string wide;
  // For ASCII, a NUL after each character is UTF-16LE: 14 characters become 28 bytes. The bytes 01
  // and 02 put around them below mark off the run, so the "x" does not read as part of the name.
  for (char c : std::string("a/b/c/deep.bin")) wide += std::string(1, c) + '\0';
  const std::string deep = "x\x01" + wide + "\x02";
  ArchiveBuilder b;
  // The harvest target knows only every other name of the base. Of these four it knows readme.txt;
  // the other three stand at odd places and are left to find. Two are mentioned in readme.txt, one
  // of them in capitals, and the third only inside its own compressed data.
  b.AddStored(Hash("readme.txt"), "see \"music/theme.ogg\" and A/INSIDE.TXT\n")
      .AddCompressed(Hash("a/b/c/deep.bin"), ZlibCompress(deep), static_cast<uint32_t>(deep.size()))
      .AddStored(Hash("music/theme.ogg"), "OggS\0\x02")
      .AddStored(Hash("a/inside.txt"), "text\n");
  WriteFile(dir / "mentions", b.Bytes());
}

// Gives one quoted dictionary token in the byte order asked for: 0x12345678 reads \x12\x34\x56\x78
// when big, \x78\x56\x34\x12 otherwise. It takes 18 characters and a NUL, within the buffer.
std::string DictionaryWord(uint32_t w, bool big) {
  char text[32];
  const unsigned b[4] = {w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF, w >> 24};
  if (big) std::snprintf(text, sizeof text, "\"\\x%02X\\x%02X\\x%02X\\x%02X\"", b[3], b[2], b[1], b[0]);
  else std::snprintf(text, sizeof text, "\"\\x%02X\\x%02X\\x%02X\\x%02X\"", b[0], b[1], b[2], b[3]);
  return text;
}

void WriteUnpackDictionary(const fs::path& file) {
  // The backslashes are doubled so that the escapes reach the file as text, for the fuzzer to
  // decode.
  std::string dict = "# hashes of the fixed name base, both byte orders; zlib headers\n"
                     "\"\\x78\\x9C\"\n\"\\x78\\x01\"\n\"\\x78\\xDA\"\n\"\\x78\\xBB\"\n\"\\x1F\\x8B\"\n"
                     "\"\\xFF\\xFF\\x00\\x00\"\n\"\\x00\\x00\\x01\\x00\"\n\"\\xFF\\xFF\\xFF\\xFF\"\n";
  for (const std::string& line : zond::fuzzing::FuzzNameLines()) {
    if (line.empty()) continue;
    for (const bool big : {false, true}) dict += DictionaryWord(Hash(line), big) + "\n";
  }
  WriteFile(file, dict);
}

}  // namespace

// Returns 2 for wrong usage, while a failed write exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zond_fuzz_corpus DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* target :
       {"unpack_run", "verify_archive", "parallel_unpack", "inflate_entry", "fast_inflate", "name_base",
        "name_harvest", "name_pattern"}) {
    // Deletes whatever the target's folder holds, including inputs a fuzzer has added, so seeds
    // dropped from this program do not linger. The folders must exist before the writers run,
    // because WriteFile creates none.
    fs::remove_all(root / target);
    fs::create_directories(root / target);
  }
  // These targets take a whole archive as input, so they share seeds and dictionary words. The
  // dictionary goes beside the folder, where it is not taken for a seed.
  for (const char* target : {"unpack_run", "verify_archive", "parallel_unpack", "name_harvest"}) {
    WriteArchives(root / target);
    WriteUnpackDictionary(root / (std::string(target) + ".dict"));
  }
  WriteInflateSeeds(root / "inflate_entry");
  WriteFastInflateSeeds(root / "fast_inflate");
  WriteNameBaseSeeds(root / "name_base");
  WriteHarvestSeeds(root / "name_harvest");
  WritePatternSeeds(root / "name_pattern");
  return 0;
}
