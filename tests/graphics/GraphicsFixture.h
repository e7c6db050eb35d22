// The graphics fixture is shared with the drawing tests through tests/support.
#pragma once

#include "support/GraphicsFixture.h"
