// The text scrambler of the preferences file and the stored passwords.
#pragma once

#include <string>

namespace app::store {

// A position-dependent shift of printable ASCII by the key, one key character per character of the
// UTF-8 text; every other byte is carried through unchanged. Forward and back are inverse for every
// text when the key is printable ASCII.
std::string Scramble(const std::string& text, const std::string& key, bool forward);

} // namespace app::store
