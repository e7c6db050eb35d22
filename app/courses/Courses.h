// What other areas use of the courses area: the numbering codes' expansion and the markers that
// stand for a code in a text field.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app::courses {
// `text` with its codes expanded for item n (1 for the first); with `firstOnly` only the code at
// the first "<" is tried.
std::string ExpandCodes(const std::string& text, double n, bool firstOnly);
// v in a numbering style: "n" decimal, "A"/"a" letters (1 to 676), "I"/"i" Roman numerals.
std::string Sequential(const std::string& style, double v);
// A fresh marker: the smallest number from 1 that no live chip's title carries, three digits at least.
V NewMarker(const qf::Ctx& c);
} // namespace app::courses
