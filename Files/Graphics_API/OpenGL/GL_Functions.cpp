#include "Files/Graphics_API/OpenGL/GL_Functions.h"

#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"

#include <SDL2/SDL.h>

GLFunctions g_GL;
GLSyncFunctions g_GLSync;

namespace {
void LoadSyncFunctions() {
    bool ok = true;
#define QF_GL_LOAD(name, ret, args)                                                                                    \
    g_GLSync.name = reinterpret_cast<ret(*) args>(SDL_GL_GetProcAddress("gl" #name));                                  \
    if (!g_GLSync.name) ok = false;
    QF_GL_SYNC_FUNCTIONS(QF_GL_LOAD)
#undef QF_GL_LOAD
    if (!ok) g_GLSync = GLSyncFunctions{};
}
} // namespace

bool GL_LoadFunctions() {
    bool ok = true;
#define QF_GL_LOAD(name, ret, args)                                                                                    \
    g_GL.name = reinterpret_cast<ret(*) args>(SDL_GL_GetProcAddress("gl" #name));                                      \
    if (!g_GL.name) ok = false;
    QF_GL_FUNCTIONS(QF_GL_LOAD)
#undef QF_GL_LOAD
    if (!ok) {
        GL_ClearFunctions();
        return false;
    }
    LoadSyncFunctions();
    // Between frames and presentation the calls go through the frame recorder.
    GLRecorder_Install();
    // What the device last set on the GL is asked of it anew: the entry points may be a new
    // context's, whose state starts at the GL's defaults.
    GLTexture_ForgetStageBindings();
    g_DeviceStateBlock.Forget(kDsAllStates);
    return true;
}

void GL_ClearFunctions() {
    GLRecorder_Uninstall();
    g_GL = GLFunctions{};
    g_GLSync = GLSyncFunctions{};
}
