// Services of the built-in function library that the runner shell and the script runtime call:
// the sleep, CRC-32, message boxes and small UTF-8 helpers
// are complete; the registrars and the pause-event step are minimal until their areas are built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Clock.h"
#include "Platform/Thread.h"

// Returns at once for 0 or less; caps the time at 3,000,000. Not precise: one sleep of the whole
// time. Precise: a sleep that leaves the sleep margin (g_SleepMargin ms), then a spin on the clock.
void Platform_SleepMicros(std::int64_t micros, bool precise);
// Shows the text in a message box titled with the window caption; on standard error when there
// is no display (headless).
void Platform_MessageBox(const char* text);
// The open-file dialog for a game file; null when nothing was chosen.
const char* Platform_ChooseGameFile();

void CRC32_InitTable();
std::uint32_t CRC32_String(const char* text); // 0xFFFFFFFF for null
std::uint32_t CRC32_Bytes(const void* data, std::size_t size);

void Runtime_PauseEventStep();
void Runner_RequestPauseEvent();

void Function_Math_Register();
void Function_Misc_Register();
void Function_Zandor_Register();
void Function_Uwp_Register();

// The last occurrence of either character in a UTF-8 text, or null.
const char* Utf8_FindLastOf(const char* text, char a, char b);
// The next code point; advances the pointer (a malformed byte gives U+FFFD).
std::uint32_t Utf8_DecodeNext(const char*& text);
