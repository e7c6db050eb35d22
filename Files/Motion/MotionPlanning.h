// Motion planning: the mp_grid_, mp_linear_ and mp_potential_ built-ins and the grid table.
#pragma once

// Registers the 21 built-ins and the conversion that ds_grid_to_mp_grid calls.
void MotionPlanning_Register();
// The number of grids; the highest index in use (-1 with none) and the table's size.
int MotionGrid_Count(int* highest, int* tableSize);
