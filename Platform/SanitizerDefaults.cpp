// The address sanitizer's defaults for every program of the leak-checked build (compiled into each
// program, like the allocation operators, so that the runtime finds the definition at start).
//
// The leak checker learns each thread's dynamic thread-local blocks (those of libraries loaded
// later, such as the GL driver's) by intercepting __tls_get_addr. This toolchain's runtime then
// guesses how the C library allocated the block: a block that starts 16 bytes into a page is taken
// for an old C library's block with a two-word header before it, and those two words are read as
// its start and length. With this C library the block comes from the sanitizer's own allocator,
// whose chunk header stands there instead, so the checker walks a made-up range (a start near zero,
// a length of about a hundred gigabytes) at exit and stops with "Tracer caught signal 11". Where a
// block lands follows the order of allocations alone, so any change to what a process allocates
// may set it off. Without the interception the blocks are scanned as the heap blocks they are,
// reached through the thread's vector of blocks, so no pointer held there is missed.
#include "Platform/SanitizerDefaults.h"

extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
