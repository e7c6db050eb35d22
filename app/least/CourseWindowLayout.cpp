// Least form of the course window's layout (until the course window's pages are built): its tab
// strip places the course's own widgets, so the window places nothing.
#include "app/windows/Windows.h"

void app::win::LayOutCourseWindow(const qf::Ctx&) {}
