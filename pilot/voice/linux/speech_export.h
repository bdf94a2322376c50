#pragma once
// pilot_speech is built with hidden symbols: only what PILOT_SPEECH_EXPORT marks is seen by
// the program and the tests that link it.

#if defined(__GNUC__) || defined(__clang__)
#define PILOT_SPEECH_EXPORT __attribute__((visibility("default")))
#else
#define PILOT_SPEECH_EXPORT
#endif
