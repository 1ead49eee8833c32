// The name hash as its steps: 32-bit FNV-1a over ".\" and the name, one step
// h = (h ^ byte) * prime a byte. Discovery hashes millions of names that share a head, so it
// keeps the state after the head and costs each name only its own bytes; a step can also be
// undone (the prime is odd), so a fixed tail is taken off the hashes sought once instead of
// being hashed onto every candidate. HashName (the library) decides: StepsMatchLibrary says
// whether these steps give its hashes, and callers fall back to HashName when they do not.
#pragma once

#include <cstdint>
#include <string_view>

namespace zond {

inline constexpr uint32_t kFnvBasis = 2166136261u;
inline constexpr uint32_t kFnvPrime = 16777619u;
inline constexpr uint32_t kFnvPrimeInverse = 899433627u;  // kFnvPrime * this == 1 (mod 2^32)

inline uint32_t HashStep(uint32_t state, unsigned char byte) { return (state ^ byte) * kFnvPrime; }

inline uint32_t HashSteps(uint32_t state, std::string_view bytes) {
  for (const char c : bytes) state = HashStep(state, static_cast<unsigned char>(c));
  return state;
}

// The state before `bytes` were hashed onto it: HashSteps(UndoSteps(h, b), b) == h.
inline uint32_t UndoSteps(uint32_t state, std::string_view bytes) {
  for (size_t i = bytes.size(); i-- > 0;)
    state = (state * kFnvPrimeInverse) ^ static_cast<unsigned char>(bytes[i]);
  return state;
}

// The state after ".\" and `head`: HashSteps(NameHead(a), b) is the hash of the name a + b.
inline uint32_t NameHead(std::string_view head) { return HashSteps(HashSteps(kFnvBasis, ".\\"), head); }

// True when HashName gives what these steps give (the DulmLib beside the program is ours).
bool StepsMatchLibrary();

}  // namespace zond
