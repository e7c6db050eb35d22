// Least form of the assignment generator's filter (until the generator is built): every numbering
// code, from "<" to the next ">", becomes the item's number n; with `first` only the first does.
#include "app/Planner.h"

#include <string>

using namespace app;

QF_SCRIPT(sc_assignment_generator_filter_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (s.arg(0).kind() != VALUE_STRING) return s.ret(V(""));
    std::string text = Text(s.arg(0));
    const std::string n = Text(bi::string(s, s.arg(1)));
    const bool first = Is(s.arg(2));
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        text.replace(at, end - at + 1, n);
        at += n.size();
        if (first) break;
    }
    return s.ret(V(text.c_str()));
}
