#pragma once

// Read by the address sanitizer's runtime before the program starts; options in ASAN_OPTIONS are
// applied after these and win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options();
