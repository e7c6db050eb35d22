// Fuzz target of the input path: any bytes become a run of SDL keyboard, text, mouse, wheel and
// touch events, translated into window messages and handled by the window procedure, with an
// input step every few events. Afterwards every key, button and touch contact goes up, and none
// may stay held.
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Host/Video/Events.h"

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool InputMessage(std::uint32_t m) {
    switch (m) {
        case Host::HostMsg_KeyDown:
        case Host::HostMsg_KeyUp:
        case Host::HostMsg_SysKeyUp:
        case Host::HostMsg_Char:
        case Host::HostMsg_MouseMove:
        case Host::HostMsg_LButtonDown:
        case Host::HostMsg_LButtonUp:
        case Host::HostMsg_RButtonDown:
        case Host::HostMsg_RButtonUp:
        case Host::HostMsg_MButtonDown:
        case Host::HostMsg_MButtonUp:
        case Host::HostMsg_XButtonDown:
        case Host::HostMsg_XButtonUp:
        case Host::HostMsg_MouseWheel:
        case Host::HostMsg_PointerDown:
        case Host::HostMsg_PointerUpdate:
        case Host::HostMsg_PointerUp:
            return true;
        default:
            return false;
    }
}

bool Sink(void*, std::uint32_t, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    if (InputMessage(message)) Window_Proc(nullptr, message, wparam, lparam);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IO_Init();
    constexpr std::size_t kRecord = 12;
    static const Uint32 kTypes[] = {SDL_KEYDOWN,         SDL_KEYUP,         SDL_TEXTINPUT,  SDL_MOUSEMOTION,
                                    SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                                    SDL_FINGERMOTION,    SDL_FINGERUP};
    for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
        const uint8_t* r = data + at;
        SDL_Event e{};
        e.type = kTypes[r[0] % (sizeof kTypes / sizeof kTypes[0])];
        std::int32_t a, b;
        std::memcpy(&a, r + 4, 4);
        std::memcpy(&b, r + 8, 4);
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.key.keysym.scancode = static_cast<SDL_Scancode>(a & 0x3FF);
                e.key.keysym.sym = b;
                e.key.keysym.mod = static_cast<Uint16>(r[1] | (r[2] << 8));
                e.key.repeat = r[3] & 1;
                break;
            case SDL_TEXTINPUT:
                std::memcpy(e.text.text, r + 1, kRecord - 1);
                break;
            case SDL_MOUSEMOTION:
                e.motion.x = a, e.motion.y = b;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.button.button = r[1];
                e.button.x = a, e.button.y = b;
                break;
            case SDL_MOUSEWHEEL:
                e.wheel.y = a;
                std::memcpy(&e.wheel.preciseY, &b, 4);
                e.wheel.direction = r[1] & 1;
                break;
            default:
                e.tfinger.fingerId = r[1];
                e.tfinger.x = static_cast<float>(a % 2000) / 1000.0f;
                e.tfinger.y = static_cast<float>(b % 2000) / 1000.0f;
                break;
        }
        Host::Events_Translate(&e, &Sink, nullptr);
        if (r[3] & 0x80) {
            IO_SavePreviousState();
            IO_Step();
            (void)IO_GetKeyboardString();
        }
    }
    // Everything goes up: nothing may stay held.
    for (int k = 0; k < 256; ++k) IO_KeyUpMsg(k, 0);
    for (int b = 1; b <= 5; ++b) IO_ButtonUpMsg(b, 0, 0);
    IOPointerSlot* slots = IO_PointerSlots();
    for (int k = 0; k < kIOPointerSlotCount; ++k)
        if (slots[k].state < 0)
            Window_Proc(nullptr, Host::HostMsg_PointerUp, static_cast<std::uint64_t>(slots[k].pointerId & 0xFFFF), 0);
    IO_Step();
    // A modifier let go in the frame in which it made a chord keeps its release, and what came
    // after it, for the next frame; a chord among those keeps the rest for the frame after. Each
    // frame takes one chord at least, so after as many frames as messages can wait nothing is held.
    auto anyKeyDown = [] {
        for (int k = 0; k < 256; ++k)
            if (IO_KeyDown(k)) return true;
        return false;
    };
    for (int frame = 0; frame <= 520 && (frame == 0 || anyKeyDown()); ++frame) {
        IO_SavePreviousState();
        IO_Step();
    }
    for (int k = 0; k < 256; ++k)
        if (IO_KeyDown(k)) __builtin_trap();
    for (int b = 1; b <= 5; ++b)
        if (IO_ButtonDown(b, 0)) __builtin_trap();
    return 0;
}
