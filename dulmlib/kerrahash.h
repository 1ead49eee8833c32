// The DulmLib hash library: one function, kerrahash, 32-bit FNV-1a over the bytes of a
// NUL-terminated string. On Windows it is DulmLib.dll exporting "_kerrahash@4" (stdcall);
// on Linux libDulmLib.so exporting "kerrahash".
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define DULMLIB_CALL __stdcall
#else
#define DULMLIB_CALL
#endif

extern "C" {
#if defined(_WIN32) && defined(DULMLIB_BUILD)
// Inside the library itself the function is kerrahash@4; DulmLib.def exports it under the
// name "_kerrahash@4".
uint32_t DULMLIB_CALL kerrahash(const char* text);
#elif defined(_WIN32)
// Bound through the import table as "_kerrahash@4"; the leading underscore is part of the
// exported name, so the C name carries it.
uint32_t DULMLIB_CALL _kerrahash(const char* text);
#define kerrahash _kerrahash
#else
uint32_t kerrahash(const char* text);
#endif
}
