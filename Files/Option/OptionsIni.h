// The options ini file beside the data file ("options.ini"), read with the ini files' own class.
#pragma once

class IniFile;

// Reads the ini keys that configure the runner: pre-graphics calls first, then the vertex-buffer
// method, the sync method, the sleep margin, the orientations, "Debug" and "Trace". With no ini
// file nothing is read.
void Runner_ReadOptionsIni(const IniFile* ini);
