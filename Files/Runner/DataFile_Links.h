// What the data-file loader needs from areas that have not landed their own interfaces yet:
// the registrars, texture pages, the message box, the window colour, the working-directory
// value, the global object and the steps after the walk. Each is declared here in its least
// form; the bodies in DataFile_Links.cpp are weak and do the least, so the owning area's own
// definition takes their place. When an owner lands its header, the loader includes that one
// and the declaration leaves this file.
#pragma once

#include <cstdint>

// Calls every area's registrar (start-up sequence); run from the header chunk.
void InitQFLFunctions();

// Registers a texture page with its image blob; answers the texture id, or -1.
int GR_Texture_AddPage(const std::uint8_t* blob, std::uint32_t length, bool mayDownscale);
// After the chunk walk: the fallback texture and the signed-distance-field font shaders.
void GR_Texture_FindFallback();
void Font_InitSDFShaders();

// Shows a message to the user (a dialog on a desktop, the output console when headless).
void Platform_MessageBox(const char* text);

// The stored window background colour.
void Window_SetColour(std::uint32_t colour);

// The working-directory value of the built-in variables: set once from the game file name and
// logged between two rows of "#" when the name has a folder.
void Runner_LogWorkingDirectory(const char* gameFileName);
// That value (memory manager text, null until set); the per-game state frees it at the end of a pass.
extern char* g_WorkingDirectoryText;

// Prepares the timelines; false fails PrepareGame.
bool TimeLine_Prepare();

// PrepareGame's steps in areas not built yet: the gamepads' start-up; saving the GPU state.
void Gamepad_Init();
void RenderState_PushState();
