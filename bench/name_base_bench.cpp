// Timing of the name base: split a generated list of 1,000,000 paths (about 50 MB) into lines,
// build the NameBase and its index from the same bytes, and look up 1,000,000 hashes. A plain
// program, not a test: it prints the figures (best of a few runs) for the README, and asserts
// nothing about speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "namebase/split_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Paths shaped like a game's: a few folder levels, a long-ish file name, CR LF breaks.
std::string GenerateNameBase(size_t count) {
  static const char* const kTops[] = {"Data", "Sound", "Textures", "Models", "Scripts", "Interface"};
  static const char* const kKinds[] = {"ambient", "character", "environment", "effects", "dialogue"};
  static const char* const kExtensions[] = {".ogg", ".dds", ".mdl", ".lua", ".xml", ".wav"};
  std::mt19937 random(20261222);
  std::string text;
  text.reserve(count * 52);
  for (size_t i = 0; i < count; ++i) {
    text += kTops[random() % 6];
    text += "/Level";
    text += std::to_string(random() % 40);
    text += '/';
    text += kKinds[random() % 5];
    text += "/asset_";
    text += std::to_string(i);
    text += "_variant_";
    text += std::to_string(random() % 1000);
    text += kExtensions[random() % 6];
    text += "\r\n";
  }
  return text;
}

template <typename Work>
double BestOf(int runs, Work work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main() {
  constexpr size_t kPaths = 1000000;
  const std::string text = GenerateNameBase(kPaths);
  std::printf("name base: %zu paths, %.1f MB\n", kPaths, text.size() / 1e6);

  std::vector<std::string> lines;
  const double split = BestOf(3, [&] { lines = zond::SplitLines(text); });
  std::printf("SplitLines:              %.3f s\n", split);

  // From the file's bytes, as a load does: split into the line table, hashed, indexed (the
  // copy of the bytes is not part of the build).
  zond::NameBase base;
  int pauses = 0;
  double build = 1e9;
  for (int run = 0; run < 3; ++run) {
    zond::platform::LargeBytes bytes(text.begin(), text.end());
    const auto start = Clock::now();
    zond::NameBase built = zond::NameBase::FromFileBytes(std::move(bytes), [&] { ++pauses; });
    build = std::min(build, Seconds(start));
    base = std::move(built);
  }
  std::printf("NameBase build:          %.3f s  (%zu records, %d pauses over 3 builds)\n", build,
              base.RecordCount(), pauses);

  // Half the lookups hit (hashes of lines, in random order), half miss.
  std::mt19937 random(7);
  std::vector<uint32_t> hashes(kPaths);
  for (size_t i = 0; i < kPaths; ++i) {
    hashes[i] = i % 2 == 0 ? zond::HashName(lines[random() % kPaths]) : static_cast<uint32_t>(random());
  }
  size_t found = 0;
  const double find = BestOf(3, [&] {
    found = 0;
    for (uint32_t hash : hashes) found += base.Find(hash).has_value();
  });
  std::printf("1,000,000 Find:          %.3f s  (%zu found)\n", find, found);
  size_t bytes = 0;
  const double resolve = BestOf(3, [&] {
    bytes = 0;
    for (uint32_t hash : hashes) bytes += base.ResolveEntryName(hash).size();
  });
  std::printf("1,000,000 ResolveEntryName: %.3f s  (%zu bytes of names)\n", resolve, bytes);
  return 0;
}
