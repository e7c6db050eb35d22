// Loading the data file: finding and reading it, the header pass and the chunk pass.
#pragma once

// Finds the game file, reads it whole and reads the options ini file beside it. A missing game
// file shows the file dialog, or in headless mode ends the process with exit code 1.
bool RunnerLoadGame();
// The header pass over the chunks (the header chunk calls InitQFLFunctions, the extension chunk
// loads native extensions).
bool Runner_HeaderPass();
// The chunk pass: every chunk is handed to its reader.
bool LoadGameData();
// Binds what the chunk pass read and prepares the first room.
bool PrepareGame();
