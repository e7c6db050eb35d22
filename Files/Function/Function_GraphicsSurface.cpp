// Built-ins of surfaces and the render-target stack, and of drawing, reading, copying and saving
// surfaces and the screen.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// Callers pass this text through a "%s" format, so it is handled as data and not as a format
// string of its own.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// A surface argument: a reference of type surface, or a number taken as an id; -1 otherwise.
int SurfaceArg(RValue* args, int i) {
    // The upper 32 bits of a reference hold its type code and the lower 32 its id, so a surface
    // reference with 5 in the lower half gives 5. A reference of another type gives -1 without an
    // error here; the caller's existence test or failed draw does the reporting.
    const RValue& v = args[i];
    if (v.Kind() == VALUE_REF) {
        const auto code = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
        return code == kRefTypeSurface ? static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF) : -1;
    }
    // Undefined is caught before the number conversion, so an unset variable simply counts as no
    // surface.
    if (v.Kind() == VALUE_UNDEFINED) return -1;
    return Arg_GetInt32(args, i);
}

// The surface argument of the surface-table built-ins: a reference of type surface or a number
// taken as an id; any other value is an argument error (and no surface).
int SurfaceRefArg(RValue* args, int i) {
    return Arg_GetRefIndex(args, i, kRefTypeSurface, 0, nullptr, true, false);
}

// The old value is released before the result is rewritten, so a result that already holds
// something can be handed in. Failed creations pass -1, which gives a surface reference that names
// no surface.
void Result_Surface(RValue& result, int id) {
    result.Release();
    result.InitRef(kRefTypeSurface, id);
}

// The room area tiled surfaces cover; false outside a room.
bool RoomArea(float& w, float& h) {
    // On false, w and h are left unset, so a caller has to return before it reads them.
    if (!Run_Room) return false;
    w = float(Run_Room->width), h = float(Run_Room->height);
    return true;
}

// The image is encoded in memory first and then written in one go. A failed write prints a console
// line and returns false instead of raising a script error.
bool SavePng(const char* name, const std::uint8_t* rgba, int w, int h) {
    const std::vector<std::uint8_t> png = Surface_EncodePng(rgba, w, h);
    if (LoadSave_WriteSaveFile(name, png.data(), png.size())) return true;
    g_OutputConsole->Output("[write_png_file] File %s could not be opened for writing\n", name);
    return false;
}

// Reads a rectangle of a surface and saves it; errors name the built-in.
void SaveSurfacePart(RValue* args, int x, int y, int w, int h, const char* formatMessage) {
    // Existence, format and target are all checked before the pixels are read, so none of those
    // early returns has a pixel block to release.
    const int id = SurfaceArg(args, 0);
    if (!Surface_Exists(id)) {
        Error_Report("%s", kNoSurface);
        return;
    }
    const int format = Surface_GetFormat(id);
    // The encoder is handed four bytes per pixel, so other formats are refused. The message needs
    // two %s places: the surface's own format, then the required one.
    if (format != kSurfaceRGBA8) {
        Error_Report(formatMessage, Surface_FormatName(format), "surface_rgba8unorm");
        return;
    }
    // The target is a file name, or else a buffer that receives the PNG at its position.
    const bool toFile = args[1].Kind() == VALUE_STRING;
    const int buffer =
        toFile ? -1 : Arg_GetRefIndex(args, 1, REFTYPE_BUFFER, Buffer_SlotCount(), nullptr, false, false);
    // A missing buffer ends the call here, before the read-back from the graphics device is paid
    // for.
    if (!toFile && !Buffer_Get(buffer)) return;
    NativeTexture* n = GR_Texture_GetHandle(Surface_GetTexture(id));
    // The block belongs to this function and is released with Mem_Free at the end. A missing
    // texture handle and a failed read both leave it null, and then nothing is written.
    std::uint8_t* block = n ? GR_D3D_ReadPixels(n, x, y, w, h) : nullptr;
    if (!block) return;
    if (toFile) {
        SavePng(Arg_GetString(args, 1), block, w, h);
    } else {
        // The buffer receives the encoded PNG, so the number of bytes written is the size of the
        // PNG and not w * h * 4.
        const std::vector<std::uint8_t> png = Surface_EncodePng(block, w, h);
        Buffer_WriteRaw(buffer, png.data(), int(png.size()));
    }
    Mem_Free(block);
}

void PixelOfSurface(RValue& result, RValue* args) {
    // The result is set to 0 first, so each early return below still leaves a number for the
    // script.
    Result_Number(result, 0);
    const int id = SurfaceArg(args, 0);
    if (!Surface_Exists(id)) {
        Error_Report("%s", kNoSurface);
        return;
    }
    const int format = Surface_GetFormat(id);
    NativeTexture* n = GR_Texture_GetHandle(Surface_GetTexture(id));
    if (!n) return;
    std::uint8_t* block = GR_D3D_ReadPixels(n, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), 1, 1);
    if (!block) return;
    // A negative return means the pixel format has no script value. The error is reported, and the
    // block is still released below.
    if (Surface_PixelToValue(result, block, format) < 0)
        Error_Report("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                     Surface_FormatName(format));
    Mem_Free(block);
}
} // namespace

QF_BUILTIN(F_SurfaceCreate) {
    // The size is checked before the format; a width of 0 is enough to get the error and a
    // reference with id -1.
    const int w = Arg_GetInt32(args, 0), h = Arg_GetInt32(args, 1);
    if (w <= 0 || h <= 0) {
        Error_Report("Can't create a surface with either a width or height with a value less than or equal to zero");
        Result_Surface(result, -1);
        return;
    }
    // With two arguments the surface is RGBA8. A third is first tested for being a known format
    // and then for platform support, so the platform is asked about valid formats only and each
    // failure has its own message.
    int format = kSurfaceRGBA8;
    if (argc >= 3) {
        format = Arg_GetInt32(args, 2);
        if (!Surface_IsFormatValid(format)) {
            Error_Report("Surface can't be created with format %d\n", format);
            Result_Surface(result, -1);
            return;
        }
        if (!GR_IsSurfaceFormatSupported(format)) {
            Error_Report("Platform doesn't support surface created with format %d\n", format);
            Result_Surface(result, -1);
            return;
        }
    }
    const int id = Surface_Create(w, h, -1, format);
    Result_Surface(result, id);
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(4, "Create %ix%i surface (id %i)", w, h, id);
}

QF_BUILTIN(F_SurfaceCreateExt) {
    Error_Report("surface_create_ext() not supported");
    Result_Number(result, -1);
}

QF_BUILTIN(F_SurfaceFree) {
    // Freeing an undefined value is quietly accepted. The test has to come before SurfaceRefArg,
    // which treats undefined as an argument error.
    if (args[0].Kind() == VALUE_UNDEFINED) return;
    const int id = SurfaceRefArg(args, 0);
    if (id < 0) return;
    // A surface on the target stack is refused, because freeing it would leave the stack naming a
    // surface that is gone.
    if (Surface_IsTargetInUse(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                     "surface stack.");
        return;
    }
    Surface_Free(id, false);
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(4, "Free surface (id %i)", id);
}

QF_BUILTIN(F_SurfaceResize) {
    const int id = SurfaceRefArg(args, 0), w = Arg_GetInt32(args, 1), h = Arg_GetInt32(args, 2);
    // Both limits are inclusive: 1 and 8192 pass, 0 and 8193 do not. The test comes before the
    // application surface is singled out, so a stored request obeys the same range.
    if (w < 1 || w > 8192 || h < 1 || h > 8192) {
        Error_Report("Invalid surface dimensions");
        return;
    }
    // The application surface is not resized by this call. The wanted size is stored and marked as
    // pending, and the script gets 1 at once, before the new size is in force.
    if (id == g_ApplicationSurface) {
        g_AppSurfaceRequestWidth = w, g_AppSurfaceRequestHeight = h;
        g_AppSurfaceResizePending = true;
        Result_Number(result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_Report("Surface does not exist");
        return;
    }
    // A failed resize leaves without setting the result to 1 and without a debug message.
    if (!Surface_Resize(id, w, h)) return;
    Result_Number(result, 1);
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(4, "Resize surface to %ix%i (id %i)", w, h, id);
}

QF_BUILTIN(F_SurfaceExists) {
    // SurfaceArg is used instead of SurfaceRefArg so that undefined or a reference of another type
    // answers 0 and raises no argument error.
    Result_Number(result, Surface_Exists(SurfaceArg(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_SurfaceGetWidth) {
    Result_Number(result, Surface_GetWidth(SurfaceRefArg(args, 0)));
}
QF_BUILTIN(F_SurfaceGetHeight) {
    Result_Number(result, Surface_GetHeight(SurfaceRefArg(args, 0)));
}
QF_BUILTIN(F_SurfaceGetFormat) {
    Result_Number(result, Surface_GetFormat(SurfaceRefArg(args, 0)));
}
QF_BUILTIN(F_SurfaceFormatIsSupported) {
    const int format = Arg_GetInt32(args, 0);
    // The validity test comes first, so an unknown format number answers 0 without reaching the
    // platform query.
    Result_Number(result, Surface_IsFormatValid(format) && GR_IsSurfaceFormatSupported(format) ? 1 : 0);
}
QF_BUILTIN(F_SurfaceGetTexture) {
    Result_Int64(result, Surface_GetTexture(SurfaceRefArg(args, 0)));
}
QF_BUILTIN(F_SurfaceGetTextureDepth) {
    Result_Int64(result, Surface_GetDepthTexture(SurfaceRefArg(args, 0)));
}
QF_BUILTIN(F_SurfaceHasDepth) {
    const int id = SurfaceRefArg(args, 0);
    if (!Surface_Exists(id)) {
        Error_Report("surface_has_depth() - surface does not exist!");
        Result_Bool(result, false);
        return;
    }
    Result_Bool(result, Surface_HasDepth(id));
}
QF_BUILTIN(F_SurfaceDepthDisable) {
    // The script argument means "disable" while the global means "enabled", so the value is
    // inverted here and again in the getter: passing true stores false, and the getter then
    // answers 1.
    g_SurfaceDepthEnabled = !Arg_GetBool(args, 0);
}
QF_BUILTIN(F_SurfaceGetDepthDisable) {
    Result_Number(result, g_SurfaceDepthEnabled ? 0 : 1);
}
QF_BUILTIN(F_SurfaceSetTarget) {
    // The counter rises before the target is set, so it counts calls, including those that fail.
    ++g_SurfaceTargetsSet;
    const int id = SurfaceRefArg(args, 0);
    // With one argument the surface also serves as its own depth source; a second argument names a
    // different surface for the depth.
    const int depth = argc > 1 ? SurfaceRefArg(args, 1) : id;
    Result_Number(result, Surface_SetTargetStage(0, id, depth) ? 1 : 0);
}
QF_BUILTIN(F_SurfaceSetTargetExt) {
    ++g_SurfaceTargetsSet;
    // The stage comes from the script, and -1 is passed for the depth surface, where
    // F_SurfaceSetTarget passes the surface itself or the one given.
    Result_Number(result, Surface_SetTargetStage(Arg_GetInt32(args, 0), SurfaceRefArg(args, 1), -1) ? 1 : 0);
}
QF_BUILTIN(F_SurfaceResetTarget) {
    Result_Number(result, Surface_ResetTarget() ? 1 : 0);
}
QF_BUILTIN(F_SurfaceGetTarget) {
    Result_Number(result, Surface_GetCurrentTarget());
}
QF_BUILTIN(F_SurfaceGetTargetDepth) {
    Result_Number(result, Surface_GetTargetDepth());
}
QF_BUILTIN(F_SurfaceGetTargetExt) {
    Result_Number(result, Surface_GetTargetStage(Arg_GetInt32(args, 0)));
}

// ---- Drawing surfaces.

QF_BUILTIN(F_DrawSurface) {
    // The argument is decoded quietly and a false from the draw call raises the error. The other
    // drawing built-ins below follow the same pattern.
    if (!Surface_Draw(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2))) Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceExt) {
    if (!Surface_DrawExt(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                         GFloat(args, 5), GColour(args, 6), GFloat(args, 7)))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceStretched) {
    // White (0xFFFFFF) leaves the surface's colours as they are, and the current drawing alpha
    // applies because the script passes none.
    if (!Surface_DrawStretched(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                               0xFFFFFF, Draw_GetAlpha()))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceStretchedExt) {
    if (!Surface_DrawStretched(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                               GColour(args, 5), GFloat(args, 6)))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfacePart) {
    // Both scales are 1, so the part is drawn at its own size; the Ext form takes scales, colour
    // and alpha from the script.
    if (!Surface_DrawPart(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                          GFloat(args, 5), GFloat(args, 6), 1, 1, 0xFFFFFF, Draw_GetAlpha()))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfacePartExt) {
    if (!Surface_DrawPart(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                          GFloat(args, 5), GFloat(args, 6), GFloat(args, 7), GFloat(args, 8), GColour(args, 9),
                          GFloat(args, 10)))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceGeneral) {
    // Four separate colours are read from arguments 10 to 13, with a single alpha for all of them
    // at 14.
    if (!Surface_DrawGeneral(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                             GFloat(args, 5), GFloat(args, 6), GFloat(args, 7), GFloat(args, 8), GFloat(args, 9),
                             GColour(args, 10), GColour(args, 11), GColour(args, 12), GColour(args, 13),
                             GFloat(args, 14)))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceTiled) {
    float w, h;
    // Outside a room there is no area to cover, so the call ends quietly before the surface is
    // looked at, and a missing surface is not reported either.
    if (!RoomArea(w, h)) return;
    if (!Surface_DrawTiled(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), 1, 1, true, true, 0, 0, w, h,
                           0xFFFFFF, Draw_GetAlpha()))
        Error_Report("%s", kNoSurface);
}
QF_BUILTIN(F_DrawSurfaceTiledExt) {
    float w, h;
    if (!RoomArea(w, h)) return;
    if (!Surface_DrawTiled(SurfaceArg(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                           true, true, 0, 0, w, h, GColour(args, 5), GFloat(args, 6)))
        Error_Report("%s", kNoSurface);
}

// ---- Reading, copying and saving.

QF_BUILTIN(F_SurfaceGetPixelExt) {
    // The value is passed on whole, with the top eight bits or fourth array element that
    // F_SurfaceGetPixel cuts off.
    PixelOfSurface(result, args);
}
QF_BUILTIN(F_SurfaceGetPixel) {
    // Runs the full read and then drops the alpha. A number keeps its low 24 bits, so 4281558681
    // (0xFF336699) becomes 3368601 (0x336699); an array is cut to three elements. The 0 left by a
    // failed read stays 0.
    PixelOfSurface(result, args);
    if (result.Kind() == VALUE_REAL)
        result.val = static_cast<double>(static_cast<std::uint32_t>(result.val) & 0xFFFFFFu);
    else if (result.Kind() == VALUE_ARRAY)
        ArrayData_Resize(result.pArray, 3);
}
QF_BUILTIN(F_SurfaceSave) {
    // The id is decoded here just for the size. SaveSurfacePart decodes it again and reports a
    // missing surface.
    const int id = SurfaceArg(args, 0);
    SaveSurfacePart(args, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id),
                    "F_SurfaceSave: surface format is %s but must be %s");
}
QF_BUILTIN(F_SurfaceSavePart) {
    SaveSurfacePart(args, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5),
                    "F_SurfaceSavePart: surface format is %s but must be %s");
}
QF_BUILTIN(F_SurfaceCopy) {
    // Argument 0 is the destination and 3 the source, with the destination position between them.
    // If either surface is missing, nothing is copied.
    const int d = SurfaceArg(args, 0), s = SurfaceArg(args, 3);
    if (!Surface_Exists(d) || !Surface_Exists(s)) {
        Error_Report("%s", kNoSurface);
        return;
    }
    // The source rectangle starts at 0, 0 and has the source's full size, so the whole surface is
    // copied.
    Surface_CopyPart(d, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), s, 0, 0, Surface_GetWidth(s),
                     Surface_GetHeight(s));
}
QF_BUILTIN(F_SurfaceCopyPart) {
    const int d = SurfaceArg(args, 0), s = SurfaceArg(args, 3);
    if (!Surface_Exists(d) || !Surface_Exists(s)) {
        Error_Report("%s", kNoSurface);
        return;
    }
    Surface_CopyPart(d, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), s, Arg_GetInt32(args, 4), Arg_GetInt32(args, 5),
                     Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

namespace {
void SaveScreen(const char* name, int x, int y, int w, int h, const char* formatMessage) {
    int format = kSurfaceRGBA8;
    // Batched vertices have to reach the target before it is read back, or the saved image would
    // lack the latest drawing.
    VertexBuilder_Flush();
    // The read also fills in the format of the target, which decides below whether the block can
    // be encoded.
    std::uint8_t* block = GR_D3D_ReadTargetPixels(x, y, w, h, &format);
    if (!block) return;
    if (format != kSurfaceRGBA8) {
        Error_Report(formatMessage, Surface_FormatName(format));
    } else {
        // The fourth byte of each pixel is its alpha, at byte 11 for pixel 2. Setting it to 255
        // makes the image opaque whatever blending left there. The size_t product avoids an int
        // overflow on large areas.
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) block[4 * i + 3] = 255;
        SavePng(name, block, w, h);
    }
    Mem_Free(block);
}
} // namespace

QF_BUILTIN(F_ScreenSave) {
    // The part of the window the application surface is shown in, without the bars beside it.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The area comes back as two corners, so the size is their difference: x1 = 160 and x2 = 1120
    // save 960 columns.
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    SaveScreen(Arg_GetString(args, 0), x1, y1, x2 - x1, y2 - y1,
               "screen_save() trying to save screen from surface with unsupported format %s");
}
QF_BUILTIN(F_ScreenSavePart) {
    int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2), w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    // A start left of the window shortens the width by the hidden part: x = -10 with w = 100
    // becomes x = 0 with w = 90. The width has to be changed before x is reset.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    // The right edge is clipped with the corrected x: in a window 800 wide, x = 750 with w = 100
    // leaves w = 50.
    if (w > Window_GetClientWidth() - x) w = Window_GetClientWidth() - x;
    if (h > Window_GetClientHeight() - y) h = Window_GetClientHeight() - y;
    // An area wholly outside the window has nothing left to save; no file is written and no error
    // raised.
    if (w <= 0 || h <= 0) return;
    SaveScreen(Arg_GetString(args, 0), x, y, w, h,
               "screen_save_part() trying to save screen from surface with unsupported format %s");
}
