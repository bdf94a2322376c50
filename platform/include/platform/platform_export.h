#pragma once
// platform is built with hidden symbols: only the classes and functions marked PLATFORM_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#else
#define PLATFORM_EXPORT
#endif
