// Asset tags: the TAGS chunk reader, the tag manager and its eight built-ins.
#pragma once

#include <cstdint>

// Reads the TAGS chunk: its data, its length and the image base (offsets inside are absolute).
// Starts both tables afresh; false for a version other than 1 (the tables stay empty).
bool Tags_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Replaces each text of the list by its interned name, dropping unknown ones (and empty ones)
// unless create makes them known; the number written.
int TagManager_ResolveTags(const char** list, int count, bool create);
bool TagManager_AddTags(int index, int kind, const char** list, int count);
bool TagManager_RemoveTags(int index, int kind, const char** list, int count);
bool TagManager_ClearTags(int index, int kind);
bool TagManager_HasTags(int index, int kind, const char** list, int count, bool all);
// Every table and name goes (the end of the run, or a test).
void TagManager_FreeAll();
// tag_get_asset_ids, tag_get_assets and the asset_*_tags built-ins.
void Tags_RegisterFunctions();
