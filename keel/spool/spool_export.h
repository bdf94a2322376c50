#pragma once
// keel_spool is built with hidden symbols: only the classes and functions marked KEEL_SPOOL_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define KEEL_SPOOL_EXPORT __attribute__((visibility("default")))
#else
#define KEEL_SPOOL_EXPORT
#endif
