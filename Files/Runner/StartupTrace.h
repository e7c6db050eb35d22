// The start-up trace that the start-up benchmark reads. With QF_STARTUP_TRACE naming a file, each
// mark appends "<phase>\t<microseconds on the monotonic clock>\t<the marking thread's CPU
// microseconds>" to it, and the time since the previous mark counts to that phase (a phase may be
// marked in several places; the reader sums them). Without the variable a mark costs one test.
#pragma once

void Runner_StartupMark(const char* phase);
