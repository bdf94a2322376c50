#pragma once
// pilot is built with hidden symbols: only the classes and functions marked PILOT_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define PILOT_EXPORT __attribute__((visibility("default")))
#else
#define PILOT_EXPORT
#endif
