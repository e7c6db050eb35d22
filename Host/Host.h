// The Host layer: everything the runner asks of the operating system goes through the
// interfaces under Host/. The runner was designed against Windows; these are the rules that
// let it behave the same way on Linux. Every rule is fixed here, once, for the whole runner.
//
// D1 Paths. Scripts see Windows-style paths: folders are joined with "\\" and results handed
//    back to scripts (dialogs, save/bundle/temp folders, working_directory) use "\\". On input
//    the file layer accepts both "\\" and "/" as separators; every path handed to the system
//    has "\\" turned into "/". A leading separator makes a path absolute; there are no drive
//    letters. A rename never overwrites an existing target (Host::FileSystem::RenameNoReplace).
// D2 Case. The Windows file system ignores case. Host::FileSystem can fall back to a
//    case-insensitive lookup of each path component when a path is not found; the fallback is
//    off unless Host::SetCaseFolding(true) switches it on.
// D3 Text. Every length limit that the runner counts in "UTF-16" units is counted in char16_t
//    units (Host/Base/Text.h); wchar_t (32 bits here) is never used for such text.
// D4 System values. Script-visible values keep the Windows ones (Host/Sys/SysInfo.h: os_type,
//    os_version, the platform name "windows"); the real Linux facts go to logs only.
// D5 Exit codes. Linux keeps the low 8 bits of an exit code (-1 is seen as 255); the runner
//    still returns its 32-bit codes and tests compare Host::ExitStatusByte(code).
// D6 Input. Input arrives only while messages are pumped on the main thread
//    (Host::PumpEvents, called by Runner_ProcessMessages), never during a frame; there is no
//    input queue of our own.
// D7 Modal waits. Every modal wait (dialogs, error form, message boxes) calls
//    Host::ModalWaitPump so that the window manager keeps seeing a live window.
#pragma once

namespace Host {
constexpr int ExitStatusByte(int code) {
    return code & 0xFF;
}
} // namespace Host
