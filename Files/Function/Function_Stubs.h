// The stub built-ins of other platforms: fixed results, no effect here.
#pragma once

#include <cstddef>

// The -1, 0 and empty-string families, in that order (the tail of the operating-system registrar).
void Function_Stubs_Register();
// The Windows 8 and UWP families, each printing that the platform's feature is not supported.
void Function_Uwp_Register();
// How many stub names the two registrars add.
std::size_t Function_Stubs_Count();
// An empty routine for the places that need one.
int Stub_ReturnZero();
