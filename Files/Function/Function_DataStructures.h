// The data-structure built-ins (ds_*) and the direct grid entries of compiled code.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

void Function_DS_Register();
void DsGrid_SelectAccessors(bool checked);

// Direct grid entries: a grid reference (id -1 on failure); a copy of a cell or undefined; a store.
void DsGrid_Create(RValue& result, std::int32_t width, std::int32_t height);
void DsGrid_GetValue(RValue& result, std::int32_t id, std::int32_t x, std::int32_t y);
void DsGrid_SetValue(std::int32_t id, std::int32_t x, std::int32_t y, const RValue& value);

// Direct list read: the elements of the live list that a list reference or an id number names, as
// numbers (not-a-number for an element that is none). False, with `out` empty and nothing
// reported, when the value names no live list.
bool DsList_ReadNumbers(const RValue& list, std::vector<double>& out);

// The motion-grid conversion of ds_grid_to_mp_grid (motion grid id, grid id, function or null);
// set by the motion layer, nothing happens while it is unset.
extern void (*g_DsGridToMotionGrid)(int motionGrid, int grid, RValue* function);
// Checked cell access (on at start; qfl_release_mode(true) turns it off).
extern bool g_DsGridVerbose;
