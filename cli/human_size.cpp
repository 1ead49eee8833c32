#include "cli/human_size.h"

#include <iterator>

namespace zond::cli {

std::string HumanSize(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // Tenths of the unit, rounded half up in integers; a figure that rounds to 1024.0 moves to
  // the next unit ("1.0 MiB", never "1024.0 KiB").
  // (The remainder times ten stays below 2^64 for every unit up to EiB.)
  uint64_t unit = 1024;
  size_t u = 0;
  auto tenths = [&] { return bytes / unit * 10 + (bytes % unit * 10 + unit / 2) / unit; };
  while (tenths() >= 10240 && u + 1 < std::size(kUnits)) {
    unit *= 1024;
    ++u;
  }
  const uint64_t t = tenths();
  return std::to_string(t / 10) + "." + std::to_string(t % 10) + " " + kUnits[u];
}

}  // namespace zond::cli
