// The byte-code assembler of the builder: one instruction per line of text, in a form of our own.
//
//   label:                      a branch target
//   push.d 1.5                  push a constant: d double, f float, i int32, l int64, b bool,
//   push.s 3  push.s "text"     s string (index into the data file's strings, or a quoted text),
//                               e int16 (immediate)
//   push.v self 7               push variable slot 7 of a scope: self other all noone global
//   push.v local 2[]            builtin local localself stacktop keyed arg static, or a number;
//                               "[]" pops an index; keyed pops a key, then its container
//   push.v ? 7                  the scope itself is popped (after the index)
//   pushl 2  pushg 5  pushb 1   the short reads of a local, a global, a built-in variable
//   pushi -3                    the immediate as an int32
//   pop.v.<t> local 2           store the top item (pushed as type t) into a variable
//   pop.x local 2               delete; popswap 2: move the top item below the next 2
//   dup.<t> n  dupswap.<t> n d  copy the top n + 1 items; swap the top n with the d beneath
//   conv.<from>.<to>            convert the top item
//   add.<first>.<second> ...    mul div rem mod add sub and or xor shl shr (first type: the top,
//                               the right operand); shr.u.<first>.<second> clears the sign bit
//   neg.<t>  not.<t>            in place
//   set.<first>.<second> lt     le eq ne ge gt
//   b L  bt L  bf L             branches
//   call 17 2                   call function id 17 with 2 arguments; callv 2: through a value
//   pushenv L  popenv L         a `with` body (L: past the end, and the body's start);
//   popenv.drop                 leave the body early
//   ret.<t>  exit  popz.<t>     return, leave, drop the top item
//   chkindex pushaf setowner isstaticok setstatic isnullish; pushref 14 7; break -12
//   word 0xFF000000             a raw instruction word (for damaged code in tests)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qfbuild {

// Assembles the lines into code words; false, with the line number and reason in error, when a
// line does not read.
// A quoted string operand ("push.s \"text\"") takes its index from strings; without it only
// numbered strings read.
bool AssembleByteCode(const std::vector<std::string>& lines, std::vector<std::uint8_t>& code, std::string& error,
                      const std::function<int(const std::string&)>& strings = nullptr);

} // namespace qfbuild
