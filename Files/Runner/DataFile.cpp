// Placeholder bodies: the data file reader fills these in.
#include "Files/Runner/DataFile.h"

bool RunnerLoadGame() { return false; }
bool Runner_HeaderPass() { return false; }
bool LoadGameData() { return false; }
bool PrepareGame() { return false; }
