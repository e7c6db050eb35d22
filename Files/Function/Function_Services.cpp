#include "Files/Function/Function_Services.h"

#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Extension.h"

#include "Files/Run/FrameTiming.h"
#include "Host/Thread/Thread.h"
#include "Host/Time/Clock.h"
#include "Files/Runner/ShellServices.h"

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {
std::uint32_t s_crcTable[256];
std::atomic<bool> s_crcBuilt{false};
} // namespace

void Platform_SleepMicros(std::int64_t micros, bool precise) {
    if (micros <= 0) return;
    if (micros > 3000000) micros = 3000000;
    if (!precise) {
        Host::SleepMicros(micros);
        return;
    }
    const std::int64_t end = Platform_TimeMicros() + micros;
    const std::int64_t coarse = micros - static_cast<std::int64_t>(g_SleepMargin) * 1000;
    if (coarse > 0) Host::SleepMicros(coarse);
    while (Platform_TimeMicros() < end) {
    }
}

void Platform_MessageBox(const char* text) {
    if (!text) text = "";
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Window* window = static_cast<SDL_Window*>(Window_GetHandle());
        const char* caption = window ? SDL_GetWindowTitle(window) : "";
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window) == 0) return;
    }
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void CRC32_InitTable() {
    if (s_crcBuilt.load(std::memory_order_acquire)) return;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_crcTable[i] = c;
    }
    s_crcBuilt.store(true, std::memory_order_release);
}

std::uint32_t CRC32_Bytes(const void* data, std::size_t size) {
    CRC32_InitTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) crc = s_crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t CRC32_String(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    return CRC32_Bytes(text, std::strlen(text));
}

const char* Utf8_FindLastOf(const char* text, char a, char b) {
    if (!text) return nullptr;
    const char* found = nullptr;
    for (const char* p = text; *p; ++p)
        if (*p == a || *p == b) found = p;
    return found;
}

std::uint32_t Utf8_DecodeNext(const char*& text) {
    const auto b0 = static_cast<unsigned char>(*text);
    if (b0 == 0) return 0;
    int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
        ++text;
        return 0xFFFD;
    }
    std::uint32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if ((b & 0xC0) != 0x80) {
            ++text;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    text += extra + 1;
    return cp;
}
