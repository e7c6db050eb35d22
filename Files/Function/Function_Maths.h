// The maths built-ins (rounding, powers, trigonometry, geometry, aggregates, the comparison
// tolerance and the script face of the random generator) and the direct maths entries that
// compiled code calls without the built-in table.
#pragma once

#include <cstdint>

struct RValue;

// The tolerance of script value comparisons (math_set_epsilon).
double Math_GetEpsilon();

double Math_Abs(double x);
double Math_Sin(double x);
double Math_Cos(double x);
double Math_DegToRad(double degrees);
double Math_Clamp(double x, double lo, double hi);
double Math_Sign(double x);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);
float Math_PointDirection(float x1, float y1, float x2, float y2);
double Math_Random(double x);
double Math_RandomRange(double a, double b);
void Math_MaxValue(RValue& result, int count, RValue** values);
void Math_MinValue(RValue& result, int count, RValue** values);

// Registers the random, maths, geometry and epsilon built-ins; the registrar calls each group at
// its place in the order.
void Function_Maths_RegisterRandomAndMaths();
void Function_Maths_RegisterGeometry();
