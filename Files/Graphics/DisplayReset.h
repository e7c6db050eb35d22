// Display resets: the window and the swap chain rebuilt for the current client size and
// full-screen state at the start of the frame after a request.
#pragma once

bool GR_ResetDevice();
void GraphicsResetM();
void Display_RefreshWindowSize();
