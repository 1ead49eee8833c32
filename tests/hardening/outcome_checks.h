// The checks every hostile run shares: the output folder holds exactly the expected new
// files, nothing appeared or vanished anywhere else (temporary files included), and the
// archive was released.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/unpack_harness.h"

namespace zond::testing {

// Resolved names ('/'-separated, relative to the output folder) and their content.
using Files = std::vector<std::pair<std::string, std::string>>;

void ExpectWroteExactly(const UnpackHarness& harness, const UnpackOutcome& outcome,
                        const Files& files);

}  // namespace zond::testing
