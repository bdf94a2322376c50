#pragma once
// loupe is built with hidden symbols: only the classes and functions marked LOUPE_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define LOUPE_EXPORT __attribute__((visibility("default")))
#else
#define LOUPE_EXPORT
#endif
