#pragma once
// keel_backup is built with hidden symbols: only the classes and functions marked KEEL_BACKUP_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define KEEL_BACKUP_EXPORT __attribute__((visibility("default")))
#else
#define KEEL_BACKUP_EXPORT
#endif
