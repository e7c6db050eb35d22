// Direct list reads for compiled code that reads the first slots of many lists. Kept apart from
// Function_DataStructures.h, which every compiled script includes through the facade, so that only
// their few users build against it.
#pragma once

struct RValue;

// The first n elements of the live list that `list` (a list reference or an id number) names, each
// into out[i] as ds_list_find_value gives it (undefined past the end); out[i] holds nothing yet.
// Returns the list's size, or -1 (every out[i] undefined, nothing reported) when the value names no
// live list.
int DsList_CopyFirst(const RValue& list, RValue* out, int n);
