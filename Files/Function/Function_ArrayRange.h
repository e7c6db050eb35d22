// The array built-ins that walk a stretch of one array (an offset and a length, either of which may
// be negative): the callback walks (foreach, all, any, find, filter, map, copy-while, reduce), the
// searches, reversal, shuffling and de-duplication.
#pragma once

// Registers `array_shuffle` and `array_shuffle_ext` (before `array_first`).
void Function_ArrayRange_RegisterShuffle();
// `array_find_index` to `array_reverse_ext`, in the registrar's order.
void Function_ArrayRange_Register();
