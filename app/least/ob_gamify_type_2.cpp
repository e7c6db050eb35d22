// Least form of celebration effect 2 (until the celebrations are built): it ends at once.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_gamify_type_2, Create, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}
