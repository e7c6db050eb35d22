// What the two kinds of course work block share: the panel they draw into, the pointer tests, the
// progress of a serialised list of flags, and the start and end of their Draw Begin.
#pragma once

#include "app/Planner.h"

namespace app::blocks {
V Panel();
// The height of a header band.
V Hm();
int ViewDays();
double Progress(const qf::Ctx& c, const V& text);
// Whether the pointer came onto the block, left it or moved over it since the block last asked
// (`over`: it is over the block now).
bool HoverMoved(const qf::Ctx& c, bool over);
// Surface upkeep (a partial block's surface is at least one pixel high), the hover flag and the
// render test; when it answers true the block's surface is the target and the base colour set.
bool BeginRender(const qf::Ctx& c, bool partial);
// The surface made or resized to the block's size (which asks for a render).
void KeepSurface(const qf::Ctx& c, bool partial);
V Name(const qf::Ctx& c);
void EndRender(const qf::Ctx& c);
// The block's picture drawn into the panel's surface at the block's place; the hover flag
// cleared once the pointer left.
void CopyToPanel(const qf::Ctx& c);
} // namespace app::blocks
