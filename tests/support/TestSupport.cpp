// Shared helpers for the test programs.
#include "support/TestSupport.h"
