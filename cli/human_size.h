// Sizes for people: "0 B" to "1023 B", then one decimal in the largest binary unit that
// keeps the figure under 1024 ("1.5 KiB", "12.0 MiB", "4.0 GiB"). For `zond list -l` and the
// progress bars: every size a person reads.
#pragma once

#include <cstdint>
#include <string>

namespace zond::cli {

std::string HumanSize(uint64_t bytes);

}  // namespace zond::cli
