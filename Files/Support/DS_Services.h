// Services of the data structures that the runner shell and the script runtime call. Least bodies
// (DS_Least.cpp) until this subsystem is built: see Platform/Least.h.
#pragma once

void Function_DS_Register();
void DsGrid_SelectAccessors(bool checked);
void Ds_FreeAll();
void DsMap_AddReal(int mapIndex, const char* key, double number);
void DsMap_AddString(int mapIndex, const char* key, const char* text);
void DsMap_TryAddString(int mapIndex, const char* key, const char* text);
