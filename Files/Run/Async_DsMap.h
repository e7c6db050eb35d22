// Maps that carry asynchronous results (and a few built-in results) to the scripts: built in one
// call from texts and numbers, filled by index, destroyed after their event. They are ordinary
// data-structure maps in the map id table.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

class CDS_Map;

// count triples of (const char* key, double number, const char* text); a non-null text wins and
// the first triple with a key wins. Any thread; returns the new map's id.
int CreateDsMap(int count, ...);
int CreateDsMapV(int count, va_list triples);
// Destroys the map at the index; an empty or unknown index writes a debug message unless quiet.
void DestroyDsMap(int index, bool quiet);
// The map at the index, or null (under "DsMutex").
CDS_Map* DsMap_Get(int index);
// False for a null key or no live map; else adds key -> value (an existing key keeps its value).
bool DsMap_TryAddReal(int index, const char* key, double number);
bool DsMap_TryAddBool(int index, const char* key, bool flag);
bool DsMap_TryAddString(int index, const char* key, const char* text);

// Readers for the delivering side and its tests.
struct DsMapValue {
    bool isText = false;
    double number = 0;
    std::string text;
};
bool DsMap_Exists(int index);
// A copy of the value under a text key; false when the map or key is missing.
bool DsMap_FindValue(int index, const char* key, DsMapValue* out);
// Each map made gets a new generation, so a map destroyed and replaced under the same index is
// told apart from the one that was made.
std::uint32_t DsMap_Generation(int index);
// Live maps in the table.
int DsMap_Count();
// Every entry of a map, in its iteration order (under "DsMutex").
void DsMap_ForEach(int index, const std::function<void(const char* key, const DsMapValue& value)>& visit);
