// The saved formats write and read their values through the runner's buffers.
#pragma once

#include "Files/Buffer/IBuffer.h"
