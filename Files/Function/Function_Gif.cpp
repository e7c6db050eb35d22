// The animated GIF writer.
//
// Each open image is a giflib encoder writing through a callback into a grow buffer of the buffer
// table. Frames cover the whole screen, loop for ever (the NETSCAPE2.0 block) and carry their own
// delay and colour map; giflib copies each frame when it is added, and the save writes them all.
#include "Files/Function/Function_Gif.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/MemoryManager.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns surfaces read back from the GPU into indexed frames and encodes them when a script saves.
// gif_open stores an encoder here and hands out its position as the id; gif_add_surface reads the
// surface, picks a palette, turns pixels into indices and queues the frame in the encoder. Both
// save calls go through Gif_Finish, which empties the entry, encodes the queued frames and closes
// the encoder. For an adaptive frame, a GifQuantiser is trained in its constructor, after which
// Colour fills the colour map and Map gives the indices. A null entry is free.
std::vector<GifFileType*> s_gifs;

// giflib's output callback. UserData carries the buffer's index itself, cast to a pointer, so it
// must not be dereferenced. giflib compares the return value with the length it asked for, so any
// other number would count as a failed write.
int Gif_Write(GifFileType* gif, const GifByteType* bytes, int count) {
    const int buffer = static_cast<int>(reinterpret_cast<std::intptr_t>(gif->UserData));
    Buffer_WriteRaw(buffer, bytes, count);
    return count;
}

// Reverses the cast made in F_GifOpen. The index has to be fetched while the encoder is open,
// since EGifCloseFile frees the GifFileType.
int Gif_BufferOf(GifFileType* gif) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(gif->UserData));
}

// Gives null for a negative id, one past the table or one already saved, so callers need a single
// null check for all three.
GifFileType* Gif_Find(int id) {
    return id >= 0 && id < static_cast<int>(s_gifs.size()) ? s_gifs[static_cast<std::size_t>(id)] : nullptr;
}

// A free entry first; else the table doubles.
int Gif_TakeEntry() {
    // The lowest free position wins, so the id of a saved image is handed out again by a later
    // gif_open.
    for (std::size_t i = 0; i < s_gifs.size(); ++i)
        if (!s_gifs[i]) return static_cast<int>(i);
    const std::size_t old = s_gifs.size();
    // With four entries in use the table grows to eight and the new image gets id 4. The entry
    // stays null, and so still free, until F_GifOpen stores an encoder in it.
    s_gifs.resize(old == 0 ? 1 : old * 2, nullptr);
    return static_cast<int>(old);
}

// Builds the 3-3-2 map: 8 reds by 8 greens by 4 blues make 256 colours. The caller owns the
// result, which is null when giflib cannot allocate it.
ColorMapObject* Gif_FixedPalette() {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return nullptr;
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                // The position must agree with Gif_FixedIndex, which turns pixels into indices
                // without looking at this map.
                GifColorType& c = map->Colors[r * 32 + g * 4 + b];
                // Takes the middle of the range that shares an index, which halves the largest
                // error. Red step 0 covers 0 to 31 and becomes 15; step 7 covers 224 to 255 and
                // becomes 239.
                c.Red = static_cast<GifByteType>((r + 0.5) * 255 / 8);
                c.Green = static_cast<GifByteType>((g + 0.5) * 255 / 8);
                c.Blue = static_cast<GifByteType>((b + 0.5) * 255 / 4);
            }
    return map;
}

// Creates the encoder with its backing buffer and returns the id, or -1. Arguments are width,
// height and an optional background colour with red in the lowest byte.
void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first so that the early returns below all report failure.
    Result_Number(result, -1);
    if (argc < 2) return (void)Error_Report("gif_open: must specify dimensions for gif");
    const int width = Arg_GetInt32(args, 0), height = Arg_GetInt32(args, 1);
    // A frame's raster is width x height bytes, so a negative side cannot be made; the file keeps
    // each side in 16 bits, so a wider one would be written cut and its rows misread.
    if (width < 0 || height < 0 || width > 65535 || height > 65535) return;
    const int id = Gif_TakeEntry();
    // Made before the encoder because its index is the UserData given to EGifOpen. It starts at
    // 16384 bytes and grows as the file is written.
    const int buffer = Buffer_Create(16384, buffer_grow, 1);
    int error = 0;
    GifFileType* gif = EGifOpen(reinterpret_cast<void*>(static_cast<std::intptr_t>(buffer)), &Gif_Write, &error);
    if (!gif) {
        // No encoder took the buffer over, so it is released here. The table entry is still null
        // and needs no undoing.
        Buffer_Free(buffer);
        return;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    // Serves as the global map, as the source of the map for non-adaptive frames, and as the
    // palette that the background index refers to.
    gif->SColorMap = Gif_FixedPalette();
    gif->SBackGroundColor = 0;
    if (argc > 2) {
        const std::uint32_t colour = Arg_GetUInt32(args, 2);
        const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
        // The same index as Gif_FixedIndex, worked out by multiplying and dividing. Pure red
        // 0x0000FF gives 255 * 8 / 256 = 7, then 7 * 32 = 224. The division must come before the
        // multiplication by 32, or the low bits of red would spill into the green and blue fields.
        gif->SBackGroundColor = blue * 4 / 256 + red * 8 / 256 * 32 + green * 8 / 256 * 4;
    }
    s_gifs[static_cast<std::size_t>(id)] = gif;
    Result_Number(result, id);
}

bool Gif_ValidSurface(std::int32_t id) {
    return Surface_Exists(id);
}

// Adds one surface as a frame: checks the id, surface and format, reads the pixels, builds a map
// and raster, then queues a copy in the encoder. Returns -1 when a check fails and 0 once the read
// has been tried.
void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    const int id = Arg_GetInt32(args, 0);
    const int surface = Arg_GetRefIndexValidated(args, 1, REFTYPE_SURFACE, &Gif_ValidSurface, false, true);
    const int delay = Arg_GetInt32(args, 2);
    // The offsets count as a pair: with four arguments both stay 0. They name the surface pixel
    // that lands in the frame's top left corner, so xOffset 10 starts the frame at surface column
    // 10.
    const int xOffset = argc >= 5 ? Arg_GetInt32(args, 3) : 0;
    const int yOffset = argc >= 5 ? Arg_GetInt32(args, 4) : 0;
    const bool adaptive = argc >= 6 ? Arg_GetInt32(args, 5) != 0 : true;
    GifFileType* gif = Gif_Find(id);
    if (!gif || !Surface_Exists(surface)) return;
    const int format = Surface_GetFormat(surface);
    // The code below takes four bytes a pixel with red lowest, so another format would be read
    // with the wrong stride or channels.
    if (format != kSurfaceRGBA8) {
        g_OutputConsole->Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                                Surface_FormatName(format), Surface_FormatName(kSurfaceRGBA8));
        return;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    const int surfaceWidth = Surface_GetWidth(surface), surfaceHeight = Surface_GetHeight(surface);
    NativeTexture* texture = GR_Texture_GetHandle(Surface_GetTexture(surface));
    std::uint8_t* block = texture ? GR_D3D_ReadPixels(texture, 0, 0, surfaceWidth, surfaceHeight) : nullptr;
    Result_Number(result, 0);
    if (!block) return;
    // Fetches the surface pixel under frame position (c, r). Outside the surface it returns false
    // and leaves *out alone, so whatever the caller put there beforehand stays as the fill.
    auto source = [&](int c, int r, std::uint32_t* out) {
        const int sx = xOffset + c, sy = yOffset + r;
        if (sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight) return false;
        std::memcpy(out, block + (static_cast<std::size_t>(sy) * surfaceWidth + sx) * 4, 4);
        return true;
    };

    SavedImage frame;
    // Zeroes the left and top position, the interlace flag and the extension list.
    // GifMakeSavedImage copies what the record points at, so stray pointers here would be
    // followed.
    std::memset(&frame, 0, sizeof frame);
    frame.ImageDesc.Width = width;
    frame.ImageDesc.Height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The background index is the fill for the fixed palette branch, where pixels outside the
    // surface are skipped. The adaptive branch overwrites the whole raster, so there the
    // background colour plays no part.
    std::vector<GifByteType> raster(count, static_cast<GifByteType>(gif->SBackGroundColor));
    ColorMapObject* map = nullptr;
    if (!adaptive) {
        // A separate copy of the global map, because the map is freed at the end of this function
        // while the global one must live on.
        map = GifMakeMapObject(256, gif->SColorMap->Colors);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                std::uint32_t p;
                if (source(c, r, &p))
                    raster[static_cast<std::size_t>(r) * width + c] =
                        static_cast<GifByteType>(Gif_FixedIndex(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF));
            }
    } else {
        // Pixels outside the surface count as black in the window copy.
        std::vector<std::uint32_t> window(count, 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) source(c, r, &window[static_cast<std::size_t>(r) * width + c]);
        if (count < 503) Error_Report("Gif too small");
        // Trained on this frame alone, so the same index can mean different colours in two frames.
        // That is why the map travels with the frame.
        const GifQuantiser quantiser(window);
        map = GifMakeMapObject(256, nullptr);
        for (int k = 0; k < 256; ++k) {
            std::uint8_t rgb[3];
            quantiser.Colour(k, rgb);
            map->Colors[k] = GifColorType{rgb[0], rgb[1], rgb[2]};
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = window[i];
            // Map returns positions in the order that Colour listed them, so raster and map agree.
            raster[i] = static_cast<GifByteType>(quantiser.Map(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF));
        }
    }
    frame.ImageDesc.ColorMap = map;
    frame.RasterBits = raster.data();
    // giflib copies the record with its raster and map; the blocks are added to the copy, whose
    // own copies of their bytes giflib frees when the encoder closes.
    SavedImage* added = GifMakeSavedImage(gif, &frame);
    if (added) {
        static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The sub-block's id 1 followed by a 16-bit loop count, low byte first; a count of 0 means
        // without end.
        static const GifByteType kLoopForEver[] = {1, 0, 0};
        // The delay is in hundredths of a second, as the GIF format defines it, and is stored in
        // 16 bits: 300 becomes the bytes 44 and 1.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
        GifByteType controlBytes[4];
        EGifGCBToExtension(&control, controlBytes);
        // Order matters. Gif_WriteAll ties a continuation block to the block before it, so the
        // loop count must follow the NETSCAPE block directly, and the graphics control goes last
        // so that it stands right before its image.
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                             sizeof kNetscape, const_cast<GifByteType*>(kNetscape));
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE,
                             sizeof kLoopForEver, const_cast<GifByteType*>(kLoopForEver));
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE,
                             sizeof controlBytes, controlBytes);
    }
    GifFreeMapObject(map);
    Mem_Free(block);
}

// The screen descriptor with the global colour map, every frame with its blocks (a continuation
// block is a further sub-block of the block before it) and its raster, and the trailer.
void Gif_WriteAll(GifFileType* gif) {
    // One frame with extensions is enough to need the GIF89a signature. It has to be chosen before
    // EGifPutScreenDesc, which writes the signature.
    bool extensions = false;
    for (int i = 0; i < gif->ImageCount; ++i) extensions = extensions || gif->SavedImages[i].ExtensionBlockCount > 0;
    EGifSetGifVersion(gif, extensions);
    // giflib keeps a copy of the screen's map in place of ours, which is ours to free.
    ColorMapObject* screenMap = gif->SColorMap;
    const int written =
        EGifPutScreenDesc(gif, gif->SWidth, gif->SHeight, gif->SColorResolution, gif->SBackGroundColor, screenMap);
    // If the call failed before swapping the map, both pointers are equal and EGifCloseFile frees
    // it. Freeing it here too would be a double free.
    if (gif->SColorMap != screenMap) GifFreeMapObject(screenMap);
    if (written == GIF_ERROR) return;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int k = 0; k < image.ExtensionBlockCount; ++k) {
            const ExtensionBlock& block = image.ExtensionBlocks[k];
            // Already written by the inner loop as part of its leading block. For the list made in
            // F_GifAddSurface, k = 0 writes NETSCAPE and the loop count, k = 1 is skipped and k =
            // 2 writes the graphics control.
            if (block.Function == CONTINUE_EXT_FUNC_CODE) continue;
            EGifPutExtensionLeader(gif, block.Function);
            EGifPutExtensionBlock(gif, block.ByteCount, block.Bytes);
            for (int c = k + 1; c < image.ExtensionBlockCount; ++c) {
                const ExtensionBlock& more = image.ExtensionBlocks[c];
                if (more.Function != CONTINUE_EXT_FUNC_CODE) break;
                EGifPutExtensionBlock(gif, more.ByteCount, more.Bytes);
            }
            EGifPutExtensionTrailer(gif);
        }
        const GifImageDesc& d = image.ImageDesc;
        if (EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) == GIF_ERROR) return;
        // The raster is packed with no padding between rows, so row n starts at n * Width.
        for (int row = 0; row < d.Height; ++row)
            if (EGifPutLine(gif, image.RasterBits + static_cast<std::size_t>(row) * d.Width, d.Width) == GIF_ERROR)
                return;
    }
}

// Writes the whole image into its buffer and closes the encoder; the buffer's index, or -1.
int Gif_Finish(int id) {
    GifFileType* gif = Gif_Find(id);
    if (!gif) return -1;
    // Read now, since gif is gone after the close.
    const int buffer = Gif_BufferOf(gif);
    // Frees the id before encoding. A second save with it returns -1 unless a new image has taken
    // the entry.
    s_gifs[static_cast<std::size_t>(id)] = nullptr;
    Gif_WriteAll(gif);
    // The images are freed before the close, which leaves them to the caller in this giflib.
    GifFreeSavedImages(gif);
    // Writes the trailer byte through Gif_Write, so the buffer must still exist at this point.
    EGifCloseFile(gif, nullptr);
    return buffer;
}

// Runs a built-in by its script name and drops its result; an unknown name does nothing. Addresses
// of two arguments are taken whatever argc says, so args must have room for two.
void Gif_CallBuiltin(const char* name, int argc, RValue* args) {
    int builtin = -1;
    if (!Function_FindIdByName(name, &builtin)) return;
    RValue* argv[2] = {&args[0], &args[1]};
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, argc, builtin, argv);
    result.Release();
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int buffer = Gif_Finish(Arg_GetInt32(args, 0));
    if (buffer < 0) return Result_Number(result, -1);
    RValue call[2];
    call[0].InitRef(REFTYPE_BUFFER, buffer);
    call[1].InitUndefined();
    call[1].SetString(Arg_GetString(args, 1));
    // Save comes before delete: the buffer belongs to this function once Gif_Finish returns it,
    // and the file is made from its contents.
    Gif_CallBuiltin("buffer_save", 2, call);
    Gif_CallBuiltin("buffer_delete", 1, call);
    call[1].Release();
    Result_Number(result, 0);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Ownership of the buffer passes to the script, which gets its index and has to delete it.
    Result_Number(result, Gif_Finish(Arg_GetInt32(args, 0)));
}

} // namespace

// ---- The adaptive palette: a NeuQuant network of 256 entries, three of them reserved (black,
// white and the first pixel's colour), learning from one pixel in 30 over 100 cycles.

namespace {
// Entries 0 to 2 keep their exact colours: Contest starts its search at 3, and Learn keeps its
// neighbourhoods above 2.
constexpr int kReserved = 3;
constexpr int kCycles = 100;
constexpr int kSampling = 30;
// The radius is held in units of 1/64 entry, so it can shrink by a fraction of an entry at a time.
constexpr int kRadiusShift = 6;
constexpr int kAlphaInitial = 1024;
// Comes to 30 + 29 / 3 = 39 in integer arithmetic, so the learning rate loses 1/39 at each decay.
constexpr int kAlphaDecrease = 30 + (kSampling - 1) / 3;
constexpr double kBeta = 1.0 / 1024.0, kBetaGamma = 1.0;
} // namespace

// Starts from a grey ramp, trains it, then builds the lookup. BuildIndex has to come last because
// it sorts m_net, while training relies on neighbouring positions holding related colours. With no
// pixels the ramp itself becomes the palette.
GifQuantiser::GifQuantiser(const std::vector<std::uint32_t>& pixels) {
    for (int i = 0; i < kSize; ++i) {
        // Entry 3 starts at 0 and entry 255 at 252 * 255 / 253, about 254. The original position
        // is stored because sorting moves the entries.
        const double grey = i < kReserved ? 0.0 : (i - kReserved) * 255.0 / 253.0;
        m_net[i] = Entry{grey, grey, grey, i};
        m_freq[i] = 1.0 / kSize;
        m_bias[i] = 0.0;
    }
    m_net[1] = Entry{255.0, 255.0, 255.0, 1};
    if (!pixels.empty()) {
        const std::uint32_t p = pixels[0];
        m_net[2] = Entry{double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF), 2};
    }
    if (!pixels.empty()) Learn(pixels);
    BuildIndex();
}

// The entry the sample goes to: the nearest by biased distance; frequencies and biases follow.
int GifQuantiser::Contest(double b, double g, double r) {
    double best = 1e30, bestBiased = 1e30;
    int bestAt = -1, bestBiasedAt = -1;
    for (int i = kReserved; i < kSize; ++i) {
        const Entry& n = m_net[i];
        const double distance = std::fabs(n.b - b) + std::fabs(n.g - g) + std::fabs(n.r - r);
        if (distance < best) best = distance, bestAt = i;
        const double biased = distance - m_bias[i];
        if (biased < bestBiased) bestBiased = biased, bestBiasedAt = i;
        // An entry's bias grows by its own frequency in each contest, at first about 1/256, while
        // the nearest entry loses 1 below. Entries that are seldom nearest thus get a growing
        // advantage and are drawn into use.
        m_freq[i] -= kBeta * m_freq[i];
        m_bias[i] += kBetaGamma * m_freq[i];
    }
    m_freq[bestAt] += kBeta;
    m_bias[bestAt] -= kBetaGamma;
    return bestBiasedAt;
}

// Walks over a sample of the pixels and pulls the winning entry and its neighbours towards each
// sampled colour, with a rate and radius that shrink as it goes.
void GifQuantiser::Learn(const std::vector<std::uint32_t>& pixels) {
    const std::size_t count = pixels.size();
    // A 640 x 480 frame has 307200 pixels, which gives 10240 samples and a decay every 102 of
    // them. Below 30 pixels there are no samples and the ramp stays as it is.
    const std::size_t samples = count / kSampling;
    std::size_t delta = samples / kCycles;
    // Under 3000 pixels the division gives 0, which would be a division by zero in the i % delta
    // test.
    if (delta == 0) delta = 1;
    std::size_t step = 503;
    // A prime that does not divide the count visits all pixels before repeating one. In a frame
    // 499 wide, a step of 499 would stay in the first column, so 491 is tried next.
    for (std::size_t prime : {499u, 491u, 487u})
        if (count % prime != 0) {
            step = prime;
            break;
        }
    double alpha = kAlphaInitial;
    double radius = 32 << kRadiusShift;
    int rad = static_cast<int>(radius) >> kRadiusShift;
    if (rad <= 1) rad = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < samples;) {
        const std::uint32_t p = pixels[at];
        const double r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        int j = -1;
        // An exact match with a reserved colour trains nothing, as the palette already holds it,
        // yet still counts as a sample for the decay.
        for (int k = 0; k < kReserved; ++k)
            if (m_net[k].b == b && m_net[k].g == g && m_net[k].r == r) j = k;
        if (j < 0) {
            j = Contest(b, g, r);
            // Falls from 1 at the start, where the winner takes on the sampled colour outright, to
            // about 0.07 after 100 decays.
            const double a = alpha / kAlphaInitial;
            Entry& n = m_net[j];
            n.b -= a * (n.b - b), n.g -= a * (n.g - g), n.r -= a * (n.r - r);
            if (rad > 0) {
                // Both bounds are exclusive. With rad 32, a winner at 100 touches 69 to 131, and
                // one at 10 touches 3 to 41, which spares the reserved entries.
                const int lo = std::max(j - rad, kReserved - 1), hi = std::min(j + rad, kSize);
                for (int d = 1; j + d < hi || j - d > lo; ++d) {
                    // The pull fades with distance: for rad 32 it is 0.75 of a at d = 16 and about
                    // 0.06 at d = 31.
                    const double weight = a * double(rad * rad - d * d) / double(rad * rad);
                    for (int k : {j + d, j - d}) {
                        if (k >= hi || k <= lo) continue;
                        Entry& e = m_net[k];
                        e.b -= weight * (e.b - b), e.g -= weight * (e.g - g), e.r -= weight * (e.r - r);
                    }
                }
            }
        }
        at = (at + step) % count;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / kAlphaDecrease;
            radius -= radius / 30;
            rad = static_cast<int>(radius) >> kRadiusShift;
            // A radius of 1 has no neighbours within its exclusive bounds. This point is reached
            // after 82 decays; from then on just the winner moves.
            if (rad <= 1) rad = 0;
        }
    }
}

// Rounds the trained colours to whole bytes, saves them by original position, then sorts by green
// for Map. The palette must be filled from the rounded values, so that Map measures distance to
// the colours that end up in the file.
void GifQuantiser::BuildIndex() {
    for (Entry& n : m_net) {
        n.b = std::clamp(std::floor(n.b + 0.5), 0.0, 255.0);
        n.g = std::clamp(std::floor(n.g + 0.5), 0.0, 255.0);
        n.r = std::clamp(std::floor(n.r + 0.5), 0.0, 255.0);
        m_palette[n.original][0] = static_cast<std::uint8_t>(n.r);
        m_palette[n.original][1] = static_cast<std::uint8_t>(n.g);
        m_palette[n.original][2] = static_cast<std::uint8_t>(n.b);
    }
    std::stable_sort(std::begin(m_net), std::end(m_net), [](const Entry& a, const Entry& b) { return a.g < b.g; });
    // m_greenIndex[v]: the first sorted entry whose green is at least v (the last entry past them).
    int at = 0;
    // One pass suffices because at does not move back. Greens 0, 0, 5, 9 give index 0 for v = 0,
    // index 2 for 1 to 5 and index 3 for 6 to 9.
    for (int v = 0; v < 256; ++v) {
        while (at < kSize - 1 && m_net[at].g < v) ++at;
        m_greenIndex[v] = at;
    }
}

// k is an original position, the same numbering that Map returns; 256 wraps to 0.
void GifQuantiser::Colour(int k, std::uint8_t out[3]) const {
    std::memcpy(out, m_palette[k & 0xFF], 3);
}

// Finds the entry with the smallest sum of channel differences by walking outwards from the wanted
// green, up and down in turn. On a tie the entry met first stays. Channels are expected in 0 to
// 255.
int GifQuantiser::Map(int red, int green, int blue) const {
    // Above the largest possible distance, 3 * 255 = 765, so the first entry looked at is
    // accepted.
    int best = 1000, bestAt = 0;
    int up = m_greenIndex[green & 0xFF], down = up - 1;
    while (up < kSize || down >= 0) {
        if (up < kSize) {
            const Entry& n = m_net[up];
            int d = static_cast<int>(n.g) - green;
            // Entries are sorted by green, so those further on differ at least as much in green
            // alone and cannot beat best; this direction is finished.
            if (d >= best) {
                up = kSize;
            } else {
                ++up;
                d = std::abs(d) + std::abs(static_cast<int>(n.b) - blue);
                // Red is added just when green and blue together still beat best, which saves work
                // on most rejected entries.
                if (d < best) {
                    d += std::abs(static_cast<int>(n.r) - red);
                    if (d < best) best = d, bestAt = n.original;
                }
            }
        }
        if (down >= 0) {
            const Entry& n = m_net[down];
            int d = green - static_cast<int>(n.g);
            if (d >= best) {
                down = -1;
            } else {
                --down;
                d = std::abs(d) + std::abs(static_cast<int>(n.b) - blue);
                if (d < best) {
                    d += std::abs(static_cast<int>(n.r) - red);
                    if (d < best) best = d, bestAt = n.original;
                }
            }
        }
    }
    return bestAt;
}

void Gif_ResetTable() {
    for (GifFileType*& gif : s_gifs)
        if (gif) {
            Buffer_Free(Gif_BufferOf(gif));
            GifFreeSavedImages(gif);
            EGifCloseFile(gif, nullptr);
            gif = nullptr;
        }
    // With the table empty, the next image gets id 0 again.
    s_gifs.clear();
}

void Function_Gif_Register() {
    Function_Add("gif_add_surface", &F_GifAddSurface, 3, false);
    Function_Add("gif_save", &F_GifSave, 2, false);
    Function_Add("gif_save_buffer", &F_GifSaveBuffer, 1, false);
    // F_GifOpen checks argc itself, since the background colour is optional.
    Function_Add("gif_open", &F_GifOpen, -1, false);
}
