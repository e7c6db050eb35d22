// Least bodies of the runner shell's parts that are not built yet (see Platform/Least.h):
// wallpaper mode. Nothing is created, and wallpaper mode is never on.
#include "Files/Runner/ShellServices.h"

#include "Platform/Least.h"

QF_LEAST bool Wallpaper_TimerMode() {
    return false;
}
QF_LEAST void Wallpaper_WaitForFrame() {}
QF_LEAST void Wallpaper_ArmFrameTimer() {}
QF_LEAST void Wallpaper_StartNetwork() {}
QF_LEAST void Function_Wallpaper_Register() {}
QF_LEAST void Wallpaper_NetworkStep() {}
