// In-memory images: CBitmap32, the plain 32-bit image sprites keep per frame, and TBitmap, an image
// of one of seven pixel formats held in a block laid out like a BMP image (a 52-byte header, then
// the rows from the top), with BitmapLoader handing out the frames of a decoded image.
// A pixel of CBitmap32 is the word 0xAABBGGRR (bytes red, green, blue, alpha).
#pragma once

#include <cstdint>

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetFormat(int format) = 0;
    virtual int GetFormat() const = 0;
    // The pixel pointer; the pitch and the address of the row as out values (either may be null).
    virtual std::uint8_t* Lock(int row, int* pitch, std::uint8_t** rowAddress) = 0;
    virtual void Unlock() = 0;
    virtual void CopyFrom(const IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual const void* GetPalette() const = 0;
    virtual void Attach(std::uint8_t* block, std::uint32_t blockSize) = 0;
};

class TBitmap : public IBitmap {
public:
    static constexpr int kHeaderSize = 52;
    // An empty format-7 bitmap (no block, sizes 0).
    static TBitmap* Create();
    ~TBitmap() override;

    void SetWidth(int width) override;
    int GetWidth() const override { return m_width; }
    void SetHeight(int height) override;
    int GetHeight() const override { return m_height; }
    void SetFormat(int format) override;
    int GetFormat() const override { return m_format; }
    std::uint8_t* Lock(int row, int* pitch, std::uint8_t** rowAddress) override;
    void Unlock() override {}
    void CopyFrom(const IBitmap* other) override;
    void FreePixels() override;
    const void* GetPalette() const override { return nullptr; }
    void Attach(std::uint8_t* block, std::uint32_t blockSize) override;

    int GetPitch() const { return m_pitch; }
    const std::uint8_t* Block() const { return m_block; }
    std::uint32_t BlockSize() const { return m_blockSize; }
    std::int32_t ChangeCount() const { return m_changes; }

    static int PitchFor(int format, int width);

private:
    std::uint8_t* m_block = nullptr;
    std::uint8_t* m_pixels = nullptr; // into the block (no palette is ever kept)
    std::uint32_t m_blockSize = 0;
    int m_format = 7;
    int m_width = 0, m_height = 0;
    int m_pitch = 0;
    std::int32_t m_changes = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() const = 0;
    virtual int GetFrameCount() const = 0;
    virtual TBitmap* GetFrame(int index) const = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    BitmapLoader(const std::uint8_t* pixels, int width, int height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool IsAnimated() const override { return false; }
    int GetFrameCount() const override { return m_frameCount; }
    // A new bitmap owning a copy of the block, or null past the last frame.
    TBitmap* GetFrame(int index) const override;

private:
    std::uint8_t* m_block = nullptr;
    std::uint32_t m_blockSize = 0;
    int m_frameCount = 1;
};

struct BitmapBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CBitmap32 {
public:
    // Filled with an opaque colour read as 0x00RRGGBB; sizes below 1 become 1.
    CBitmap32(int width, int height, std::uint32_t colour);
    // Opaque copy of a TBitmap of format 6 or 7 (other formats through a copy of it).
    CBitmap32(const IBitmap* bitmap, bool removeBackground, bool smooth);
    // keepAlpha: the alpha-keeping copy (format 7 only); otherwise the opaque copy.
    CBitmap32(const IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    CBitmap32(const CBitmap32& other);
    // The sub-rectangle of the source; invalid when it does not lie inside.
    CBitmap32(const CBitmap32& other, int x, int y, int width, int height);
    // Borrows pixels without copying them; the destructor never frees borrowed pixels.
    CBitmap32(std::uint32_t* borrowedPixels, int width, int height);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    bool IsValid() const { return m_valid != 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    std::uint32_t* GetPixels(int* byteSize) const {
        if (byteSize) *byteSize = m_byteSize;
        return m_pixels;
    }
    BitmapBounds GetOpaqueBounds() const;
    void Resize(int width, int height);
    void SetAlphaFromBitmap(const CBitmap32* other);
    // A new format-7 TBitmap of the pixels, or null for an invalid bitmap.
    TBitmap* ToTBitmap() const;

private:
    // False (the bitmap stays invalid) when its pixels are refused.
    bool Allocate(int width, int height);
    void CopyOpaque(const IBitmap* bitmap);
    void CopyKeepingAlpha(const IBitmap* bitmap);
    void RemoveBackground();
    void SmoothEdges();

    std::uint8_t m_valid = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_byteSize = 0;
    std::uint32_t* m_pixels = nullptr;
    bool m_owns = true;
};
