#pragma once
// ledger is built with hidden symbols: only the classes and functions marked LEDGER_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define LEDGER_EXPORT __attribute__((visibility("default")))
#else
#define LEDGER_EXPORT
#endif
