// Calls of bound native functions: script values become doubles and text pointers, the address
// is called with the matching C signature, and the native result becomes a value again.
#include "Files/Code/Convert.h"
#include "Files/Code/ExtensionLink.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Runner/CommandLine.h"

#include <utility>

namespace {

// Turns a script call by function id into a C call on an address known only at run time. Control
// runs from the id check through the bound record to one of two call builders: up to four
// arguments may mix numbers and texts, while five to sixteen must be numbers. Both builders read
// the same pair of arrays, filled once per call from the script values. Once an id is accepted the
// result is first set to 0, so a refused call still leaves a defined value. Texts are borrowed
// from the arguments, which must outlive the native call.
struct ExtensionArgs {
    // Both arrays are indexed by argument position, not packed: for a text followed by a number
    // the used slots are pointers[0] and numbers[1].
    double numbers[16];
    void* pointers[16];
};

// The mixed form: every argument position is a double or a text pointer by the record's string
// flags, so 0 to 4 arguments give 2 + 4 + 8 + 16 + 32 signatures per result kind.
template <typename R, int N, typename... Acc>
R Extension_CallMixed(void* address, const DLL_RFunction& f, const ExtensionArgs& a, Acc... acc) {
    // The pack holds the arguments chosen so far, so its size is also the position of the next
    // one.
    constexpr int i = static_cast<int>(sizeof...(Acc));
    if constexpr (i == N) {
        // The finished pack spells the signature: two arguments flagged text, number give R
        // (*)(const char*, double). x86-64 passes doubles and pointers in different registers, so
        // a wrong type here would make the callee read an unrelated register.
        return reinterpret_cast<R (*)(Acc...)>(address)(acc...);
    } else {
        // The flag is known only at run time, so both branches are compiled for each position; the
        // if constexpr above ends the recursion at N.
        if (f.stringFlags[i])
            return Extension_CallMixed<R, N>(address, f, a, acc..., static_cast<const char*>(a.pointers[i]));
        return Extension_CallMixed<R, N>(address, f, a, acc..., a.numbers[i]);
    }
}

template <typename R> R Extension_CallMixedCount(void* address, const DLL_RFunction& f, const ExtensionArgs& a) {
    switch (f.argumentCount) {
        case 0:
            return Extension_CallMixed<R, 0>(address, f, a);
        case 1:
            return Extension_CallMixed<R, 1>(address, f, a);
        case 2:
            return Extension_CallMixed<R, 2>(address, f, a);
        case 3:
            return Extension_CallMixed<R, 3>(address, f, a);
        // Extension_CallDll comes here with 0 to 4 arguments, so the default stands for exactly 4.
        default:
            return Extension_CallMixed<R, 4>(address, f, a);
    }
}

// Ignores its index, so expanding it over a sequence of N indices writes N double parameters.
template <std::size_t> using Double = double;

template <typename R, std::size_t... I>
R Extension_CallNumbers(void* address, const ExtensionArgs& a, std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(Double<I>...)>(address)(a.numbers[I]...);
}

// Answers false and leaves out untouched for a count outside 5 to 16. Each count needs its own
// case because the sequence length is a compile-time constant.
template <typename R> bool Extension_CallNumberCount(void* address, int count, const ExtensionArgs& a, R* out) {
    switch (count) {
        case 5:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<5>());
            return true;
        case 6:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<6>());
            return true;
        case 7:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<7>());
            return true;
        case 8:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<8>());
            return true;
        case 9:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<9>());
            return true;
        case 10:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<10>());
            return true;
        case 11:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<11>());
            return true;
        case 12:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<12>());
            return true;
        case 13:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<13>());
            return true;
        case 14:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<14>());
            return true;
        case 15:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<15>());
            return true;
        case 16:
            *out = Extension_CallNumbers<R>(address, a, std::make_index_sequence<16>());
            return true;
        default:
            return false;
    }
}

void Extension_StoreText(RValue* result, const char* text) {
    if (text) result->SetString(text);
}

} // namespace

void Extension_CallDll(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result) {
    // 1. The old result is released before it becomes the number 0.
    *result = 0.0;
    // 2. The bound function
    const DLL_RFunction* f = Extension_GetDllFunction(index);
    if (!f || !f->module) return;
    // 3. The built-in signature.
    if (f->callKind == 2) {
        // This form takes the script values as they are and returns before the count check and the
        // -ext switch, so neither applies to it.
        reinterpret_cast<BuiltinFunction>(f->address)(*result, self, other, argc, args);
        return;
    }
    // 4. The declared argument count
    if (argc != f->argumentCount || argc < 0 || argc > 16) return;
    // 5. Arguments as numbers and texts
    ExtensionArgs a = {};
    for (int i = 0; i < argc; ++i) {
        const RValue& v = args[i];
        switch (v.Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
            case VALUE_REF:
                a.numbers[i] = Arg_GetReal(args, i);
                break;
            case VALUE_PTR:
                a.pointers[i] = v.ptr;
                break;
            case VALUE_STRING:
                // Only the text slot is filled. Where the function declares a number, it receives
                // 0.0 from the zeroed array; a number given for a text arrives as null.
                a.pointers[i] = v.pString ? const_cast<char*>(v.pString->text) : nullptr;
                break;
            default:
                break;
        }
    }
    // The calls-off switch (-ext) stops calls of the plain and decorated forms.
    if (g_CommandLine.noExtensions) return;
    // The declared kind with a zero payload is set before the call, so a null text or a refusal
    // below still leaves a result of that kind.
    result->kind = f->returnsString ? VALUE_STRING : VALUE_REAL;
    result->flags = 0;
    result->v64 = 0;
    // 6. The call by argument count and result kind
    if (argc < 5) {
        if (f->returnsString)
            Extension_StoreText(result, Extension_CallMixedCount<const char*>(f->address, *f, a));
        else
            result->val = Extension_CallMixedCount<double>(f->address, *f, a);
        return;
    }
    for (int i = 0; i < argc; ++i)
        if (f->stringFlags[i]) return; // refused when binding; never called with a text here
    if (f->returnsString) {
        const char* text = nullptr;
        if (Extension_CallNumberCount(f->address, argc, a, &text)) Extension_StoreText(result, text);
    } else {
        double number = 0;
        if (Extension_CallNumberCount(f->address, argc, a, &number)) result->val = number;
    }
}

bool Extension_CallFunction(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result) {
    if (id < 0 || id > g_ExtensionLargestId || id >= static_cast<int>(g_ExtensionCallKind.size())) return false;
    if (g_ExtensionCallKind[id] != 0) return false;
    Extension_CallDll(self, other, g_ExtensionBoundIndex[id], argc, args, result);
    // True means the id was handled here, not that the native function ran: Extension_CallDll may
    // have refused and left its default result.
    return true;
}

bool Extension_FunctionExists(int id) {
    return id >= 0 && id < static_cast<int>(g_ExtensionCallKind.size()) && g_ExtensionCallKind[id] != -1;
}
