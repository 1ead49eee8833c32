/*
 * Compares the inline hash steps with the library's HashName on four probe names.
 */
#include "archive/names/name_hash_steps.h"

#include <string>

#include "namebase/hash_name.h"

namespace zond {

// The static runs the probes once, even with concurrent callers; bytes above 0x7F catch
// sign-extended chars.
bool StepsMatchLibrary() {
  static const bool match = [] {
    for (const std::string probe : {"", "a", "textures/stone.dds", "\x80\xFF~ Z"}) {
      if (HashName(probe) != HashSteps(NameHead(""), probe)) return false;
    }
    return true;
  }();
  return match;
}

}  // namespace zond
