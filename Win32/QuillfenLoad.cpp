// Start-up before and after the data file: early platform start-up, the load-and-start sequence
// with its fixed log lines, the registrar order and the splash screen.
#include "Win32/QuillfenM.h"
#include "Files/Runner/StartupTrace.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/Exception.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable.h"
#include "Files/Support/DS_Services.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/File_Functions.h"
#include "Host/Net/HttpClient.h"
#include "Host/Video/GLAhead.h"
#include "Host/Process/Signals.h"
#include "Host/Sys/Locale.h"
#include "Host/Time/Clock.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/Rollback_Services.h"
#include "Files/Run/Run_Command.h"
#include "Files/Background/Background_Chunk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
void* s_splashBytes = nullptr;
std::size_t s_splashSize = 0;
int s_splashTexture = -1;
bool s_splashRead = false; // read once: an unreadable image is not tried again every frame
int s_splashFrames = 0;
} // namespace

void Runner_InitPlatform() {
    // Common controls and GDI+ have no counterpart here.
    IO_ResetState();
    MemoryManager_Init();
    Runner_OpenSharedBlock();
}

bool Runner_EarlyInit() {
    EmbeddedImage_UseBuiltInTable();
    Platform_InitTimer();
    Array_SeedRefToken(static_cast<std::uint32_t>(Host::NowMicros()));
    CRC32_InitTable();
    Runner_InitPlatform();
    Runner_CreateTempDirectory();
    Draw_InitCircleTable();
    Runner_InitOsInfo();
    Host::SetRunnerLocale();
    WindowViews_Reset();
    Particles_ResetTables();
    Game_InitState();
    TimeSource_Init();
    Variable_BuiltIn_Init();
    Path_ForgetTable();
    HighScore_ClearNames();
    Run_ClearInstanceLists();
    Camera_Register(nullptr); // the camera manager is process-wide
    Runner_ProcessMessages();
    return true;
}

bool Runner_InitGraphics() {
    g_StartupLogConsole->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(Window_GetHandle(), g_GameHeader.width, g_GameHeader.height, g_GameHeader.optionFlags))
        return false;
    g_StartupLogConsole->Output("Tileset_InitTextures()\n");
    Tileset_InitTextures();
    g_StartupLogConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

void Runner_LoadAndStart() {
    tagIConsole* log = g_StartupLogConsole;
    // 1. This thread is the main thread
    Runner_MarkMainThread();
    // 2. Error form, job manager, texture loader, memory lock
    log->Output("Create Error Form\n");
    ErrorForm_CreateData();
    JobManager_CreateAndInit();
    TextureLoadManager_Create();
    MemoryManagerMutex_Create(); // kept when it exists already
    // 3. The game file. Without one there is nothing to run: a fatal load error (exit code 1).
    if (!RunnerLoadGame()) {
        g_ExitCode = 1;
        return;
    }
    Runner_StartupMark("data file");
    // 4. The header pass: resolution and options
    log->Output("Get Resolution\n");
    if (!Runner_HeaderPass()) {
        g_ExitCode = 1;
        return;
    }
    Runner_StartupMark("data file");
    // 5. The window. Its GL context starts the software driver, which then clears the window-sized
    // frame texture it makes: about two window-sized targets of new heap (8 MB at 1280 x 720) that
    // a thread of the memory manager backs meanwhile, instead of the main thread page by page.
    log->Output("Create Window\n");
    MemoryManager_BackHeapTop(std::size_t(std::max(g_GameHeader.width, 0)) *
                              std::size_t(std::max(g_GameHeader.height, 0)) * 8);
    // The HTTP library too (libcurl and the two dozen libraries under it, 7-14 ms), beside the
    // window system's start, which loads no library until the GL driver: loaded by the first
    // request instead, as the first room is made, it shared the first frame's drawing and slowed it
    // by 10 ms, and its reply came later than with the library linked. On X11 the GL libraries'
    // thread has begun it already, at the start (the GL driver's load takes the loader here now),
    // and joins it when it ends, which the main thread's end joins in turn.
    if (!Host::GL_LoadAheadMade()) Host::HttpLoadLibraryAhead();
    Window_Create(g_GameHeader.width, g_GameHeader.height);
    Runner_StartupMark("window and GL context");
    // From here to the end of start-up a termination signal ends the load at once (the window
    // system's handlers, which only queue a quit, come back when start-up is done).
    Host::StartupSignals_Begin();
    // 6. Graphics. Failing graphics end start-up; that is a fatal load error, so the exit code is 1.
    log->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) {
        g_ExitCode = 1;
        return;
    }
    Runner_StartupMark("other");
    // 7. Input
    log->Output("IO Init\n");
    IO_Init();
    // 8. One message pump
    log->Output("Process Messages\n");
    Runner_ProcessMessages();
    // 9. The splash screen
    log->Output("Splash!\n");
    if (!g_CommandLine.headless && Splash_Exists()) {
        GR_SetPresentInterval(GR_VSyncEnabled() ? 1 : 0);
        const bool linear = GR_GetTextureInterpolation();
        GR_SetTextureInterpolation(true);
        for (int i = 0; i < 5; ++i) {
            GR_BeginFrameProfiled();
            Draw_Clear(0xFF000000u);
            Splash_DrawFrame(i);
            GR_EndFrame(true);
            Runner_ProcessMessages();
            VertexBuilder_Flush();
        }
        GR_SetTextureInterpolation(linear);
        Splash_DrawFrame(-1);
    }
    // 10. The first frame begun
    log->Output("Start Frame\n");
    GR_BeginFrameProfiled();
    // 11. Particle shape textures
    log->Output("Part Create Textures\n");
    ParticleShapes_CreateTexturesWhenDrawn();
    // 12. The debugger's remote interface: a debug server only when -debugport asks for one.
    log->Output("Debug Init Remote Interface\n");
    Debug_Noop();
    if (g_CommandLine.debugPort >= 0) Debug_StartServer(g_CommandLine.debugPort);
    // 13. The interpreter's watch table and the breakpoint table
    log->Output("VM Init\n");
    Debug_ResetWatchTable();
    Debug_InitBreakpoints();
    // 14. The live wallpaper's network
    if (g_CoreSettings.wallpaper) {
        log->Output("Wallpaper Network\n");
        Wallpaper_StartNetwork();
    }
    // 15. Random seed and CRC table
    log->Output("Create Load Form\n");
    log->Output("Do The Work\n");
    std::srand(static_cast<unsigned>(Host::WallSeconds()));
    CRC32_InitTable();
    // 16. The game data loaded
    Runner_StartupMark("other");
    if (!LoadGameData()) {
        g_DebugConsole->Output("Failed to load the game\n");
        g_ExitCode = 1; // a failed load is not a success
    } else {
        // 17. Global variables
        g_OutputConsole->Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        // 18. PrepareGame, then the first room
        g_OutputConsole->Output("PrepareGame()\n");
        if (PrepareGame()) {
            g_OutputConsole->Output("Run_Start\n");
            Run_Start();
            Audio_PostAvailabilityEvent();
            Runner_StartupMark("first room");
        } else {
            g_ExitCode = 1;
        }
    }
    // 19. Also after a failed chunk pass.
    if (const int errors = Skeleton_ErrorCount(); errors > 0) {
        char text[1536];
        std::snprintf(
            text, sizeof text,
            "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors", errors,
            Skeleton_LastError());
        Error_ReportText(text);
    }
}

void InitQFLFunctions() {
    tagIConsole* log = g_StartupLogConsole;
    log->Output("Game..");
    Function_Game_Register();
    log->Output("Math..");
    Function_Math_Register();
    log->Output("Graphic..");
    Function_Graphics_Register();
    log->Output("File..");
    Files_RegisterFunctions();
    log->Output("Resource..");
    Resource_Register();
    log->Output("Interaction..");
    Function_Interaction_Register();
    log->Output("3D..");
    Function_3D_Register();
    log->Output("Particle..");
    Function_Particle_Register();
    log->Output("Misc..");
    Function_Misc_Register();
    log->Output("Time..");
    TimeSource_Register();
    log->Output("DS..");
    Function_DS_Register();
    log->Output("Sound..");
    Function_Sound_Register();
    log->Output("Physics..");
    Function_Physics_Register();
    log->Output("Gamepad..");
    Function_Gamepad_Register();
    log->Output("Buffers..");
    // The frame lock is made with the buffer built-ins, whose runner-interface entries take it.
    if (!Run_FrameLock.section) Mutex_Create(&Run_FrameLock, "g_pBufferMutex");
    Function_Buffer_Register();
    Function_VertexBuffer_Register();
    log->Output("Networking..");
    Function_Network_Register();
    log->Output("Shaders..");
    Function_Shader_Register();
    Function_VertexFormat_Register();
    log->Output("Zandor..");
    Function_Zandor_Register();
    // Long byte-code loops keep the window answering.
    VM_SetMessagePump(Runner_ProcessMessages);
    Function_Uwp_Register();
    Function_Layer_Register();
    log->Output("Multiplayer..");
    Function_Rollback_Register();
    Function_Wallpaper_Register();
    log->Output("Fini\n");
}

bool Splash_Exists() {
    return LoadSave_BundleFileExists("splash.png");
}

void Splash_FitRect(float windowAspect, float imageAspect, float out[4]) {
    out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f, out[3] = 1.0f;
    if (windowAspect > imageAspect) {
        const float margin = (1.0f - imageAspect / windowAspect) / 2.0f;
        out[0] = margin, out[2] = 1.0f - margin;
    } else if (windowAspect < imageAspect) {
        const float margin = (1.0f - windowAspect / imageAspect) / 2.0f;
        out[1] = margin, out[3] = 1.0f - margin;
    }
}

void Splash_DrawFrame(int index) {
    if (index == -1) {
        if (s_splashTexture >= 0) GR_Texture_Free(s_splashTexture);
        s_splashTexture = -1;
        QF_FREE(s_splashBytes);
        s_splashBytes = nullptr;
        s_splashSize = 0;
        s_splashRead = false;
        return;
    }
    // The file is read and made a texture once; the texture takes the bytes over.
    if (!s_splashRead) {
        s_splashRead = true;
        s_splashBytes = LoadSave_ReadBundleFile("splash.png", &s_splashSize);
        if (s_splashBytes && s_splashSize <= 0xFFFFFFFFu)
            s_splashTexture = GR_Texture_CreateFromImage(static_cast<const std::uint8_t*>(s_splashBytes),
                                                         std::uint32_t(s_splashSize));
        if (s_splashTexture >= 0)
            s_splashBytes = nullptr;
        else
            g_DebugConsole->Output("The splash image splash.png could not be read\n");
    }
    const TextureRecord* image = s_splashTexture >= 0 ? GR_Texture_GetRecord(s_splashTexture) : nullptr;
    const int w = GR_GetWindowWidth(), h = GR_GetWindowHeight();
    if (image && image->native && image->width > 0 && image->height > 0 && w > 0 && h > 0) {
        // The window's pixels, top-left at (0, 0), in front of the camera's depth range.
        float world[16], view[16], projection[16];
        Matrix_Identity(world);
        Matrix_Identity(view);
        view[12] = -float(w) / 2.0f;
        view[13] = -float(h) / 2.0f;
        view[14] = 16000.0f;
        Matrix_BuildOrtho(projection, float(w), -float(h), 1.0f, 32000.0f);
        Matrix_SetAll(world, view, projection);
        float fit[4];
        Splash_FitRect(float(w) / float(h), float(image->width) / float(image->height), fit);
        const float x1 = fit[0] * float(w), y1 = fit[1] * float(h), x2 = fit[2] * float(w), y2 = fit[3] * float(h);
        const float u = float(image->width) * image->texelWidth, v = float(image->height) * image->texelHeight;
        GR_Texture_DrawQuadUV(image->native, x1, y1, x2, y1, x2, y2, x1, y2, 0.0f, 0.0f, u, v, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    // Every frame after the first waits, so that the five frames last about two seconds.
    if (s_splashFrames > 0) Host::SleepMicros(500000);
    ++s_splashFrames;
}

int Splash_FramesDrawn() {
    return s_splashFrames;
}
