// The least of the data-structure maps that asynchronous delivery needs: maps of text keys to a
// number or a text, made for one event and destroyed after it. The data-structure subsystem is
// not built; its own maps replace these when it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct DsMapValue {
    bool isText = false;
    double number = 0;
    std::string text;
};

// count triples of (const char* key, double number, const char* text); a non-null text wins.
int CreateDsMap(int count, ...);
void DestroyDsMap(int index);
bool DsMap_Exists(int index);
const DsMapValue* DsMap_Find(int index, const char* key);
void DsMap_SetNumber(int index, const char* key, double value);
void DsMap_SetText(int index, const char* key, const char* value);
// Each use of a slot has its own generation, so a map destroyed and replaced under the same
// index is told apart from the one that was made.
std::uint32_t DsMap_Generation(int index);
int DsMap_Count();
// Every entry of a map, in key order.
void DsMap_ForEach(int index, const std::function<void(const char* key, const DsMapValue& value)>& visit);
