// Least bodies: the stand-ins for functions of subsystems that are not built yet.
//
// A least body does the least its callers need (nothing is created or kept, queries find nothing,
// preparation steps succeed) and is marked QF_LEAST, which makes it a weak definition in a section
// of its own. Least bodies live only in the `<Area>_Least.cpp` file of the owning area, which
// defines nothing else and is compiled with missing-declaration errors, so each body matches a
// declaration in the owning area's header. `least-bodies.txt` lists every one that remains and
// `scripts/check-least.sh` compares the list with the library.
//
// Replacing one: write the real function in the area's own file, delete the least body and its
// line in `least-bodies.txt` in the same change. A weak and a strong body of one function must not
// both exist: under the unity build they do not compile, and in the static library the weak one
// can win when its object is linked first.
#pragma once

#define QF_LEAST __attribute__((weak, section(".text.qf_least")))
