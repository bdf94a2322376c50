#pragma once
// platform_zip is built with hidden symbols: only what PLATFORM_ZIP_EXPORT marks is seen by
// the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define PLATFORM_ZIP_EXPORT __attribute__((visibility("default")))
#else
#define PLATFORM_ZIP_EXPORT
#endif
