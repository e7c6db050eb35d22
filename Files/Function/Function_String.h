// The string built-ins: inspection, search, cutting, joining, case, trimming, splitting, the
// placeholder formatter, the text conversions `string` / `@@string@@` and `typeof`. Positions and
// lengths count UTF-8 characters and are 1-based.
#pragma once

#include <string>
#include <vector>

// Replaces "{0}", "{1}"... by the value texts; with `escape`, "{{" and "}}" outside placeholders
// become single braces.
std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& values, bool escape);

// Registers the conversions (`string`, `@@string@@`) at their place in the maths registrar.
void Function_String_RegisterConversions();
// `string_length` to `string_foreach`, in the registrar's order.
void Function_String_Register();
void Function_String_RegisterTypeof();
// `string_format`, registered among the conversions.
void Function_String_RegisterFormat();
