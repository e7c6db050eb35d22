// The comparison tolerance of numbers (math_set_epsilon changes it).
#pragma once

// 0.00001 at start; never negative (the setter takes only 0 to 1), which the interpreter's counted
// loops rely on.
extern double g_CompareEpsilon;
