#pragma once
// vitrine is built with hidden symbols: only the classes and functions marked VITRINE_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define VITRINE_EXPORT __attribute__((visibility("default")))
#else
#define VITRINE_EXPORT
#endif
