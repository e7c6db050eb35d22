// Virtual keys: rectangles in GUI space that act as a keyboard key (or a mouse button) while the
// mouse or a touch contact is held down inside them.
#include "Files/IO/IO_Main.h"

#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/Input_Services.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Room/Layer_Draw.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps a fixed table of on-screen key rectangles, filled by script calls and turned each frame
// into key and button input. VirtualKeys_Update tests pointer contacts against the rectangles,
// compares the result with the mask kept from the previous update, and passes held and edge states
// on to the frame's input. Drawing, saving and loading walk the same table, which VirtualKeys_Init
// allocates; with no table, adding a key returns -1, and drawing and updating do nothing. The
// in-use flag alone makes a key react, while the visible flag only decides whether it is drawn.
constexpr std::uint16_t kVkInUse = 0x1, kVkVisible = 0x2;
constexpr std::int32_t kSavedFormat = 854; // the first word of the table in a saved game

// x2 and y2 are x + w and y + h, worked out once when the key is added, and are exclusive edges.
// Hit tests and drawing use the corners, so changing w or h alone moves nothing.
struct VirtualKeyRecord {
    std::uint16_t flags;
    std::uint16_t index;
    std::int32_t x, y, x2, y2, w, h;
    std::int32_t reserved[2];
    std::int32_t keyCode; // 0: a mouse button
    std::int32_t button;
};

// Owned here. VirtualKeys_Load can set the count below kVirtualKeyCount, so loops stop at
// s_vkCount and not at the allocated size.
VirtualKeyRecord* s_vkRecords = nullptr;
int s_vkCount = 0;
std::uint32_t s_vkPreviousHits = 0;

// The record of a script's handle, or null after reporting it.
VirtualKeyRecord* VirtualKey_FromHandle(int handle) {
    // Handles are the record index plus one, so handle 1 is record 0 and handle 0 is refused.
    const int k = handle - 1;
    if (!s_vkRecords || k < 0 || k >= s_vkCount) {
        Error_Report("Illegal virtual key handle");
        return nullptr;
    }
    return &s_vkRecords[k];
}

void F_VirtualKeyAdd(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitNumber(-1);
    for (int k = 0; s_vkRecords && k < s_vkCount; ++k) {
        VirtualKeyRecord& v = s_vkRecords[k];
        if (v.flags & kVkInUse) continue;
        v.x = Arg_GetInt32(a, 0), v.y = Arg_GetInt32(a, 1);
        v.w = Arg_GetInt32(a, 2), v.h = Arg_GetInt32(a, 3);
        v.keyCode = Arg_GetInt32(a, 4);
        // With x = 10 and w = 50, x2 is 60: GUI column 59 is inside the key and 60 is not.
        v.x2 = v.x + v.w, v.y2 = v.y + v.h;
        v.reserved[0] = v.reserved[1] = 0;
        v.button = 0;
        // A plain assignment, so a key reusing a deleted slot starts hidden until
        // virtual_key_show.
        v.flags = kVkInUse;
        r.InitNumber(k + 1);
        return;
    }
}
void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* a) {
    if (VirtualKeyRecord* v = VirtualKey_FromHandle(Arg_GetInt32(a, 0))) v->flags = 0;
}
void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* a) {
    if (VirtualKeyRecord* v = VirtualKey_FromHandle(Arg_GetInt32(a, 0))) v->flags |= kVkVisible;
}
void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* a) {
    // Only the visible bit goes; the key stays in use and still reacts to touches.
    if (VirtualKeyRecord* v = VirtualKey_FromHandle(Arg_GetInt32(a, 0)))
        v->flags &= static_cast<std::uint16_t>(~kVkVisible);
}

} // namespace

void VirtualKeys_Init() {
    if (!s_vkRecords) s_vkRecords = new VirtualKeyRecord[kVirtualKeyCount];
    // Runs on every call, so a repeated init empties the existing table without allocating again.
    std::memset(s_vkRecords, 0, sizeof(VirtualKeyRecord) * kVirtualKeyCount);
    for (int k = 0; k < kVirtualKeyCount; ++k) s_vkRecords[k].index = static_cast<std::uint16_t>(k);
    s_vkCount = kVirtualKeyCount;
    s_vkPreviousHits = 0;
}

void VirtualKeys_Free() {
    delete[] s_vkRecords;
    s_vkRecords = nullptr;
    s_vkCount = 0;
    s_vkPreviousHits = 0;
}

void VirtualKeys_Draw() {
    // Counted first because the vertex request below needs the exact number. Both loops must apply
    // the same flag test, or the writes would not match the space asked for.
    int visible = 0;
    for (int k = 0; s_vkRecords && k < s_vkCount; ++k)
        if ((s_vkRecords[k].flags & (kVkInUse | kVkVisible)) == (kVkInUse | kVkVisible)) ++visible;
    if (visible == 0) return;
    DebugOverlay_BeginRender();
    const float W = float(GR_GetWindowWidth()), H = float(GR_GetWindowHeight());
    const float guiW = g_GuiSettings.width > 0 ? g_GuiSettings.width : W;
    const float guiH = g_GuiSettings.height > 0 ? g_GuiSettings.height : H;
    int left = 0, top = 0, right = 0, bottom = 0;
    Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // Untextured: the device's colour-only layout (position, colour).
    struct KeyVertex {
        float x, y, z;
        std::uint32_t colour;
    };
    auto* v = static_cast<KeyVertex*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 6 * visible));
    for (int k = 0; v && k < s_vkCount; ++k) {
        const VirtualKeyRecord& r = s_vkRecords[k];
        if ((r.flags & (kVkInUse | kVkVisible)) != (kVkInUse | kVkVisible)) continue;
        // Scales GUI units into the window minus equal margins on both sides: with W = 1000, left
        // = 100 and a GUI width of 400, x = 200 becomes 0.5 * 800 + 100 = 500.
        const float x1 = float(r.x) / guiW * (W - 2.0f * float(left)) + float(left);
        const float x2 = float(r.x2) / guiW * (W - 2.0f * float(left)) + float(left);
        const float y1 = float(r.y) / guiH * (H - 2.0f * float(top)) + float(top);
        const float y2 = float(r.y2) / guiH * (H - 2.0f * float(top)) + float(top);
        const std::uint32_t c = 0xFFFFFFFFu;
        *v++ = {x1, y1, 0.5f, c}, *v++ = {x2, y1, 0.5f, c}, *v++ = {x2, y2, 0.5f, c};
        *v++ = {x2, y2, 0.5f, c}, *v++ = {x1, y2, 0.5f, c}, *v++ = {x1, y1, 0.5f, c};
    }
    DebugOverlay_EndRender();
}

void VirtualKeys_Save(IBuffer* buffer) {
    const SavedWriter w{buffer};
    w.I32(kSavedFormat);
    w.I32(s_vkCount);
    for (int k = 0; s_vkRecords && k < s_vkCount; ++k) {
        const VirtualKeyRecord& v = s_vkRecords[k];
        w.I16(v.flags);
        w.I16(v.index);
        for (const std::int32_t n : {v.x, v.y, v.x2, v.y2, v.w, v.h, v.reserved[0], v.reserved[1], v.keyCode, v.button})
            w.I32(n);
    }
}

bool VirtualKeys_Load(IBuffer* buffer) {
    const SavedReader r{buffer};
    if (r.I32() != kSavedFormat) return false;
    if (!s_vkRecords) VirtualKeys_Init();
    // The table takes the stored record count; records past the 128 it holds are not read.
    const std::int32_t count = r.I32();
    const int n = count < 0 ? 0 : (count > kVirtualKeyCount ? kVirtualKeyCount : count);
    s_vkCount = n;
    for (int k = 0; k < n && !buffer->Overrun(); ++k) {
        VirtualKeyRecord& v = s_vkRecords[k];
        v.flags = static_cast<std::uint16_t>(r.I16());
        v.index = static_cast<std::uint16_t>(r.I16());
        for (std::int32_t* f :
             {&v.x, &v.y, &v.x2, &v.y2, &v.w, &v.h, &v.reserved[0], &v.reserved[1], &v.keyCode, &v.button})
            *f = r.I32();
    }
    // An overrun gives false, but by then the new count and the records read so far are in place.
    return !buffer->Overrun();
}

void VirtualKey_DeleteAll() {
    for (int k = 0; s_vkRecords && k < s_vkCount; ++k) s_vkRecords[k].flags = 0;
}

void VirtualKeys_Update() {
    if (!s_vkRecords) return;
    // 1. Which records the pointers touch; each pointer report is used once.
    std::uint32_t hits = 0;
    IOPointerSlot* slots = IO_PointerSlotsFrame();
    for (int p = 0; p < kIOPointerSlotCount; ++p) {
        IOPointerSlot& s = slots[p];
        if (s.state >= 0) continue;
        const float fx = static_cast<float>(s.x), fy = static_cast<float>(s.y);
        const int px = static_cast<int>(Input_WindowToGuiX(fx, fy)), py = static_cast<int>(Input_WindowToGuiY(fx, fy));
        // The masks have 32 bits, and shifting a 32-bit value by 32 or more is undefined, hence
        // the second bound. Overlapping keys can share one contact, since the loop does not stop
        // at a hit.
        for (int k = 0; k < s_vkCount && k < 32; ++k) {
            const VirtualKeyRecord& v = s_vkRecords[k];
            if ((v.flags & kVkInUse) && v.x <= px && px < v.x2 && v.y <= py && py < v.y2) hits |= 1u << k;
        }
        s.state = 0;
    }
    // 2. Held now, and the edges against the previous frame.
    const std::uint32_t changed = hits ^ s_vkPreviousHits;
    for (int k = 0; k < s_vkCount && k < 32; ++k) {
        const VirtualKeyRecord& v = s_vkRecords[k];
        if (!(v.flags & kVkInUse)) continue;
        const bool now = (hits >> k) & 1u, edge = (changed >> k) & 1u;
        if (v.keyCode != 0)
            IO_FrameKeyFromPointer(v.keyCode, now, edge);
        else
            IO_FrameButtonFromPointer(v.button, now, edge);
    }
    // 3. This frame's hits are the next frame's previous ones.
    s_vkPreviousHits = hits;
}

// The counts must cover the highest argument index each body reads, since the bodies do not check
// how many they were given.
void Function_VirtualKey_Register() {
    Function_Add("virtual_key_add", &F_VirtualKeyAdd, 5, false);
    Function_Add("virtual_key_delete", &F_VirtualKeyDelete, 1, false);
    Function_Add("virtual_key_show", &F_VirtualKeyShow, 1, false);
    Function_Add("virtual_key_hide", &F_VirtualKeyHide, 1, false);
}
