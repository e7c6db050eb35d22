// The system clipboard's text, as SDL keeps it (under the offscreen driver, SDL's own store).
// What comes back is always valid UTF-8 that holds no NUL: the text ends at its first NUL and
// every malformed byte becomes U+FFFD, so a script never sees bytes it cannot measure.
#pragma once

#include <string>
#include <string_view>

namespace Host {

// The clipboard's text; empty when it holds none or SDL video is not started.
std::string Clipboard_GetText();
// Whether the clipboard holds a non-empty text.
bool Clipboard_HasText();
// Replaces the clipboard's text; an empty text leaves the clipboard empty. False when SDL
// refused it (no video started).
bool Clipboard_SetText(std::string_view text);
// The cleaning every read goes through: cut at the first NUL, malformed bytes as U+FFFD.
std::string Clipboard_Clean(std::string_view raw);

} // namespace Host
