// The comparison tolerance of numbers (math_set_epsilon changes it).
#pragma once

extern double g_CompareEpsilon; // 0.00001 at start
