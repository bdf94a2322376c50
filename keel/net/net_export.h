#pragma once
// keel_net is built with hidden symbols: only the classes and functions marked KEEL_NET_EXPORT
// are seen by the libraries, programs and tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define KEEL_NET_EXPORT __attribute__((visibility("default")))
#else
#define KEEL_NET_EXPORT
#endif
