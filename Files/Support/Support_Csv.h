// Comma-separated files read into grids of strings (load_csv).
#pragma once

#include <cstddef>

// The most cells a loaded grid may have: a file whose first row is long and whose rows are many
// would otherwise ask for rows x columns cells, far beyond what its own size suggests.
constexpr std::size_t kCsvMaxCells = std::size_t{1} << 26;

// The id of a new grid holding the file (the save area first, then the bundle), or -1.
int Support_LoadCsv(const char* name);
// The same for text already in memory (the file's bytes; the text is split in place).
int Support_LoadCsvText(char* text, std::size_t length);

// The command-line parameters for the runner's own code: the count, and a new copy (memory
// manager) of parameter n or null when n is out of range.
int Params_GetCount();
char* Params_Get(int index);

// load_csv, parameter_count and parameter_string.
void Function_Csv_Register();
