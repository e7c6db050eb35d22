/*
 * Moves text between SDL's clipboard and the program's own strings, cleaning it alike in both
 * directions, and gives an empty text or false while SDL video is not initialised.
 */
#include "Host/Video/Clipboard.h"

#include "Host/Base/Text.h"

#include <SDL2/SDL.h>

namespace Host {

std::string Clipboard_Clean(std::string_view raw) {
    const std::size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    // The round trip through UTF-16 does the repair of malformed bytes; no separate check follows.
    return Utf16ToUtf8(Utf8ToUtf16(raw));
}

std::string Clipboard_GetText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::string();
    char* text = SDL_GetClipboardText(); // never null; "" on failure
    if (!text) return std::string();
    std::string out = Clipboard_Clean(text);
    SDL_free(text);
    return out;
}

bool Clipboard_HasText() {
    return !Clipboard_GetText().empty();
}

bool Clipboard_SetText(std::string_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const std::string copy = Clipboard_Clean(text);
    return SDL_SetClipboardText(copy.c_str()) == 0;
}

} // namespace Host
