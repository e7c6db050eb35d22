// The text form of the containers: upper-case hexadecimal of a little-endian byte record (header
// code naming kind and version, counts, values as a kind and a payload), built and read through a
// growable byte stream. Older versions 1 and 2 and the older key:value text of maps are read too.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CDS_List;
class CDS_Map;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;

class CHexStream {
public:
    explicit CHexStream(std::int64_t initialSize = 0);
    ~CHexStream();
    CHexStream(const CHexStream&) = delete;
    CHexStream& operator=(const CHexStream&) = delete;

    void Free();
    void ReadHex(const char* text);
    // Bytes 0 .. position - 1 as hexadecimal text; empty when the stream was refused room for a
    // write (reported by the memory manager), which it then left out.
    std::string ToHex() const;
    void WriteInt32(std::int32_t v);
    void WriteInt64(std::int64_t v);
    void WriteDouble(double v);
    int WriteBytes(const void* bytes, int n);
    void WriteString(const char* text);
    std::int32_t ReadInt32();
    std::int64_t ReadInt64();
    double ReadDouble();
    // Null for length 0 (and when its copy is refused); otherwise a zero-terminated copy from the
    // memory manager (QF_FREE it).
    char* ReadString();
    int ReadBytes(void* buffer, int n);
    std::int64_t Seek(std::int64_t offset, int origin);
    std::int64_t GetSize() const { return m_size; }
    std::int64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    // Inflates zlib data at the position (a 32-bit length first); null on failure.
    CHexStream* Decompress();
    const std::uint8_t* Data() const { return m_buffer; }

    // Borrows bytes without owning them (an in-place view for inflation).
    void Borrow(const std::uint8_t* bytes, std::int64_t n);

private:
    bool Reserve(std::int64_t n);
    bool m_borrowed = false;
    bool m_refused = false;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    std::uint8_t* m_buffer = nullptr;
};

// Reading modes: 0 current, 1 legacy flag, 2 version 1, 3 version 2.
void Ds_WriteValue(CHexStream& s, const RValue& v);
void Ds_ReadValue(CHexStream& s, int mode, RValue& v);

std::string DsList_WriteText(const CDS_List& list);
std::string DsMap_WriteText(const CDS_Map& map);
std::string DsStack_WriteText(const CDS_Stack& stack);
std::string DsQueue_WriteText(const CDS_Queue& queue);
std::string DsPriority_WriteText(const CDS_Priority& pq);
std::string DsGrid_WriteText(const CDS_Grid& grid);

// True when the container was rebuilt. A record whose counts cannot fit in the text is refused
// and leaves the container unchanged (the map reader has emptied its map first, as always).
bool DsList_ReadText(CDS_List& list, const char* text, bool legacy);
bool DsMap_ReadText(CDS_Map& map, const char* text);
bool DsStack_ReadText(CDS_Stack& stack, const char* text, bool legacy);
bool DsQueue_ReadText(CDS_Queue& queue, const char* text, bool legacy);
bool DsPriority_ReadText(CDS_Priority& pq, const char* text, bool legacy);
bool DsGrid_ReadText(CDS_Grid& grid, const char* text, bool legacy);
