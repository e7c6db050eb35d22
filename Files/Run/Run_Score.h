// The high-score table: ten names and scores in rank order, kept in "hiscore.dat" in the save area
// (read at the first use in a run, written at exit when it changed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kHighScoreEntries = 10;
constexpr std::uint32_t kHighScoreMagic = 0x43534948; // "HISC"
constexpr std::uint32_t kHighScoreNameMax = 256;

// Every entry gets the default name "<nobody>" and score 0 (start-up and highscore_clear).
void HighScore_ClearNames();
void HighScore_Clear();
// Reads "hiscore.dat" when it exists and is well formed; clears the changed flag in every case.
void HighScore_Load();
// Writes the table when it changed since the last load or save.
void HighScore_Save();
// Inserts above the first entry with a lower score; nothing when there is none.
void HighScore_Add(const char* name, int score);
// Entry n counted from 1; outside 1..10 the empty name and 0.
const char* HighScore_GetName(int n);
int HighScore_GetValue(int n);

// The file's bytes for the current table, and the table read from such bytes (what Save and Load
// use; the tests and the fuzz target call them directly).
std::vector<std::uint8_t> HighScore_Encode();
void HighScore_Decode(const std::uint8_t* bytes, std::size_t size);
// Back to the start of a run: default names, not loaded, not changed.
void HighScore_Reset();

void Function_HighScore_Register();
