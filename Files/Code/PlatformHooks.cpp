// The platform layer's reports, delivered to the consoles and the error report of this layer.
#include "Platform/Report.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"

int PlatformHook_Report(PlatformReport where, const char* text) {
    switch (where) {
        case PlatformReport::Output:
            return g_OutputConsole->Output("%s", text);
        case PlatformReport::Debug:
            return g_DebugConsole->Output("%s", text);
        case PlatformReport::Error:
            Error_Report("%s", text);
            return 0;
    }
    return 0;
}
