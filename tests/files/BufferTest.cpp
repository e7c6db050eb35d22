// Buffers: kinds, data types, alignment, wrap, seek, ranges, digests, compression and the table.
#include "FilesFixture.h"

#include "Files/Base/Digest.h"

#include <cmath>
#include <cstring>

using BufferTest = FilesTest;

// All values go into one buffer back to back and are read in the same order. With alignment 1
// there is no padding, so a type that writes and reads different widths spoils every value after
// it.
TEST_F(BufferTest, EveryDataTypeRoundTripsInAGrowBuffer) {
    struct Case {
        int type;
        double value, expected;
    };
    // Integers keep their low bits: 300 - 256 = 44 and 70000 - 65536 = 4464. 4000000000 is above
    // the signed 32-bit range, so it tells u32 from s32. The fractions 1.5 and 0.25 are exact in
    // their narrow types, while 0.1 is compared only as a double.
    const Case cases[] = {{buffer_u8, 300, 44},
                          {buffer_s8, -5, -5},
                          {buffer_u16, 70000, 4464},
                          {buffer_s16, -2, -2},
                          {buffer_u32, 4000000000.0, 4000000000.0},
                          {buffer_s32, -7, -7},
                          {buffer_f16, 1.5, 1.5},
                          {buffer_f32, 0.25, 0.25},
                          {buffer_f64, 0.1, 0.1},
                          {buffer_bool, 2, 1},
                          {buffer_u64, 1e15, 1e15}};
    IBuffer b(0, buffer_grow, 1);
    for (const Case& c : cases) EXPECT_EQ(b.Write(c.type, N(c.value)), 0) << c.type;
    b.Seek(0, 0);
    for (const Case& c : cases) {
        RValue out;
        out.InitUndefined();
        EXPECT_EQ(b.Read(c.type, &out), 0);
        EXPECT_EQ(out.AsReal(), c.expected) << c.type;
    }
    RValue text;
    text.InitUndefined();
    text.SetString("héllo");
    b.Write(buffer_string, text);
    b.Write(buffer_text, text);
    // "héllo" is 6 bytes in UTF-8. buffer_string adds a zero byte and buffer_text does not, so 7 +
    // 6 = 13 bytes back is the start of the first copy.
    b.Seek(0, b.Position() - 13);
    RValue out;
    out.InitUndefined();
    // The zero byte ends this read; without it the text written next would be joined on.
    b.Read(buffer_string, &out);
    EXPECT_STREQ(out.GetStringOrEmpty(), "héllo");
    out.Release();
    text.Release();
}

TEST_F(BufferTest, AlignmentGrowthAndWrapFollowTheRules) {
    IBuffer fixed(4, buffer_fixed, 4);
    // The s16 ends at 2. The s32 must start at a multiple of 4 and would need bytes 4 to 7 of a
    // 4-byte buffer, so it is refused, yet the position has already moved on to 4.
    EXPECT_EQ(fixed.Write(buffer_s16, N(1)), 0);
    EXPECT_EQ(fixed.Write(buffer_s32, N(2)), BUFFER_NO_ROOM);
    EXPECT_EQ(fixed.Position(), 4);

    IBuffer grow(0, buffer_grow, 1);
    grow.Write(buffer_u8, N(1));
    EXPECT_EQ(grow.Size(), 4);
    IBuffer far(16, buffer_grow, 1);
    // A grow buffer can be positioned beyond its size. The byte at 1000 needs 1001 bytes, and 16
    // doubled six times is 1024, as 512 would be too small.
    far.Seek(0, 1000);
    far.Write(buffer_u8, N(9));
    EXPECT_EQ(far.Size(), 1024);
    EXPECT_EQ(far.Data()[1000], 9);

    IBuffer wrap(10, buffer_wrap, 4);
    RValue ten;
    ten.InitUndefined();
    ten.SetString("abcdefghij");
    // Ten bytes fill the buffer exactly and the position reads 0, but alignment follows the
    // running offset: 10 is rounded up to 12, and 12 mod 10 is index 2. Aligning the wrapped
    // position 0 would put the byte at index 0.
    wrap.Write(buffer_text, ten);
    ten.Release();
    EXPECT_EQ(wrap.Position(), 0);
    wrap.Write(buffer_u8, N(7));
    EXPECT_EQ(wrap.Data()[2], 7); // stream offset 12

    IBuffer straddle(8, buffer_wrap, 1);
    // Four bytes from index 6 of 8 go to 6, 7, 0 and 1, lowest byte first: 04 03 at the end, 02 01
    // at the start. The read below has to join them again in the same way.
    straddle.Seek(0, 6);
    straddle.Write(buffer_s32, N(0x01020304));
    EXPECT_EQ(straddle.Data()[6], 4);
    EXPECT_EQ(straddle.Data()[1], 1);
    straddle.Seek(0, 6);
    RValue v;
    straddle.Read(buffer_s32, &v);
    EXPECT_EQ(v.AsReal(), 0x01020304);
}

TEST_F(BufferTest, ReadsPeeksAndSeeksAtTheEdges) {
    IBuffer b(10, buffer_fixed, 1);
    b.Seek(0, 10);
    RValue v;
    v.InitUndefined();
    EXPECT_EQ(b.Read(buffer_u8, &v), BUFFER_BAD);
    // The failed read still overwrites the output value, here with -3, so a caller must go by the
    // return code.
    EXPECT_EQ(v.AsReal(), -3);
    // Base 2 counts back from the end: 10 - 3 = 7. An offset before the start is held at 0, and an
    // unknown base such as 7 does not move to 99.
    EXPECT_EQ(b.Seek(2, 3), 7);
    EXPECT_EQ(b.Seek(0, -5), 0);
    EXPECT_EQ(b.Seek(7, 99), 0);
    // The value still holds -3 from the failed read. It is reset so that the check below can show
    // that a peek at a negative offset writes nothing.
    v.InitUndefined();
    b.Peek(-1, buffer_u8, &v);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
    // Four bytes from 8 would reach 12 in a buffer of 10, so the poke is dropped whole and the
    // used size stays 0.
    b.Poke(8, buffer_s32, N(5));
    EXPECT_EQ(b.UsedSize(), 0);
    IBuffer s(4, buffer_fixed, 1);
    // There is no zero byte in the buffer, so the string ends with the buffer. The position still
    // steps over a terminator and becomes 5, one past the size of 4.
    std::memcpy(s.Data(), "abcd", 4);
    s.Read(buffer_string, &v);
    EXPECT_STREQ(v.GetStringOrEmpty(), "abcd");
    EXPECT_EQ(s.Position(), 5);
    v.Release();
    Buffer_Fast fast(2, buffer_fast, 1);
    // A fast buffer refuses the two-byte type before moving, so the position stays 0.
    EXPECT_EQ(fast.Read(buffer_s16, &v), BUFFER_FAST_TYPE);
    EXPECT_EQ(fast.Position(), 0);
}

TEST_F(BufferTest, FillHalfAndRanges) {
    IBuffer b(10, buffer_fixed, 4);
    // The 0xAA background shows what the fill touches: the gaps between values must come out as 0,
    // not be left alone.
    std::memset(b.Data(), 0xAA, 10);
    // With alignment 4 the two-byte values start at 0, 4 and 8, and the last one ends exactly at
    // 10. The size of -1 stands for the whole buffer.
    b.Fill(0, -1, buffer_s16, N(0x0101), -1, true);
    const std::uint8_t expected[10] = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(std::memcmp(b.Data(), expected, 10), 0);
    EXPECT_EQ(Half_FromFloat(1.0), 0x3C00);
    // 65520 lies halfway between 65504, the largest finite half, and 65536. It rounds up and so
    // becomes infinity, 0x7C00.
    EXPECT_EQ(Half_FromFloat(65520), 0x7C00);
    // The bit pattern 1 is the smallest subnormal half, 2 to the power -24; a conversion that
    // handles only normal numbers would miss it.
    EXPECT_EQ(Half_ToFloat(1), std::ldexp(1.0f, -24));
    IBuffer wrap(4, buffer_wrap, 1);
    std::memcpy(wrap.Data(), "abcd", 4);
    RValue md5;
    md5.InitUndefined();
    // Offset -1 in a wrap buffer is its last byte, so two bytes from there are "d" and then "a".
    wrap.MD5(&md5, -1, 2);
    MD5Context c;
    MD5_Init(&c);
    MD5_Update(&c, "da", 2);
    MD5_Final(&c);
    EXPECT_EQ(md5.GetStringOrEmpty(), MD5_Text(c));
    md5.Release();
}

TEST_F(BufferTest, DigestsMatchPublishedVectors) {
    struct Case {
        const char* text;
        const char* md5;
        const char* sha1;
    };
    // The third text is 56 bytes long: with the padding byte and the 8-byte length it passes 64,
    // so the padding needs a second block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text("md5_string_utf8", {S(c.text)}), c.md5);
        EXPECT_EQ(Text("sha1_string_utf8", {S(c.text)}), c.sha1);
    }
    // "abc" as 16-bit units is the six bytes 61 00 62 00 63 00.
    MD5Context m;
    MD5_Init(&m);
    // The length is given as 6 because the text holds zero bytes; measured as a C string it would
    // end after "a".
    MD5_Update(&m, "a\0b\0c\0", 6);
    MD5_Final(&m);
    EXPECT_EQ(Text("md5_string_unicode", {S("abc")}), MD5_Text(m));
    EXPECT_EQ(Text("base64_encode", {S("hello")}), "aGVsbG8=");
    // The decoded bytes are "hi", a zero and "there". A string result ends at the zero, so only
    // "hi" is seen.
    EXPECT_EQ(Text("base64_decode", {S("aGkAdGhlcmU=")}), "hi");
    // Both decoders stop at the first character outside the alphabet: a line break or a blank
    // ends the text, it is not stepped over.
    const struct {
        const char* coded;
        const char* text;
    } stops[] = {{"Zm9vYmFy", "foobar"}, {"Zm9v\nYmFy", "foo"}, {"Zm9v YmFy", "foo"}, {"Zm9v=YmFy", "foo"}};
    for (const auto& c : stops) {
        EXPECT_EQ(Text("base64_decode", {S(c.coded)}), c.text) << c.coded;
        RValue buffer = Call("buffer_base64_decode", {S(c.coded)});
        // The size is checked as well as the text, since a buffer could hold extra bytes that a
        // string comparison would not show.
        EXPECT_EQ(Num("buffer_get_size", {buffer}), static_cast<double>(std::strlen(c.text))) << c.coded;
        Call("buffer_delete", {buffer});
    }
    // Fed in pieces or at once: the same digest.
    SHA1Context a, b;
    SHA1_Init(&a);
    SHA1_Init(&b);
    // 1000 bytes are 15 full blocks of 64 and 40 bytes over, so the bytewise feed crosses block
    // borders and ends in a part-filled block.
    std::string million(1000, 'x');
    SHA1_Update(&a, million.data(), million.size());
    for (char ch : million) SHA1_Update(&b, &ch, 1);
    SHA1_Final(&a);
    SHA1_Final(&b);
    EXPECT_EQ(SHA1_Text(a), SHA1_Text(b));
    // Adding data to a finished context spoils it, and the next SHA1_Final reports that by
    // returning 0.
    SHA1_Update(&a, "x", 1);
    EXPECT_EQ(SHA1_Final(&a), 0);
}

TEST_F(BufferTest, TableBuiltinsAndMessages) {
    RValue first = Call("buffer_create", {N(16), N(buffer_grow), N(1)});
    ASSERT_EQ(first.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<std::int32_t>(first.v64), 0);
    // These 32 buffers and the first make 33, one more than 32 slots hold, and the table then has
    // 64.
    for (int i = 1; i < 33; ++i) Call("buffer_create", {N(1), N(0), N(1)});
    EXPECT_EQ(Buffer_SlotCount(), 64);
    // A freed slot is used again before a new one is taken, so an index kept after the delete can
    // come to name another buffer.
    Call("buffer_delete", {BufRef(5)});
    RValue again = Call("buffer_create", {N(1), N(0), N(1)});
    EXPECT_EQ(static_cast<std::int32_t>(again.v64), 5);
    RValue bad = Call("buffer_create", {N(16), N(7), N(1)});
    // An unknown kind still gives a reference, with -1 as the index in its low 32 bits, unlike the
    // refusals below.
    EXPECT_EQ(bad.v64, static_cast<std::int64_t>(0x08000001FFFFFFFFull));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unknown buffer type, should be one of buffer_fixed, buffer_grow, "
                                                 "buffer_wrap, buffer_fast, buffer_vbuffer"});
    // A bad alignment or size gives the number -1, not a reference.
    for (const RValue& refused :
         {Call("buffer_create", {N(16), N(0), N(0)}), Call("buffer_create", {N(-1), N(0), N(1)})}) {
        EXPECT_EQ(refused.Kind(), VALUE_REAL);
        EXPECT_EQ(refused.val, -1);
    }
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"buffer_create: Illegal alignment size 0", "buffer_create: Illegal size -1"}));
    Buffer_Get(0)->m_userCount = 1;
    Call("buffer_delete", {BufRef(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot delete buffer, it's in use by 1 others"});
    Buffer_Get(0)->m_userCount = 0;
    RValue undef;
    undef.InitUndefined();
    // The undefined arguments must be answered quietly: the next check of Errors() lists the read
    // error alone, so a message from here would fail it.
    EXPECT_EQ(Num("buffer_exists", {undef}), 0);
    EXPECT_EQ(Num("buffer_get_type", {undef}), -1);
    EXPECT_EQ(Num("buffer_exists", {BufRef(0)}), 1);
    // Buffer 1 holds one byte, so position 1 is its end. The built-in reports the failed read and
    // returns 0, where IBuffer::Read itself leaves -3.
    Buffer_Get(1)->Seek(0, 1);
    EXPECT_EQ(Num("buffer_read", {BufRef(1), N(buffer_u8)}), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Attempting to read from outside the buffer, returning 0"});
    // A used size of 0 is ignored and leaves 10 in place, and 50 is cut to the buffer's 16 bytes.
    Call("buffer_set_used_size", {BufRef(0), N(10)});
    Call("buffer_set_used_size", {BufRef(0), N(0)});
    EXPECT_EQ(Buffer_Get(0)->UsedSize(), 10);
    Call("buffer_set_used_size", {BufRef(0), N(50)});
    EXPECT_EQ(Buffer_Get(0)->UsedSize(), 16);
    // Compressing nothing is no error: the result is a reference with index -1 and the console
    // stays free of error lines.
    RValue empty = Call("buffer_create", {N(0), N(buffer_grow), N(1)});
    RValue packed = Call("buffer_compress", {empty, N(0), N(-1)});
    EXPECT_EQ(static_cast<std::int32_t>(packed.v64), -1);
    EXPECT_TRUE(Errors().empty());
}

// Inflating stops cleanly at the limit: a stream whose output is one byte over it gives no buffer,
// and the limit itself stays within what a buffer can count.
TEST_F(BufferTest, DecompressionStopsAtItsLimit) {
    // 1 << 20 is 1048576, the number spelled out in the console text searched for below, so the
    // two must change together.
    const std::int64_t limit = 1 << 20;
    Buffer_SetDecompressLimit(limit);
    struct Case {
        std::int64_t size;
        bool taken;
    };
    // The sizes stand on both sides of the border, and the last is 64 MB of one repeated letter,
    // which packs small but unpacks far beyond the limit.
    for (const Case& c : std::vector<Case>{{limit - 1, true}, {limit, true}, {limit + 1, false}, {64 * limit, false}}) {
        const int src = Buffer_Create(static_cast<int>(c.size), buffer_fixed, 1);
        std::memset(Buffer_Get(src)->Data(), 'z', static_cast<std::size_t>(c.size));
        // Writing through Data() does not move the used size, so it is set by hand.
        Buffer_Get(src)->SetUsedSize(static_cast<int>(c.size));
        RValue packed = Call("buffer_compress", {BufRef(src), N(0), N(-1)});
        RValue unpacked = Call("buffer_decompress", {packed});
        IBuffer* u = Buffer_Get(static_cast<std::int32_t>(unpacked.v64));
        EXPECT_EQ(u != nullptr, c.taken) << c.size;
        EXPECT_EQ(u ? u->UsedSize() : 0, c.taken ? c.size : 0);
        EXPECT_EQ(m_console.text.find("over the limit of 1048576 bytes") != std::string::npos, !c.taken) << c.size;
        m_console.text.clear();
    }
    // 8 GB does not fit the int sizes of a buffer, so the limit is held at 0x7FFFFFFE, one below
    // the largest int.
    Buffer_SetDecompressLimit(std::int64_t{8} << 30);
    EXPECT_EQ(Buffer_DecompressLimit(), 0x7FFFFFFE);
    // The limit is global and TearDown does not touch it, so a plain value is set again for the
    // tests that follow.
    Buffer_SetDecompressLimit(std::int64_t{256} << 20);
}

TEST_F(BufferTest, CompressionBase64AndFilesRoundTrip) {
    const int src = Buffer_Create(0, buffer_grow, 1);
    std::string text(5000, 'q');
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = char('a' + i % 26);
    Buffer_Get(src)->WriteBytes(text.data(), 1, static_cast<int>(text.size()));
    RValue packed = Call("buffer_compress", {BufRef(src), N(0), N(-1)});
    RValue unpacked = Call("buffer_decompress", {packed});
    IBuffer* u = Buffer_Get(static_cast<std::int32_t>(unpacked.v64));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(u->Data()), u->UsedSize()), text);
    // Not a zlib stream: the console line and no buffer.
    const int junk = Buffer_Create(0, buffer_grow, 1);
    Buffer_Get(junk)->WriteBytes("nonsense", 1, 8);
    RValue none = Call("buffer_decompress", {BufRef(junk)});
    EXPECT_EQ(static_cast<std::int32_t>(none.v64), -1);
    EXPECT_NE(m_console.text.find("inflate failed with error"), std::string::npos);
    m_console.text.clear();
    // A stream cut in half ends before its end: zlib finds nothing more to do (Z_BUF_ERROR), no buffer.
    IBuffer* p = Buffer_Get(static_cast<std::int32_t>(packed.v64));
    const int half = Buffer_CreateFromMemory(nullptr, 0, false, buffer_grow, 1);
    // The first half keeps a valid header, so inflating starts well and fails only when the input
    // runs out, unlike the junk above.
    Buffer_Get(half)->WriteBytes(p->Data(), 1, p->UsedSize() / 2);
    RValue cut = Call("buffer_decompress", {BufRef(half)});
    EXPECT_EQ(static_cast<std::int32_t>(cut.v64), -1);
    EXPECT_NE(m_console.text.find("inflate failed with error:-5"), std::string::npos);
    m_console.text.clear();
    const std::string b64 = Text("buffer_base64_encode", {BufRef(src), N(0), N(-1)});
    RValue decoded = Call("buffer_base64_decode", {S(b64)});
    EXPECT_EQ(Text("buffer_md5", {decoded, N(0), N(-1)}), Text("buffer_md5", {BufRef(src), N(0), N(-1)}));
    // Only the save folder itself exists beforehand; saving also creates "data" inside it.
    Call("buffer_save", {BufRef(src), S("data/blob.bin")});
    EXPECT_EQ(ReadFile(Save("data/blob.bin")), text);
    RValue loaded = Call("buffer_load", {S("data/blob.bin")});
    EXPECT_EQ(Buffer_Get(static_cast<std::int32_t>(loaded.v64))->UsedSize(), 5000);
    RValue missing = Call("buffer_load", {S("nope.bin")});
    // A failed load gives a plain number instead of a reference, and the reason goes to the
    // console.
    EXPECT_EQ(missing.Kind(), VALUE_REAL);
    EXPECT_NE(m_console.text.find("ERROR!!! :: Failed to open file: nope.bin for buffer_load()"), std::string::npos);
}

TEST_F(BufferTest, CopyStrideAndCopy) {
    const int a = Buffer_Create(10, buffer_fixed, 1), b = Buffer_Create(10, buffer_fixed, 1);
    for (int i = 0; i < 10; ++i) Buffer_Get(a)->Data()[i] = std::uint8_t(i + 1);
    // The copy starts at source index 8, where only the bytes 9 and 10 are left. These two arrive,
    // and the rest of the copy is dropped, so index 2 stays 0.
    Call("buffer_copy_stride", {N(a), N(8), N(4), N(4), N(3), N(b), N(0), N(4)});
    EXPECT_EQ(Buffer_Get(b)->Data()[0], 9);
    EXPECT_EQ(Buffer_Get(b)->Data()[1], 10);
    EXPECT_EQ(Buffer_Get(b)->Data()[2], 0);
    Call("buffer_copy", {BufRef(a), N(0), N(4), BufRef(a), N(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Source and Destination buffers can't be the same"});
    // A negative destination offset in a buffer that does not wrap starts at its first byte: no
    // byte lands before the buffer.
    const int c = Buffer_Create(10, buffer_fixed, 1);
    // The bytes of the source were set through Data(), which leaves its used size at 0.
    Buffer_Get(a)->SetUsedSize(10);
    Call("buffer_copy", {BufRef(a), N(0), N(4), BufRef(c), N(-3)});
    // All four bytes arrive from index 0: the offset -3 moves the start and does not cut three
    // bytes off the copy.
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer_Get(c)->Data(), Buffer_Get(c)->Data() + 5),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
}
