// Least forms of the assignment generator and its preview (until they are built): the fields the
// Generate page sets and reads, and the generator's surface, which the type information icon
// draws into; the preview's user event 0 rebuilds nothing.
#include "app/courses/Pages.h"

using namespace app;
namespace pv = app::cp::v;

QF_EVENT(ob_assignment_generator, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, pv::tiers) = G(pv::default_tiers);
    M(s, pv::w) = 300;
    M(s, pv::h) = 300;
    M(s, pv::item_width) = 300;
    M(s, pv::scrollbar_id) = -4;
    M(s, pv::surface) = bi::surface_create(s, 300, 300);
}

QF_EVENT(ob_assignment_generator, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, pv::surface)))) bi::surface_free(s, M(s, pv::surface));
}

QF_EVENT(ob_assignment_generator_preview, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, pv::item_count) = 20;
    M(s, pv::w) = 300;
    M(s, pv::h) = 300;
    M(s, pv::scrollbar_id) = -4;
    M(s, pv::list) = qf::NewArray();
    M(s, pv::list_tasks_no_wrap) = qf::NewArray();
}

QF_EVENT(ob_assignment_generator_preview, Other, 10) {
    qf::Event s(__func__, self, other);
}
