// The raw input recording of the command line and the script's input recorder.
#include "Files/IO/IO_Record.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_FrameState.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Support/Support_Random.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kRecSystemEvent = 75;
// A whole frame is larger than this: the smallest, one device without the keyboard, is 4 + 15 + 2
// values of 4 bytes, 84 in all. A tail this short therefore cannot hide a frame that still had to
// be played.
constexpr int kRecEndSlack = 16; // playback ends with fewer bytes than this left

// ---- The raw recording.

std::FILE* s_rawFile = nullptr;
// At most one of the two is true. They are kept apart from s_rawFile because playback counts as
// running even with no file open.
bool s_rawPlayback = false, s_rawRecording = false;

// Packs into a caller's array and moves p on as it goes. It checks no bounds, so the caller must
// supply room for everything it writes.
struct RawWriter {
    std::uint8_t* p;
    // Low byte first whatever the machine's own byte order: 0x01020304 is stored as 04 03 02 01.
    // Going through unsigned keeps the shifts well defined for negative values.
    void I32(std::int32_t v) {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) *p++ = static_cast<std::uint8_t>(u >> (8 * k));
    }
    // Any nonzero state byte becomes 1, so the record holds plain 0 or 1 flags.
    void Bytes(const std::uint8_t* b, int n) {
        for (int k = 0; k < n; ++k) *p++ = b[k] ? 1 : 0;
    }
};
// The mirror of RawWriter: calls must come in the same order and with the same counts, since the
// record carries no field marks.
struct RawReader {
    const std::uint8_t* p;
    std::int32_t I32() {
        std::uint32_t u = 0;
        // The byte is widened to unsigned before the shift; as an int, a high byte of 0x80 or more
        // shifted by 24 would run into the sign bit.
        for (int k = 0; k < 4; ++k) u |= std::uint32_t(*p++) << (8 * k);
        return static_cast<std::int32_t>(u);
    }
    void Bytes(std::uint8_t* b, int n) {
        for (int k = 0; k < n; ++k) b[k] = *p++ ? 1 : 0;
    }
};

// ---- The script's recorder.

struct InputRecorder {
    // Kept beside name because an empty string cannot tell "no name" from a name that is empty.
    bool hasName = false;
    std::string name;
    std::int32_t reserved = 0;
    // Handle of the buffer being recorded into, -1 for none. It stays set until a save has packed
    // it or a reset, and a new recording is refused meanwhile.
    int recordBuffer = -1;
    // Owned here and released through Rec_FreePlayBuffer; null means that there is nothing to
    // play.
    IBuffer* playBuffer = nullptr;
    std::int32_t frameCount = 0;
    // Byte position of the frame count in the header, which is only known, and written over, when
    // the recording is saved.
    int frameCountOffset = 0;
    std::int32_t playSize = 0;
    std::int32_t flags = 0;
    std::int32_t framesHandled = 0;
    // Length of the typed string at the last recorded frame, the base from which the next frame's
    // change is measured.
    std::int32_t lastStringLength = 0;
    // Never both true: starting a recording is refused during playback, and requesting playback is
    // refused while recording.
    bool playing = false, recording = false;
};
InputRecorder s_recorder;

// The all-devices flag wins over the mouse flag, so both together give 10 devices and not 11. With
// neither flag no device data is in the frame.
int Rec_DeviceCount(int flags) {
    return (flags & kInputRecordDevices) ? kIODeviceCount : (flags & kInputRecordMouse) ? 1 : 0;
}

void Rec_FreePlayBuffer() {
    delete s_recorder.playBuffer;
    s_recorder.playBuffer = nullptr;
}

// The order and number of values here are the file format: Rec_ReadFrame must read exactly the
// same sequence under the same flags, or every later value is read from the wrong place.
void Rec_WriteFrame(const SavedWriter& w) {
    IoFrameState& f = g_IoFrame;
    for (int d = 0; d < Rec_DeviceCount(s_recorder.flags); ++d) {
        w.I32(f.winX[d]), w.I32(f.winY[d]), w.I32(f.lastButton[d]), w.I32(f.button[d]);
        for (int b = 0; b < kIOButtonCount; ++b)
            w.I32(f.buttons[d].held[b]), w.I32(f.buttons[d].released[b]), w.I32(f.buttons[d].pressed[b]);
        w.I32(f.wheelUp[d]), w.I32(f.wheelDown[d]);
    }
    if (!(s_recorder.flags & kInputRecordKeyboard)) return;
    w.I32(f.lastKey), w.I32(f.keyboardKey), w.U32(static_cast<std::uint32_t>(f.lastChar));
    // Only the change in length is stored, followed by the new cells at the end of the string.
    // Going from 3 to 5 cells writes 2 and then cells 3 and 4; going from 5 to 3 writes -2 and no
    // cells.
    const int length = g_IoStringLength, n = length - s_recorder.lastStringLength;
    w.I32(n);
    for (int k = length - std::max(n, 0); k < length; ++k) w.U32(static_cast<std::uint32_t>(f.string[k]));
    for (int k = 0; k < kIOKeyCount; ++k) w.I32(f.keys.held[k]), w.I32(f.keys.released[k]), w.I32(f.keys.pressed[k]);
    w.I32(f.anyPressed), w.I32(f.anyReleased), w.I32(f.anyHeld);
}

// Reads a full 32-bit value and reduces it to 0 or 1, so an odd number in the file cannot end up
// in the byte-sized state arrays.
std::uint8_t Rec_Flag(const SavedReader& r) {
    return r.I32() != 0 ? 1 : 0;
}

// Overwrites the frame state with one recorded frame, leaving alone whatever the flags exclude.
// The comma operators run left to right, which is what keeps the reads in file order.
void Rec_ReadFrame(const SavedReader& r) {
    IoFrameState& f = g_IoFrame;
    for (int d = 0; d < Rec_DeviceCount(s_recorder.flags); ++d) {
        f.winX[d] = r.I32(), f.winY[d] = r.I32(), f.lastButton[d] = r.I32(), f.button[d] = r.I32();
        for (int b = 0; b < kIOButtonCount; ++b) {
            f.buttons[d].held[b] = Rec_Flag(r);
            f.buttons[d].released[b] = Rec_Flag(r);
            f.buttons[d].pressed[b] = Rec_Flag(r);
        }
        f.wheelUp[d] = Rec_Flag(r), f.wheelDown[d] = Rec_Flag(r);
    }
    if (!(s_recorder.flags & kInputRecordKeyboard)) return;
    f.lastKey = r.I32(), f.keyboardKey = r.I32(), f.lastChar = static_cast<std::int32_t>(r.U32());
    int n = r.I32();
    // A count past what the file still holds can only be damage: read what is there.
    n = std::min(n, r.b->Remaining() / 4);
    // The typed cells go to the message side's string, not to the frame's copy. When the string is
    // full the cell is still read, only not stored, so that the key states after it stay aligned.
    for (int k = 0; k < n; ++k) {
        const std::int32_t cell = static_cast<std::int32_t>(r.U32());
        if (g_IoStringLength + 1 < kIOKeyboardStringCells) g_IoMessage.string[g_IoStringLength++] = cell;
    }
    // A negative count removes cells from the end: -2 on a length of 5 leaves 3. The floor of 0
    // covers a string shorter here than it was when recorded.
    if (n < 0) g_IoStringLength = std::max(0, g_IoStringLength + n);
    // The append test above keeps the length at 1024 or less, so this end mark fits in the last of
    // the 1025 cells.
    g_IoMessage.string[g_IoStringLength] = 0;
    for (int k = 0; k < kIOKeyCount; ++k) {
        f.keys.held[k] = Rec_Flag(r);
        f.keys.released[k] = Rec_Flag(r);
        f.keys.pressed[k] = Rec_Flag(r);
    }
    f.anyPressed = Rec_Flag(r), f.anyReleased = Rec_Flag(r), f.anyHeld = Rec_Flag(r);
}

// Tells scripts that playback ran to its end, through an async event whose map holds the single
// key event_type.
void Rec_PostStopped() {
    const int map = CreateDsMap(1, "event_type", 0.0, "debug_input_playback_stopped");
    AsyncEvent_Post(map, kRecSystemEvent);
}

void F_DebugInputRecord(RValue&, CInstance*, CInstance*, int, RValue* a) {
    InputRecord_Start(Arg_GetInt32(a, 0));
}
void F_DebugInputSave(RValue&, CInstance*, CInstance*, int, RValue* a) {
    InputRecord_Save(Arg_GetString(a, 0));
}
// The request is made even when the load fails. The next step then finds no play buffer, says so
// and ends the playback.
void F_DebugInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* a) {
    InputPlayback_Load(Arg_GetString(a, 0));
    InputPlayback_Request();
}

} // namespace

// ---- Raw recording.

void InputRaw_Open() {
    InputRaw_Close();
    const char* mode = nullptr;
    if (g_CommandLine.playbackInput)
        mode = "rb";
    else if (g_CommandLine.recordInput)
        mode = "w+b";
    if (!mode) return;
    // Playback stands in for the live input even when its file cannot be opened.
    s_rawPlayback = g_CommandLine.playbackInput;
    s_rawRecording = !s_rawPlayback;
    s_rawFile = LoadSave_OpenFile(g_CommandLine.inputFile.c_str(), mode);
    // Buffering has to be set before the first read or write on the stream, so it is done directly
    // after opening.
    if (s_rawFile) std::setvbuf(s_rawFile, nullptr, _IONBF, 0);
}

void InputRaw_Close() {
    if (s_rawFile) std::fclose(s_rawFile);
    s_rawFile = nullptr;
    s_rawPlayback = s_rawRecording = false;
}

// Writes the frame state in the fixed order that InputRaw_UnpackFrame reads back. Each record has
// the same size, so a new or longer field must change both functions and kInputRawFrameBytes
// together.
void InputRaw_PackFrame(std::uint8_t out[kInputRawFrameBytes]) {
    const IoFrameState& f = g_IoFrame;
    RawWriter w{out};
    w.I32(f.lastChar);
    for (std::int32_t c : f.string) w.I32(c);
    w.I32(f.lastKey), w.I32(f.keyboardKey);
    w.Bytes(f.keys.held, kIOKeyCount), w.Bytes(f.keys.released, kIOKeyCount), w.Bytes(f.keys.pressed, kIOKeyCount);
    for (std::int32_t b : f.lastButton) w.I32(b);
    for (std::int32_t b : f.button) w.I32(b);
    for (const IoButtonArrays& b : f.buttons) w.Bytes(b.held, kIOButtonCount);
    for (const IoButtonArrays& b : f.buttons) w.Bytes(b.released, kIOButtonCount);
    for (const IoButtonArrays& b : f.buttons) w.Bytes(b.pressed, kIOButtonCount);
    w.Bytes(f.wheelUp, kIODeviceCount), w.Bytes(f.wheelDown, kIODeviceCount);
    w.I32(f.mouseX), w.I32(f.mouseY);
}

void InputRaw_UnpackFrame(const std::uint8_t in[kInputRawFrameBytes]) {
    IoFrameState& f = g_IoFrame;
    RawReader r{in};
    f.lastChar = r.I32();
    for (std::int32_t& c : f.string) c = r.I32();
    // The string ends at its first 0 cell; a record without one ends at the last cell.
    f.string[kIOKeyboardStringCells - 1] = 0;
    f.lastKey = r.I32(), f.keyboardKey = r.I32();
    r.Bytes(f.keys.held, kIOKeyCount), r.Bytes(f.keys.released, kIOKeyCount), r.Bytes(f.keys.pressed, kIOKeyCount);
    for (std::int32_t& b : f.lastButton) b = r.I32();
    for (std::int32_t& b : f.button) b = r.I32();
    for (IoButtonArrays& b : f.buttons) r.Bytes(b.held, kIOButtonCount);
    for (IoButtonArrays& b : f.buttons) r.Bytes(b.released, kIOButtonCount);
    for (IoButtonArrays& b : f.buttons) r.Bytes(b.pressed, kIOButtonCount);
    r.Bytes(f.wheelUp, kIODeviceCount), r.Bytes(f.wheelDown, kIODeviceCount);
    f.mouseX = r.I32(), f.mouseY = r.I32();
    // The record keeps the main mouse only; the mouse's device reads its position from it, as the
    // live step gives it (otherwise mouse_x would stay where the playback began).
    f.winX[0] = f.mouseX, f.winY[0] = f.mouseY;
}

bool InputRaw_PlaybackStep() {
    // False means no playback was asked for. True is returned even without a file or past its end,
    // so the result says that playback is on, not that a new frame was read.
    if (!s_rawPlayback) return false;
    std::uint8_t record[kInputRawFrameBytes];
    // A cut record at the end is no frame: the state stays as the last whole one left it.
    if (s_rawFile && std::fread(record, 1, sizeof record, s_rawFile) == sizeof record) InputRaw_UnpackFrame(record);
    return true;
}

void InputRaw_RecordStep() {
    if (!s_rawRecording || !s_rawFile) return;
    std::uint8_t record[kInputRawFrameBytes];
    InputRaw_PackFrame(record);
    std::fwrite(record, 1, sizeof record, s_rawFile);
    // Pushes each record out as soon as it is written, so a run that ends abruptly still leaves
    // its earlier frames in the file.
    std::fflush(s_rawFile);
}

// ---- The script's recorder.

void InputRecord_Start(int flags) {
    InputRecorder& r = s_recorder;
    if (r.playing) {
        g_OutputConsole->Output("Input already playing back, can't record\n");
        return;
    }
    if (r.recording) {
        g_OutputConsole->Output("Input already recording, can't record\n");
        return;
    }
    if (r.recordBuffer >= 0) {
        g_OutputConsole->Output("Record buffer already set, can't record\n");
        return;
    }
    r.recordBuffer = Buffer_Create(1024, buffer_grow, 1);
    IBuffer* b = Buffer_Get(r.recordBuffer);
    if (!b) {
        // Back to "no buffer", or the check above would refuse every later attempt.
        r.recordBuffer = -1;
        return;
    }
    r.recording = true;
    r.flags = flags;
    const SavedWriter w{b};
    w.I32(kInputRecordVersion);
    // The generator's state goes into the file so that a playback draws the same random numbers as
    // the recorded run did from this point.
    RandomState rs;
    Random_SaveState(&rs);
    w.U32(rs.seed), w.U32(rs.index);
    for (std::uint32_t word : rs.words) w.U32(word);
    w.I32(r.reserved);
    // Must be taken just before the placeholder 0 is written, because InputRecord_Save puts the
    // real count at this position.
    r.frameCountOffset = b->Position();
    w.I32(0);
    w.I32(flags);
    w.Text(r.hasName ? r.name.c_str() : nullptr);
    r.framesHandled = 0;
    // Text typed before the recording began is not part of it: the first frame stores only what
    // changed since now.
    r.lastStringLength = g_IoStringLength;
}

void InputRecord_Save(const char* name) {
    InputRecorder& r = s_recorder;
    r.recording = false;
    IBuffer* b = r.recordBuffer >= 0 ? Buffer_Get(r.recordBuffer) : nullptr;
    if (!b) {
        g_OutputConsole->Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    // The end is noted first, since filling in the frame count moves the position back into the
    // header; it also gives the number of bytes to compress.
    const int end = b->UsedSize();
    b->SetPosition(r.frameCountOffset);
    SavedWriter{b}.I32(r.frameCount);
    b->SetPosition(end);
    int size = 0;
    void* packed = b->Compress(0, end, &size);
    if (!packed) {
        g_OutputConsole->Output("Unable to Compress buffer\n");
        return;
    }
    if (!LoadSave_WriteSaveFile(name, packed, static_cast<std::size_t>(size)))
        g_OutputConsole->Output("Unable to save input recording %s\n", name ? name : "");
    // The packed block is released whether or not the file could be written, and the record buffer
    // with it, so a failed write loses the recording but allows a new one.
    MemoryManager_Free(packed);
    Buffer_Free(r.recordBuffer);
    r.recordBuffer = -1;
}

void InputRecord_RecordFrame() {
    InputRecorder& r = s_recorder;
    if (!r.recording) {
        g_OutputConsole->Output("Not recording, can't record frame\n");
        return;
    }
    IBuffer* b = r.recordBuffer >= 0 ? Buffer_Get(r.recordBuffer) : nullptr;
    if (!b) {
        g_OutputConsole->Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++r.frameCount;
    ++r.framesHandled;
    Rec_WriteFrame(SavedWriter{b});
    // Must follow Rec_WriteFrame, which compares against the previous length; updated earlier,
    // each frame would record a change of 0 and no typed text.
    r.lastStringLength = g_IoStringLength;
}

// Unpacks a recording and reads its header, leaving the play buffer positioned at the first frame.
// It does not start the playback; InputPlayback_Request does. The previous play buffer is dropped
// first, so after a failure there is nothing to play.
bool InputPlayback_LoadBytes(const void* bytes, std::size_t size) {
    InputRecorder& r = s_recorder;
    Rec_FreePlayBuffer();
    // The buffer sizes are ints, so a larger size is cut to the greatest int instead of turning
    // negative in the casts below.
    if (size > 0x7FFFFFFF) size = 0x7FFFFFFF;
    IBuffer packed(static_cast<int>(size), buffer_fixed, 1);
    packed.WriteBytes(bytes, 1, static_cast<int>(size));
    int unpackedSize = 0;
    void* unpacked = packed.Decompress(&unpackedSize);
    if (!unpacked) {
        g_OutputConsole->Output("Unable to decompress input playback\n");
        return false;
    }
    r.playBuffer = new IBuffer(unpacked, unpackedSize, buffer_fixed, 1, true);
    r.playBuffer->SetUsedSize(unpackedSize);
    const SavedReader in{r.playBuffer};
    const std::int32_t version = in.I32();
    if (version != kInputRecordVersion) {
        g_OutputConsole->Output("Version mismatch in input playback %d to %d \n", version, kInputRecordVersion);
        Rec_FreePlayBuffer();
        return false;
    }
    RandomState rs;
    rs.seed = in.U32();
    rs.index = in.U32();
    for (std::uint32_t& word : rs.words) word = in.U32();
    // Read only to step over it; the values after it depend on the position.
    in.I32(); // reserved
    const std::int32_t frames = in.I32(), flags = in.I32();
    char* name = in.Text();
    // One test after all the header reads covers each of them. It comes before the random
    // generator and the recorder's fields are touched, so a cut header changes neither.
    if (r.playBuffer->Overrun()) {
        MemoryManager_Free(name);
        g_OutputConsole->Output("Input playback is cut short in its header\n");
        Rec_FreePlayBuffer();
        return false;
    }
    // Keeps a damaged index inside the 16 words: 35 becomes 3, while 0 to 15 stay as they are.
    rs.index &= 15; // the generator's index into its 16 words
    // The generator is set at load time, so random numbers drawn between loading and the first
    // played frame shift the sequence away from the recorded one.
    Random_RestoreState(&rs);
    // Used for reporting only; the end of playback is decided by playSize and the buffer's
    // position.
    r.frameCount = frames;
    r.flags = flags;
    r.hasName = name != nullptr;
    r.name = name ? name : "";
    MemoryManager_Free(name);
    r.playSize = unpackedSize;
    r.framesHandled = 0;
    g_OutputConsole->Output("Found input playback of %d frames \n", frames);
    return true;
}

bool InputPlayback_Load(const char* name) {
    std::size_t size = 0;
    void* bytes = nullptr;
    // A file in the bundle hides a save file of the same name. A null name skips both lookups and
    // ends in the message below.
    if (name && LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    else if (name && LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) {
        g_OutputConsole->Output("Unable to load file unable to playback input %s\n", name ? name : "");
        return false;
    }
    const bool ok = InputPlayback_LoadBytes(bytes, size);
    MemoryManager_Free(bytes);
    return ok;
}

void InputPlayback_Request() {
    InputRecorder& r = s_recorder;
    if (r.playing) {
        g_OutputConsole->Output("Input already playing back\n");
        return;
    }
    if (r.recording) {
        g_OutputConsole->Output("Input already recording, can't playback\n");
        return;
    }
    // Only marks the playback as wanted; frames are read by later calls of InputRecord_Step, and a
    // missing play buffer is noticed there.
    r.playing = true;
}

void InputPlayback_PlayFrame() {
    InputRecorder& r = s_recorder;
    if (r.recording) {
        g_OutputConsole->Output("Recording, can't playback frame\n");
        return;
    }
    if (!r.playBuffer) {
        // Nothing to play (the load failed): said once, and the playback ends.
        g_OutputConsole->Output("Unable to find PlayBuffer, can't playback frame\n");
        r.playing = false;
        return;
    }
    // Flags that record nothing make frames of no bytes: such a file would never reach its end.
    const bool emptyFrames = Rec_DeviceCount(r.flags) == 0 && !(r.flags & kInputRecordKeyboard);
    // With a playSize of 1000, playback ends once the position is 984 or more. The buffer is kept
    // with its position at the end, so a further request without a new load ends at its first
    // step.
    if (r.playBuffer->Position() >= r.playSize - kRecEndSlack || emptyFrames) {
        g_OutputConsole->Output("Ending playback as we have reached the end of the buffer %d\n", r.playSize);
        r.playing = false;
        // Posted only for this ending; the missing-buffer case above stops without an event.
        Rec_PostStopped();
        return;
    }
    ++r.framesHandled;
    Rec_ReadFrame(SavedReader{r.playBuffer});
}

// Handles one frame for whichever mode is on and does nothing when neither is, so calling it once
// per frame keeps the recorded and played frames in step with the game.
void InputRecord_Step() {
    if (s_recorder.recording)
        InputRecord_RecordFrame();
    else if (s_recorder.playing)
        InputPlayback_PlayFrame();
}

bool InputRecord_IsRecording() {
    return s_recorder.recording;
}
bool InputPlayback_IsPlaying() {
    return s_recorder.playing;
}
int InputRecord_FrameCount() {
    return s_recorder.frameCount;
}

// Both buffers are released before the assignment, which overwrites the handle and the pointer
// they are reached by. Everything else, the frame count and name included, returns to its initial
// value.
void InputRecord_Reset() {
    if (s_recorder.recordBuffer >= 0) Buffer_Free(s_recorder.recordBuffer);
    Rec_FreePlayBuffer();
    s_recorder = InputRecorder{};
}

void Function_InputRecording_Register() {
    Function_Add("debug_input_record", &F_DebugInputRecord, 1, false);
    Function_Add("debug_input_save", &F_DebugInputSave, 1, false);
    Function_Add("debug_input_playback", &F_DebugInputPlayback, 1, false);
}
