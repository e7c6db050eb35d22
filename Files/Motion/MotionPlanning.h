// Motion planning: the mp_grid_, mp_linear_ and mp_potential_ built-ins and the grid table.
#pragma once

#include "Files/Code/Function.h"

// Hands the 21 built-ins to the game registrar and sets the conversion that ds_grid_to_mp_grid
// calls.
void MotionPlanning_Register(BuiltinRowSink add);
// The number of grids; the highest index in use (-1 with none) and the table's size.
int MotionGrid_Count(int* highest, int* tableSize);
