// The records of the built-ins and fields the onboarding objects name, and the steps the two
// toolbars share.
#include "app/onboarding/Onboarding.h"

namespace app::onboarding {
namespace bi {
#define ONBOARDING_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
ONBOARDING_BUILTINS(ONBOARDING_DEFINE_BUILTIN)
#undef ONBOARDING_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define ONBOARDING_DEFINE_VAR(n) qf::Var n{#n};
ONBOARDING_VARS(ONBOARDING_DEFINE_VAR)
#undef ONBOARDING_DEFINE_VAR
} // namespace v

bool DialogOpen(const qf::Ctx& c) {
    return Exists(c, ob_window_question) || Exists(c, ob_window_statement);
}
} // namespace app::onboarding
