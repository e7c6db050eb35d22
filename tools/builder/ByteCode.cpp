// The byte-code assembler: text lines to instruction words (the form is described in ByteCode.h).
#include "builder/ByteCode.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace qfbuild {
namespace {

// Turns assembler text into 32-bit words in two steps. Line handles one text line at a time,
// appends its words to the output and notes each label's byte offset. A branch may name a label
// further down, so its word goes out without a distance and is remembered in a list of Pending
// entries. Once the lines are through, Resolve fills in these distances. The first error stops the
// work, and its message carries the line number.
struct Pending {
    std::size_t at;
    std::string label;
    int line;
};

// Gives the 4-bit code an instruction word stores for a type letter. Types relies on -1 to reject
// unknown letters.
int TypeCode(char letter) {
    switch (letter) {
        case 'd':
            return 0;
        case 'f':
            return 1;
        case 'i':
            return 2;
        case 'l':
            return 3;
        case 'b':
            return 4;
        case 'v':
            return 5;
        case 's':
            return 6;
        case 'w':
            return 7;
        case 'x':
            return 8;
        case 'e':
            return 15;
        default:
            return -1;
    }
}

// Operand sizes of the types, as the runner reads them.
int OperandBytes(int type) {
    // Doubles and type 3 take two words, the other types up to 7 take one, and the rest none.
    // push.l 5 is therefore three words long: the instruction and two for the value.
    return type == 0 || type == 3 ? 8 : (type <= 7 ? 4 : 0);
}

// Operation names and their opcode bytes. With its types, add.i.i becomes 0x0C220000: opcode 12,
// then type 2 twice.
const std::map<std::string, int> kSlots = {
    {"mul", 8}, {"div", 9},  {"rem", 10}, {"mod", 11}, {"add", 12}, {"sub", 13}, {"and", 14},
    {"or", 15}, {"xor", 16}, {"neg", 17}, {"not", 18}, {"shl", 19}, {"shr", 20},
};
// Named scopes are negative so they cannot collide with numbers written out in the text. They end
// up as 16 bits: global, -5, is stored as 0xFFFB.
const std::map<std::string, int> kScopes = {
    {"self", -1},  {"other", -2},     {"all", -3},      {"noone", -4},  {"global", -5}, {"builtin", -6},
    {"local", -7}, {"localself", -8}, {"stacktop", -9}, {"keyed", -10}, {"arg", -15},   {"static", -16},
};
const std::map<std::string, int> kRelations = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};
// Names for words with opcode 0xFF, told apart by their low 16 bits. The code -11 is absent
// because pushref uses it and needs an operand word as well.
const std::map<std::string, int> kBreaks = {
    {"chkindex", -1},   {"pushaf", -2},    {"popaf", -3},    {"pushac", -4},      {"setowner", -5},
    {"isstaticok", -6}, {"setstatic", -7}, {"savearef", -8}, {"restorearef", -9}, {"isnullish", -10},
};

// Holds the state of one assembly. It writes straight into the caller's code and error through
// references, so both must outlive it.
class Assembler {
public:
    std::vector<std::uint8_t>& out;
    std::string& error;
    int line = 0;
    // Byte offsets into out, not word counts; Resolve divides by 4.
    std::map<std::string, std::size_t> labels;
    std::vector<Pending> pending;
    // Maps a quoted text to its table index. It may be empty, and then quoted strings are refused.
    std::function<int(const std::string&)> strings;

    Assembler(std::vector<std::uint8_t>& o, std::string& e) : out(o), error(e) {}

    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    // Lowest byte first. The other emitting methods go through here, so the output length stays a
    // multiple of 4, which the branch distances depend on.
    void Word(std::uint32_t w) {
        for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(w >> (8 * k)));
    }
    void Word64(std::uint64_t w) {
        Word(std::uint32_t(w));
        Word(std::uint32_t(w >> 32));
    }
    // The instruction word: opcode byte, the two types and the low 16 bits.
    void Instruction(std::uint32_t top, int first, int second, std::uint32_t low) {
        // The first type sits below the second. The masks also cut negative values to their field:
        // type 5 with scope -7 under 0xC0 gives 0xC005FFF9.
        Word(top << 24 | std::uint32_t(second & 0xF) << 20 | std::uint32_t(first & 0xF) << 16 | (low & 0xFFFF));
    }
    bool Number(const std::string& text, long long& value) {
        // Needed because strtoll on an empty text leaves end at the terminator, which would pass
        // for a valid 0. Base 0 accepts 0x1F as hex and reads a leading 0 as octal, so 010 is 8.
        if (text.empty()) return Fail("a number is missing");
        char* end = nullptr;
        value = std::strtoll(text.c_str(), &end, 0);
        if (*end) return Fail("\"" + text + "\" is not a number");
        return true;
    }
    bool Types(const std::string& suffix, std::vector<int>& types) {
        std::stringstream parts(suffix);
        std::string part;
        while (std::getline(parts, part, '.')) {
            if (part.size() != 1 || TypeCode(part[0]) < 0) return Fail("unknown type \"" + part + "\"");
            types.push_back(TypeCode(part[0]));
        }
        return true;
    }
    // A variable reference: "<scope> <slot>[[]]".
    bool Reference(std::istream& in, std::uint32_t& reference, std::int32_t& scope) {
        std::string scopeText, slotText;
        in >> scopeText >> slotText;
        // The length test leaves a bare "[]" whole, and Number then rejects it because it has no
        // slot.
        bool indexed = slotText.size() > 2 && slotText.compare(slotText.size() - 2, 2, "[]") == 0;
        if (indexed) slotText.resize(slotText.size() - 2);
        long long slot = 0;
        if (!Number(slotText, slot)) return false;
        reference = std::uint32_t(slot) & 0x07FFFFFF;
        // The top bit marks a plain variable and is left clear for an array element. "self 5"
        // gives 0xA0000005, "self 5[]" gives 0x20000005.
        if (!indexed) reference |= 0x80000000u;
        scope = 0;
        // A "?" leaves the scope at 0 and the scope bit clear; a name or number sets that bit.
        if (scopeText != "?") {
            reference |= 0x20000000u;
            auto named = kScopes.find(scopeText);
            long long n = 0;
            if (named != kScopes.end())
                n = named->second;
            else if (!Number(scopeText, n))
                return false;
            // Scopes from 100000 on get a flag of their own and are stored without the offset:
            // 100003 becomes 3.
            if (n >= 100000) reference |= 0x40000000u, n -= 100000;
            scope = std::int32_t(n);
        }
        return true;
    }
    void Branch(std::uint32_t top, const std::string& label, std::uint32_t low) {
        // The offset must be taken before Word grows the output, so that it points at the branch
        // word itself.
        pending.push_back({out.size(), label, line});
        Word(top << 24 | (low & 0xFF));
    }

    bool Line(const std::string& raw) {
        // A comment starts at a ';' outside a quoted text.
        std::size_t cut = std::string::npos;
        bool quoted = false;
        for (std::size_t k = 0; k < raw.size() && cut == std::string::npos; ++k) {
            if (raw[k] == '"')
                quoted = !quoted;
            else if (raw[k] == ';' && !quoted)
                cut = k;
        }
        std::string text = raw.substr(0, cut);
        std::istringstream in(text);
        std::string op;
        if (!(in >> op)) return true;
        if (op.back() == ':') {
            op.pop_back();
            // emplace keeps the first entry and reports the clash. The stored offset is where the
            // next instruction will begin.
            if (!labels.emplace(op, out.size()).second) return Fail("label \"" + op + "\" given twice");
            return true;
        }
        const std::size_t dot = op.find('.');
        const std::string name = op.substr(0, dot);
        std::vector<int> types;
        if (dot != std::string::npos) {
            std::string suffix = op.substr(dot + 1);
            // The u is not a type letter, so it is taken off before the types are read. The full
            // text in op still has it for the shift's flag further down.
            if (name == "shr" && suffix.compare(0, 2, "u.") == 0) suffix = suffix.substr(2);
            if (suffix != "drop" && !Types(suffix, types)) return false;
        }
        // Without a suffix the first type is 15, which makes a bare push the short 16-bit form.
        const int t1 = types.empty() ? 15 : types[0];
        const int t2 = types.size() > 1 ? types[1] : 0;
        std::string a, b;
        long long n = 0, m = 0;
        if (name == "push" && t1 == 5) {
            std::uint32_t reference;
            std::int32_t scope;
            if (!Reference(in, reference, scope)) return false;
            Instruction(0xC0, 5, 0, std::uint32_t(scope));
            Word(reference);
        } else if (name == "push" && t1 == 6 && text.find('"') != std::string::npos) {
            // The text runs from the first quote to the last, so quotes in between stay part of
            // it. push.s with a plain number skips this branch and stores that number as the
            // index.
            const std::size_t open = text.find('"'), close = text.rfind('"');
            if (close == open) return Fail("the string has no closing quote");
            if (!strings) return Fail("quoted strings need a string table");
            Instruction(0xC0, 6, 0, 0);
            Word(std::uint32_t(strings(text.substr(open + 1, close - open - 1))));
        } else if (name == "push") {
            in >> a;
            if (t1 == 15) {
                if (!Number(a, n)) return false;
                // The value travels in the instruction itself, with no operand word: push.e -1 is
                // 0x800FFFFF.
                Instruction(0x80, 15, 0, std::uint32_t(n));
            } else if (t1 == 0 || t1 == 1) {
                char* end = nullptr;
                const double d = std::strtod(a.c_str(), &end);
                if (a.empty() || *end) return Fail("\"" + a + "\" is not a number");
                Instruction(0xC0, t1, 0, 0);
                if (t1 == 0) {
                    std::uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    Word64(bits);
                } else {
                    // Narrowed first, then copied bit for bit: push.f 1 is followed by 0x3F800000.
                    const float f = float(d);
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    Word(bits);
                }
            } else {
                if (!Number(a, n)) return false;
                Instruction(0xC0, t1, 0, 0);
                if (OperandBytes(t1) == 8)
                    Word64(std::uint64_t(n));
                else
                    Word(std::uint32_t(n));
            }
        } else if (name == "pushl" || name == "pushg" || name == "pushb") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(name == "pushl" ? 0xC1 : name == "pushg" ? 0xC2 : 0xC3, 5, 0, 0);
            // These short forms have their scope in the opcode, so the two flag bits Reference
            // would set are added here: pushl 3 gives 0xC1050000, 0xA0000003.
            Word(std::uint32_t(n) | 0xA0000000u);
        } else if (name == "pushi") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(0x84, 15, 0, std::uint32_t(n));
        } else if (name == "pop") {
            std::uint32_t reference;
            std::int32_t scope;
            if (!Reference(in, reference, scope)) return false;
            // The first type in the word is 5 either way; what varies is the second. pop.v.i self
            // 5 becomes 0x4525FFFF, 0xA0000005.
            if (t1 == 8)
                Instruction(0x45, 5, 8, std::uint32_t(scope));
            else
                Instruction(0x45, 5, t2, std::uint32_t(scope));
            Word(reference);
        } else if (name == "popswap") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(0x05, 15, 0, std::uint32_t(n) & 0xFF);
        } else if (name == "dup") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(0x86, t1, 0, std::uint32_t(n));
        } else if (name == "dupswap") {
            in >> a >> b;
            if (!Number(a, n) || !Number(b, m)) return false;
            // Bit 15 sets this apart from a plain dup; the second number takes bits 11 to 14 and
            // the first the low 11. dupswap.i 4 5 gives 0x8602A804.
            Instruction(0x86, t1, 0, 0x8000u | (std::uint32_t(m) & 0xF) << 11 | (std::uint32_t(n) & 0x7FF));
        } else if (name == "conv") {
            Instruction(0x07, t1, t2, 0);
        } else if (kSlots.count(name)) {
            const bool clear = op.compare(0, 6, "shr.u.") == 0;
            Instruction(std::uint32_t(kSlots.at(name)), t1, t2, clear ? 0x8000u : 0u);
        } else if (name == "set") {
            in >> a;
            if (!kRelations.count(a)) return Fail("unknown relation \"" + a + "\"");
            Instruction(0x15, t1, t2, std::uint32_t(kRelations.at(a)) << 8);
        } else if (name == "b" || name == "bt" || name == "bf" || name == "pushenv" || name == "popenv") {
            const std::uint32_t top = name == "b"         ? 0xB6
                                      : name == "bt"      ? 0xB7
                                      : name == "bf"      ? 0xB8
                                      : name == "pushenv" ? 0xBA
                                                          : 0xBB;
            if (op == "popenv.drop") {
                // Takes no label and is not added to pending, so Resolve leaves its low bits
                // alone.
                Word(0xBBu << 24 | 0xF0);
                return true;
            }
            in >> a;
            if (a.empty()) return Fail("a label is missing");
            Branch(top, a, 0);
        } else if (name == "call") {
            in >> a >> b;
            if (!Number(a, n) || !Number(b, m)) return false;
            // The argument count goes into the instruction and the function number into the next
            // word: call.i 12 2 is 0xD9020002, 0x0000000C.
            Instruction(0xD9, 2, 0, std::uint32_t(m));
            Word(std::uint32_t(n));
        } else if (name == "callv") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(0x99, 5, 0, std::uint32_t(n));
        } else if (name == "ret") {
            Instruction(0x9C, t1, 0, 0);
        } else if (name == "exit") {
            Instruction(0x9D, 15, 0, 0);
        } else if (name == "popz") {
            Instruction(0x9E, t1, 0, 0);
        } else if (kBreaks.count(name)) {
            Instruction(0xFF, 15, 0, std::uint32_t(kBreaks.at(name)));
        } else if (name == "pushref") {
            in >> a >> b;
            if (!Number(a, n) || !Number(b, m)) return false;
            Word(0xFFu << 24 | 2u << 16 | 0xFFF5u);
            // The first number fills the top byte and the second the lower 24 bits: pushref 1 300
            // gives 0x0100012C.
            Word(std::uint32_t(n) << 24 | (std::uint32_t(m) & 0xFFFFFF));
        } else if (name == "break") {
            in >> a;
            if (!Number(a, n)) return false;
            Instruction(0xFF, 15, 0, std::uint32_t(n));
        } else if (name == "word") {
            in >> a;
            if (!Number(a, n)) return false;
            Word(std::uint32_t(n));
        } else {
            return Fail("unknown instruction \"" + op + "\"");
        }
        return true;
    }

    bool Resolve() {
        for (const Pending& p : pending) {
            auto found = labels.find(p.label);
            // Set back to the branch's own line before any error, since the counter stands at the
            // last line by now.
            line = p.line;
            if (found == labels.end()) return Fail("no label \"" + p.label + "\"");
            // Counted in words from the branch itself and signed: from offset 8 to a label at 20
            // it is 3, back to a label at 0 it is -2.
            const std::int64_t words = (std::int64_t(found->second) - std::int64_t(p.at)) / 4;
            std::uint32_t w;
            std::memcpy(&w, out.data() + p.at, 4);
            // Keeps the opcode in the upper 9 bits and puts the distance in the lower 23; -2 is
            // stored as 0x7FFFFE.
            w = (w & 0xFF800000u) | (std::uint32_t(words) & 0x7FFFFF);
            std::memcpy(out.data() + p.at, &w, 4);
        }
        return true;
    }
};

} // namespace

// On failure code holds whatever was written up to then, with branches possibly unfilled. error is
// written on failure and otherwise left as it was, so the return value is what decides.
bool AssembleByteCode(const std::vector<std::string>& lines, std::vector<std::uint8_t>& code, std::string& error,
                      const std::function<int(const std::string&)>& strings) {
    code.clear();
    Assembler assembler(code, error);
    assembler.strings = strings;
    for (const std::string& l : lines) {
        // Counted before the line is read, so messages number lines from 1, blank ones included.
        ++assembler.line;
        if (!assembler.Line(l)) return false;
    }
    return assembler.Resolve();
}

} // namespace qfbuild
