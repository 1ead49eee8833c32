// How far an unpack has come: what the parallel unpacker reports and the progress bar draws.
#pragma once

#include <cstdint>

namespace zond {

struct UnpackProgress {
  uint32_t entries_done = 0;
  uint32_t entries_total = 0;
  uint64_t bytes_done = 0;  // bytes written so far, inside unfinished entries too
  uint64_t bytes_total = 0;
};

}  // namespace zond
