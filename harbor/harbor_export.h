#pragma once
// harbor is built with hidden symbols: only the classes and functions marked HARBOR_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define HARBOR_EXPORT __attribute__((visibility("default")))
#else
#define HARBOR_EXPORT
#endif
