// What other areas use of the courses area: the numbering codes' expansion, the markers that
// stand for a code in a text field, and the working copy a course window starts from.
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
// The controller's working copy of the course being edited made that course's own (its name,
// description, dates and settings, no items) and not read by the next editor: what a course
// window starts from.
void StartWorkingCopy(const qf::Ctx& c, const V& course);
} // namespace app::courses
