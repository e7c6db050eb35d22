// What the data-file loader needs from other parts of the runner: the registrars, the message
// box, the window colour and the working-directory value.
#pragma once

#include <cstdint>

// Calls every area's registrar (start-up sequence); run from the header chunk.
void InitQFLFunctions();

// Shows a message to the user (a dialog on a desktop, the output console when headless).
void Platform_MessageBox(const char* text);

// The stored window background colour.
void Window_SetColour(std::uint32_t colour);

// The working-directory value of the built-in variables: set once from the game file name and
// logged between two rows of "#" when the name has a folder.
void Runner_LogWorkingDirectory(const char* gameFileName);
// That value (memory manager text, null until set); the per-game state frees it at the end of a pass.
extern char* g_WorkingDirectoryText;
