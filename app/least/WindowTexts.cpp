// Least form of the texts of the course, about, add-calendar, add-student and catch-up windows
// (until those texts are built): the frame alone is drawn.
#include "app/windows/Windows.h"

void app::win::DrawKindTexts(const qf::Ctx&, Kind) {}
