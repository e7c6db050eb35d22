// The records of the input controls' lists.
#include "app/ui/Controls.h"

namespace app::co {
namespace bi {
#define CO_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
CO_BUILTINS(CO_DEFINE_BUILTIN)
#undef CO_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define CO_DEFINE_VAR(n) qf::Var n{#n};
CO_VARS(CO_DEFINE_VAR)
#undef CO_DEFINE_VAR
} // namespace v
} // namespace app::co
