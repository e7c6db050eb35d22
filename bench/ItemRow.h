// A course item as the course files hold it (its 14 slots: name, description, estimate, due day,
// grade weight, the tasks' completion list, completion day, ...), for the benchmarks that build
// a term of work.
#pragma once

#include "app/Planner.h"

#include <string>

namespace planner_bench {
// `planned` is slot 11, the day the item was planned for (-1: none yet).
inline qf::V ItemRow(const std::string& name, const char* description, double estimate, double due,
                     double planned = -1) {
    using qf::V;
    const V slots[] = {V(name.c_str()),
                       V(description),
                       V(estimate),
                       V(due),
                       V(10),
                       app::G(app::v::one_false_entry_ds_list_string),
                       V(-1),
                       V(0),
                       V(""),
                       V(-1),
                       app::G(app::v::one_blank_entry_ds_list_string),
                       V(planned),
                       V(0),
                       V(0)};
    V item = qf::NewArray();
    for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, slots[k]);
    return item;
}
} // namespace planner_bench
