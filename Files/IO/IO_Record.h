// Input recordings. The raw one (-record FILE, -playback FILE) writes or reads one fixed frame
// record of the frame side per frame, in a plain file. The script's recorder
// (debug_input_record, debug_input_save, debug_input_playback) records chosen parts of the input
// into a growing buffer, saves it compressed in the save area with the random generator's state,
// and plays such a file back, ending with an asynchronous system event.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kInputRawFrameBytes = 5138;
constexpr int kInputRecordVersion = 20833;
// Recorder flags: device 0's mouse, all ten devices (wins over bit 0), the keyboard.
constexpr int kInputRecordMouse = 1, kInputRecordDevices = 2, kInputRecordKeyboard = 4;

// The raw recording: opened by IO_Init from the command line, closed by IO_Shutdown.
void InputRaw_Open();
void InputRaw_Close();
// True while raw playback is on (the live input is not read then); reads this frame's record
// when the file has one.
bool InputRaw_PlaybackStep();
void InputRaw_RecordStep();
// One frame record of the frame side, and back.
void InputRaw_PackFrame(std::uint8_t out[kInputRawFrameBytes]);
void InputRaw_UnpackFrame(const std::uint8_t in[kInputRawFrameBytes]);

// The script's recorder.
void InputRecord_Start(int flags);
void InputRecord_Save(const char* name);
void InputRecord_RecordFrame();
bool InputPlayback_Load(const char* name);
// The same from the bytes of a recording file (what Load reads).
bool InputPlayback_LoadBytes(const void* bytes, std::size_t size);
void InputPlayback_Request();
void InputPlayback_PlayFrame();
// IO_Step's share: record this frame while recording, else play one while playing.
void InputRecord_Step();
bool InputRecord_IsRecording();
bool InputPlayback_IsPlaying();
int InputRecord_FrameCount();
// Back to the state at program start (tests).
void InputRecord_Reset();
