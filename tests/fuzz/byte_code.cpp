// Fuzz target of the byte-code verifier and interpreter: the input is a code block (a 4-byte head
// of locals count, argument count and start word, then the code) run with errors suppressed, a
// small string table, one built-in and one script of byte code to call. Damaged code must end in
// a refusal or an interpreter error, never a crash or a hang.
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/Interpreter.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "support/FuzzRuntime.h"

#include <cstddef>
#include <cstdint>

namespace {
const char* ByteCodeFuzz_String(int index) {
    static const char* const kStrings[] = {"", "ab", "2", "TRUE", "x"};
    return index >= 0 && index < 5 ? kStrings[index] : nullptr;
}

void ByteCodeFuzz_Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].Kind() == VALUE_REAL ? args[i].val : 0;
    result.InitNumber(sum);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    static const bool ready = [] {
        Variable_InitTables(8, 8);
        Function_Add("fuzz_sum", ByteCodeFuzz_Sum, -1, false);
        // Script 0 (id 100000): returns its first argument plus one.
        static const std::uint32_t kScript[] = {0xC005FFF1u, 0xA0000000u, 0x840F0001u, 0x0C520000u, 0x9C050000u};
        Script_SetByteCode(0, new VMBuffer(reinterpret_cast<const std::uint8_t*>(kScript), sizeof kScript, 0, 1, 1),
                           "s");
        Script_AddEntry("s", 0);
        Script_Get(0)->LoadCode();
        VM_SetStringSource(ByteCodeFuzz_String);
        VM_SetInstructionLimit(20000);
        return true;
    }();
    (void)ready;
    if (size < 4 || size > 4096) return 0;
    const int locals = data[0] & 7, arguments = data[1] & 7;
    const std::uint32_t start = std::uint32_t(data[2]) * 4;
    VMBuffer buffer(data + 4, std::uint32_t(size - 4), start, locals, arguments);
    RValue args[2];
    args[0].InitNumber(data[3]);
    args[1].InitUndefined();
    RValue result;
    result.InitUndefined();
    g_ErrorSuppress = true;
    VM_Run(&buffer, nullptr, nullptr, nullptr, &result, nullptr, 2, args);
    result.Release();
    // One input may make hundreds of megabytes of arrays: each input starts from an empty heap.
    GC_Collect(4, 0, true);
    return 0;
}
