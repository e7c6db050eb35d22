// Fuzz target of what the wallpaper's host sends: the bytes are the stream read from the link, cut
// into length-prefixed JSON messages (in two reads, split where the first byte says, so that a
// message cut across reads is met too) and handled against a configuration and subscriptions the
// game has declared.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Runner/Wallpaper.h"
#include "Files/Runner/WallpaperLink.h"
#include "support/FuzzRuntime.h"

namespace {

void Declare() {
    static const bool done = [] {
        Function_Wallpaper_Register();
        Wallpaper_SetEventHook([](int, int) {});
        Wallpaper_SetHooks([] { return 0; }, [](int, std::uint64_t, int, int) {});
        g_RunWallpaperMode = true;
        // A definition of one section with one setting, and one subscription.
        RValue setting, section, children, definition, names, name, result;
        RValue_InitNewStruct(&setting);
        Struct_InitPlain(&setting, nullptr, nullptr, 0);
        setting.pObject->SetMemberString("name", "speed", 7);
        setting.pObject->SetMemberReal("value", 1.5, 7);
        children.InitUndefined();
        Array_NewValue(children);
        Array_StoreElement(children, setting, nullptr, 0);
        RValue_InitNewStruct(&section);
        Struct_InitPlain(&section, nullptr, nullptr, 0);
        section.pObject->SetMemberString("type", "section", 7);
        section.pObject->SetMemberString("name", "motion", 7);
        section.pObject->SetMemberValue("children", &children, 7);
        definition.InitUndefined();
        Array_NewValue(definition);
        Array_StoreElement(definition, section, nullptr, 0);
        names.InitUndefined();
        Array_NewValue(names);
        name.InitUndefined();
        name.SetString("weather");
        Array_StoreElement(names, name, nullptr, 0);
        int id = -1;
        result.InitUndefined();
        RValue* argv[] = {&definition};
        if (Function_FindIdByName("wallpaper_set_config", &id)) Builtin_Call(nullptr, nullptr, result, 1, id, argv);
        argv[0] = &names;
        if (Function_FindIdByName("wallpaper_set_subscriptions", &id))
            Builtin_Call(nullptr, nullptr, result, 1, id, argv);
        for (RValue* v : {&children, &definition, &names, &name, &result}) v->Release();
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    Declare();
    const std::size_t split = size ? std::size_t(data[0]) % (size + 1) : 0;
    std::vector<std::uint8_t> pending(data, data + split);
    if (Wallpaper_CutMessages(pending)) {
        pending.insert(pending.end(), data + split, data + size);
        Wallpaper_CutMessages(pending);
    }
    test_support::FuzzRuntime_EndInput();
    return 0;
}
