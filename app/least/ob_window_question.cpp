// Least form of the question's answer (until the questions' actions are built): whichever way the
// dialog is closed, it goes, and nothing is carried out.
#include "app/windows/Windows.h"

using namespace app;
using namespace app::win;

QF_EVENT(ob_window_question, Other, 10) {
    qf::Event s(__func__, self, other);
    wb::instance_destroy(s);
}
