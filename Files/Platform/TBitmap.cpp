/*
 * Keeps images as blocks of memory, a BMP-style header followed by pixel rows, and turns them into
 * plain arrays of 32-bit words for editing. A TBitmap is given its size and format first and makes
 * its block at the first Lock; a BitmapLoader holds one finished block and hands out TBitmaps that
 * own copies of it. CBitmap32 reads any IBitmap through Lock, works on alpha in the top byte of
 * each word, and goes back through ToTBitmap. The header inside a block describes its pixels, so
 * copying and attaching read size and data offset from there. Allocation can be refused, which
 * leaves an object without pixels, so callers test for null or IsValid.
 */
#include "Files/Platform/TBitmap.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Copying the bytes instead of casting the pointer keeps the read valid at any alignment; the
// value is in the machine's own byte order, as PutU32 writes it.
std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}

// The format code indexes the table, so 6 gives 24 bits. Entry 0 is not reached, because codes
// outside 1 to 7 take the fallback of 32.
int BitsOf(int format) {
    static const int kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

// The inverse of BitsOf for formats 1 to 7. Any depth not listed, 32 among them, becomes format 7.
int FormatOfBits(int bits) {
    switch (bits) {
        case 1:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 15:
            return 4;
        case 16:
            return 5;
        case 24:
            return 6;
        default:
            return 7;
    }
}

// A block of header plus rows: data offset 52, a BMP information header, then the pixels.
void WriteHeader(std::uint8_t* block, int width, int height, int bits) {
    // Clearing first gives the fields that are not written below a value of zero. The information
    // header starts at 12 and is 40 bytes long, so it ends at 52, where the pixels begin.
    std::memset(block, 0, TBitmap::kHeaderSize);
    // CopyFrom and Attach find the pixels through this offset.
    PutU32(block + 8, TBitmap::kHeaderSize);
    PutU32(block + 12, 40);
    PutU32(block + 16, std::uint32_t(width));
    PutU32(block + 20, std::uint32_t(height));
    PutU16(block + 24, 1);
    PutU16(block + 26, std::uint16_t(bits));
    PutU32(block + 28, 0);
}

} // namespace

// ---- TBitmap

TBitmap* TBitmap::Create() {
    return new TBitmap;
}

TBitmap::~TBitmap() {
    FreePixels();
}

// Bytes in a row, rounded up to whole bytes but not to the four-byte boundary that BMP files use:
// width 10 takes 2 bytes in format 1, 5 in format 2 and 30 in format 6.
int TBitmap::PitchFor(int format, int width) {
    switch (format) {
        case 1:
            return (width + 7) / 8;
        case 2:
            return (width + 1) / 2;
        case 3:
            return width;
        case 4:
        case 5:
            return width * 2;
        case 6:
            return width * 3;
        default:
            return width * 4;
    }
}

// Size and format belong before the first Lock, which sizes the block from them; the setters
// change the fields and leave an existing block as it is.
void TBitmap::SetWidth(int width) {
    m_width = width;
    m_pitch = PitchFor(m_format, m_width);
    ++m_changes;
}

void TBitmap::SetHeight(int height) {
    m_height = height;
    ++m_changes;
}

void TBitmap::SetFormat(int format) {
    m_format = format;
    m_pitch = PitchFor(m_format, m_width);
    ++m_changes;
}

// The first call makes the block, later calls reuse it. The result is the start of the pixels
// whatever the row; the row's own address goes to rowAddress, and the row is not checked against
// the height.
std::uint8_t* TBitmap::Lock(int row, int* pitch, std::uint8_t** rowAddress) {
    if (!m_block) {
        // Worked out in 64 bits so that the product of large sides does not wrap. A negative side
        // counts as 0, leaving just the header; 100 by 50 in format 7 gives 400 * 50 + 52 = 20052
        // bytes.
        const std::uint64_t size =
            std::uint64_t(std::max(m_pitch, 0)) * std::uint64_t(std::max(m_height, 0)) + kHeaderSize;
        m_block = static_cast<std::uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, true));
        if (!m_block) return nullptr; // refused (reported)
        m_blockSize = std::uint32_t(size);
        WriteHeader(m_block, m_width, m_height, BitsOf(m_format));
        m_pixels = m_block + kHeaderSize;
    }
    if (pitch) *pitch = m_pitch;
    if (rowAddress) *rowAddress = m_pixels + std::int64_t(row) * m_pitch;
    return m_pixels;
}

// This bitmap's own pixels go before the source is looked at, so a null source still empties it,
// though its size and format stay.
void TBitmap::CopyFrom(const IBitmap* other) {
    FreePixels();
    if (!other) return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    // Another kind of IBitmap, or a TBitmap that has no block yet, offers nothing to copy but its
    // width and height.
    const auto* source = dynamic_cast<const TBitmap*>(other);
    if (!source || !source->m_block) {
        ++m_changes;
        return;
    }
    m_block = static_cast<std::uint8_t*>(MemoryManager_Alloc(source->m_blockSize, __FILE__, __LINE__, false));
    if (!m_block) { // refused (reported): no pixels
        ++m_changes;
        return;
    }
    std::memcpy(m_block, source->m_block, source->m_blockSize);
    m_blockSize = source->m_blockSize;
    m_pixels = m_block + U32(m_block + 8);
    // Size and format come from the copied header, since the source's setters may have changed its
    // fields after the block was made.
    m_width = int(U32(m_block + 16));
    m_height = int(U32(m_block + 20));
    std::uint16_t bits;
    std::memcpy(&bits, m_block + 26, 2);
    m_format = FormatOfBits(bits);
    m_pitch = PitchFor(m_format, m_width);
    ++m_changes;
}

// Size and format survive, so the next Lock makes a new block from them. Clearing the pointer lets
// this run twice without a second free.
void TBitmap::FreePixels() {
    if (m_block) MemoryManager_Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

// Takes ownership: the block must come from MemoryManager_Alloc, because FreePixels returns it
// there. The format is set to 7 without reading the header's depth, so the block has to hold
// 32-bit pixels.
void TBitmap::Attach(std::uint8_t* block, std::uint32_t blockSize) {
    FreePixels();
    m_block = block;
    m_blockSize = blockSize;
    // A block too short for a header is still owned and freed later, but it shows no pixels and a
    // size of 0.
    if (!block || blockSize < std::uint32_t(kHeaderSize)) {
        m_pixels = nullptr;
        m_width = m_height = m_pitch = 0;
        return;
    }
    m_pixels = block + U32(block + 8);
    m_width = int(U32(block + 16));
    m_height = int(U32(block + 20));
    m_format = 7;
    m_pitch = m_width * 4;
}

// ---- BitmapLoader

BitmapLoader::BitmapLoader(const std::uint8_t* pixels, int width, int height) {
    const std::uint64_t bytes = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4;
    m_blockSize = std::uint32_t(TBitmap::kHeaderSize + bytes);
    m_block = static_cast<std::uint8_t*>(MemoryManager_Alloc(m_blockSize, __FILE__, __LINE__, true));
    if (!m_block) { // refused (reported): no frame
        m_blockSize = 0;
        return;
    }
    WriteHeader(m_block, width, height, 32);
    if (pixels && bytes) std::memcpy(m_block + TBitmap::kHeaderSize, pixels, bytes);
}

BitmapLoader::~BitmapLoader() {
    if (m_block) MemoryManager_Free(m_block);
}

// The index is checked but does not choose the data: every valid index gives a copy of the same
// block. The caller owns the bitmap, which no longer depends on the loader.
TBitmap* BitmapLoader::GetFrame(int index) const {
    if (index < 0 || index >= m_frameCount || !m_block) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(MemoryManager_Alloc(m_blockSize, __FILE__, __LINE__, false));
    if (!copy) return nullptr; // refused (reported)
    std::memcpy(copy, m_block, m_blockSize);
    TBitmap* bitmap = TBitmap::Create();
    bitmap->Attach(copy, m_blockSize);
    return bitmap;
}

// ---- CBitmap32

bool CBitmap32::Allocate(int width, int height) {
    // Call this while the object holds no pixels, since the old pointer is overwritten without a
    // free. The block has four bytes beyond the last pixel that m_byteSize leaves out.
    m_pixels = static_cast<std::uint32_t*>(
        MemoryManager_Alloc(std::uint64_t(width) * std::uint64_t(height) * 4 + 4, __FILE__, __LINE__, true));
    if (!m_pixels) return false; // refused (reported): the bitmap stays invalid
    m_valid = 1;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_owns = true;
    return true;
}

CBitmap32::CBitmap32(int width, int height, std::uint32_t colour) {
    if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
    // Swaps the first and third colour bytes and makes the pixel opaque: 0x112233 becomes
    // 0xFF332211.
    const std::uint32_t word = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16) | 0xFF000000u;
    std::fill(m_pixels, m_pixels + std::size_t(m_width) * m_height, word);
}

CBitmap32::CBitmap32(const IBitmap* bitmap, bool removeBackground, bool smooth) {
    CopyOpaque(bitmap);
    // Smoothing depends on the removal: CopyOpaque makes every pixel opaque, and SmoothEdges acts
    // around transparent ones.
    if (IsValid() && removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

CBitmap32::CBitmap32(const IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    // Keeping alpha works for format 7 alone; with any other format the bitmap stays invalid.
    if (keepAlpha)
        CopyKeepingAlpha(bitmap);
    else
        CopyOpaque(bitmap);
    if (IsValid() && removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

// The copy owns its pixels even when the other one borrows them. An invalid source passes on its
// size but no pixels.
CBitmap32::CBitmap32(const CBitmap32& other) {
    if (!other.IsValid()) {
        m_width = other.m_width;
        m_height = other.m_height;
        return;
    }
    if (Allocate(other.m_width, other.m_height)) std::memcpy(m_pixels, other.m_pixels, std::size_t(m_byteSize));
}

CBitmap32::CBitmap32(const CBitmap32& other, int x, int y, int width, int height) {
    // An area that reaches outside the source is refused, not clipped: x 60 with width 8 ends at
    // 68, so a source 64 wide leaves this bitmap invalid.
    if (!other.IsValid() || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > other.m_width ||
        y + height > other.m_height)
        return;
    if (!Allocate(width, height)) return;
    for (int row = 0; row < height; ++row)
        std::memcpy(m_pixels + std::size_t(row) * width, other.m_pixels + std::size_t(y + row) * other.m_width + x,
                    std::size_t(width) * 4);
}

// The pixels stay the caller's and must outlive this object, which does not free them. Edits write
// straight into them until Resize moves to a block of its own.
CBitmap32::CBitmap32(std::uint32_t* borrowedPixels, int width, int height) {
    if (!borrowedPixels || width <= 0 || height <= 0) return;
    m_valid = 1;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_pixels = borrowedPixels;
    m_owns = false;
}

CBitmap32::~CBitmap32() {
    if (m_owns && m_pixels) MemoryManager_Free(m_pixels);
}

void CBitmap32::CopyOpaque(const IBitmap* bitmap) {
    if (!bitmap) return;
    const int format = bitmap->GetFormat();
    if (format != 6 && format != 7) {
        // Other formats go through a copy of their block, which names its format in its header.
        TBitmap copy;
        copy.CopyFrom(bitmap);
        // This test ends the recursion after one level; a block of 16 bits or fewer leaves this
        // bitmap invalid.
        if (copy.GetFormat() == 6 || copy.GetFormat() == 7) CopyOpaque(&copy);
        return;
    }
    // Lock is not const, as it may have to make the block; the pixels themselves are just read
    // here.
    auto* source = const_cast<IBitmap*>(bitmap);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    int pitch = 0;
    std::uint8_t* base = source->Lock(0, &pitch, nullptr);
    if (!base) return;
    if (!Allocate(w, h)) {
        source->Unlock();
        return;
    }
    const int step = format == 6 ? 3 : 4;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = base + std::size_t(y) * pitch;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + std::size_t(x) * step;
            // The first byte goes lowest, so bytes 0x10, 0x20, 0x30 become 0xFF302010. A fourth
            // byte in the source is ignored.
            m_pixels[std::size_t(y) * w + x] =
                std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | 0xFF000000u;
        }
    }
    source->Unlock();
}

void CBitmap32::CopyKeepingAlpha(const IBitmap* bitmap) {
    if (!bitmap || bitmap->GetFormat() != 7) return;
    auto* source = const_cast<IBitmap*>(bitmap);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    int pitch = 0;
    std::uint8_t* base = source->Lock(0, &pitch, nullptr);
    if (!base) return;
    if (!Allocate(w, h)) {
        source->Unlock();
        return;
    }
    // Row by row, because the source's pitch need not equal w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(m_pixels + std::size_t(y) * w, base + std::size_t(y) * pitch, std::size_t(w) * 4);
    source->Unlock();
}

void CBitmap32::RemoveBackground() {
    if (!IsValid() || m_width == 0 || m_height == 0) return;
    const int w = m_width, h = m_height;
    // The first pixel of the last row names the background colour. Alpha is left out of the
    // comparison, and matching pixels anywhere in the image are cleared, whether or not they touch
    // that corner.
    const std::uint32_t key = m_pixels[std::size_t(h - 1) * w] & 0xFFFFFFu;
    const std::size_t n = std::size_t(w) * h;
    for (std::size_t i = 0; i < n; ++i)
        if ((m_pixels[i] & 0xFFFFFFu) == key) m_pixels[i] &= 0xFFFFFFu;
    // Transparent pixels take the colour of an opaque neighbour, so that filtered edges do not
    // darken: left, right, above, below.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& p = m_pixels[std::size_t(y) * w + x];
            // A word above 0xFFFFFF has an alpha of at least 1, so one comparison tells visible
            // pixels from transparent ones. The pass above has to finish first, or neighbours
            // about to be cleared would pass for opaque.
            if (p > 0xFFFFFFu) continue;
            const std::uint32_t* found = nullptr;
            if (x > 0 && m_pixels[std::size_t(y) * w + x - 1] > 0xFFFFFFu)
                found = &m_pixels[std::size_t(y) * w + x - 1];
            else if (x + 1 < w && m_pixels[std::size_t(y) * w + x + 1] > 0xFFFFFFu)
                found = &m_pixels[std::size_t(y) * w + x + 1];
            else if (y > 0 && m_pixels[std::size_t(y - 1) * w + x] > 0xFFFFFFu)
                found = &m_pixels[std::size_t(y - 1) * w + x];
            else if (y + 1 < h && m_pixels[std::size_t(y + 1) * w + x] > 0xFFFFFFu)
                found = &m_pixels[std::size_t(y + 1) * w + x];
            // Alpha stays 0, so a recoloured pixel does not count as opaque for the next ones and
            // the colour spreads by a single pixel.
            if (found) p = *found & 0xFFFFFFu;
        }
}

// Every transparent pixel takes 0x20 from the alpha of each pixel in the 3 by 3 square around it,
// so the more transparent neighbours, the fainter: with three of them, 255 falls to 159.
void CBitmap32::SmoothEdges() {
    const int w = m_width, h = m_height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (m_pixels[std::size_t(y) * w + x] > 0xFFFFFFu) continue;
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    std::uint32_t& q = m_pixels[std::size_t(ny) * w + nx];
                    const std::uint32_t alpha = q >> 24;
                    // An alpha below 0x20 is left alone, which keeps the subtraction from
                    // wrapping. From 255, seven steps leave 31 and an eighth changes nothing, so
                    // such a pixel does not turn transparent during the scan.
                    if (alpha >= 0x20) q = (q & 0xFFFFFFu) | ((alpha - 0x20) << 24);
                }
        }
}

BitmapBounds CBitmap32::GetOpaqueBounds() const {
    BitmapBounds b;
    if (!IsValid() || m_width == 0 || m_height == 0) return b;
    // The sides start inverted so that the first visible pixel sets all four. They are inclusive:
    // a lone pixel at (3, 5) gives left and right 3, top and bottom 5.
    int left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_pixels[std::size_t(y) * m_width + x] > 0xFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (left > right) return b;
    b.left = float(left);
    b.top = float(top);
    b.right = float(right);
    b.bottom = float(bottom);
    return b;
}

void CBitmap32::Resize(int width, int height) {
    if (!IsValid() || width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    auto* pixels = static_cast<std::uint32_t*>(
        MemoryManager_Alloc(std::uint64_t(width) * std::uint64_t(height) * 4 + 4, __FILE__, __LINE__, false));
    if (!pixels) return; // refused (reported): the size is kept
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Picks the nearest source pixel at or before the scaled position, without blending:
            // from 4 columns to 2 it takes 0 and 2, from 2 to 4 it takes 0, 0, 1, 1. The product
            // is 64-bit so that it cannot overflow.
            const int sx = int(std::int64_t(x) * m_width / width), sy = int(std::int64_t(y) * m_height / height);
            pixels[std::size_t(y) * width + x] = m_pixels[std::size_t(sy) * m_width + sx];
        }
    // The old pixels can go only now that the loop has read them; borrowed ones are left to their
    // owner.
    if (m_owns) MemoryManager_Free(m_pixels);
    m_pixels = pixels;
    m_owns = true;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
    if (!IsValid() || !other || !other->IsValid()) return;
    const int w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t o = other->m_pixels[std::size_t(y) * other->m_width + x];
            // The mean of the three colour bytes, without the other bitmap's alpha: 0xFF332211
            // gives (17 + 34 + 51) / 3 = 34.
            const std::uint32_t brightness = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
            std::uint32_t& p = m_pixels[std::size_t(y) * m_width + x];
            // Taking the smaller value means a mask can lower alpha but not raise it, so removed
            // background stays removed. Pixels outside the shared area keep their alpha.
            const std::uint32_t alpha = std::min(p >> 24, brightness);
            p = (p & 0xFFFFFFu) | (alpha << 24);
        }
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!IsValid()) return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    // Format and size have to be set before Lock, which makes the block from them. The caller owns
    // the result.
    bitmap->SetFormat(7);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    int pitch = 0;
    std::uint8_t* base = bitmap->Lock(0, &pitch, nullptr);
    if (!base) { // refused (reported)
        delete bitmap;
        return nullptr;
    }
    for (int y = 0; y < m_height; ++y)
        std::memcpy(base + std::size_t(y) * pitch, m_pixels + std::size_t(y) * m_width, std::size_t(m_width) * 4);
    bitmap->Unlock();
    return bitmap;
}
