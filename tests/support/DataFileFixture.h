// A fixture that builds data files with the builder and runs the runner's passes over them, with
// every console captured.
#pragma once

#include "Files/Code/Console.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Language/Language.h"
#include "Files/Option/Options.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoles_.To(g_DebugConsole, &debug_);
        consoles_.To(g_OutputConsole, &output_);
        consoles_.To(g_StartupLogConsole, &startup_);
        g_CommandLine = CommandLineSettings();
        g_CoreSettings = CoreSettings();
        g_Options = OptionsSettings();
        GameHeader_Reset();
        Runner_FreeGameData();
        Code_SetCompiledCode(nullptr);
    }
    void TearDown() override {
        // The UI layers the chunk built, first, as the runner's game end destroys them: a layer
        // left over would lay out the next game's instances that happen to have its ids.
        UILayer_DestroyAll();
        // The texture pages the chunk pass added, as the runner's shutdown frees them: before the
        // image they point into.
        GR_Texture_FreeAll();
        Runner_FreeGameData();
        Code_SetCompiledCode(nullptr);
        consoles_.Restore();
    }

    // Both passes over the bytes; the image stays loaded for the checks.
    bool Load(std::vector<std::uint8_t> bytes) {
        DataFile_SetImage(std::move(bytes));
        headerResult = Runner_HeaderPass();
        return Runner_ChunkPass(g_DataFile.base, g_DataFile.size);
    }

    std::string AllText() const { return debug_.text + output_.text + startup_.text; }

    bool headerResult = false;
    test_support::TestConsole debug_, output_, startup_;

private:
    test_support::ConsoleRedirect consoles_;
};
