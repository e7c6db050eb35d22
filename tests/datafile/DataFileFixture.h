// A fixture that builds data files with the builder and runs the runner's passes over them, with
// every console captured.
#pragma once

#include "Files/Code/Console.h"
#include "Files/Language/Language.h"
#include "Files/Option/Options.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// Loads a data file image from memory through the header pass and then the chunk pass, with the
// three global consoles swapped for capturing ones so that a test can read what was printed.
// Set-up first resets the command line, options, header, game data and compiled code, so a test
// must set its own globals after that and before Load. The loaded state stays in the globals for
// the checks until tear-down frees it.
struct CaptureConsole final : tagIConsole {
    std::string text;
    int Output(const char* format, ...) override {
        char buffer[2048];
        va_list ap;
        va_start(ap, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
        va_end(ap);
        text += buffer;
        return n;
    }
};

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = g_DebugConsole;
        saved_[1] = g_OutputConsole;
        saved_[2] = g_StartupLogConsole;
        g_DebugConsole = &debug_;
        g_OutputConsole = &output_;
        g_StartupLogConsole = &startup_;
        g_CommandLine = CommandLineSettings();
        g_Options = OptionsSettings();
        GameHeader_Reset();
        Runner_FreeGameData();
        Code_SetCompiledCode(nullptr);
    }
    void TearDown() override {
        // Runs while the capturing consoles are still installed; they are members of this fixture,
        // so the globals must stop pointing at them before it is destroyed.
        Runner_FreeGameData();
        Code_SetCompiledCode(nullptr);
        g_DebugConsole = saved_[0];
        g_OutputConsole = saved_[1];
        g_StartupLogConsole = saved_[2];
    }

    // Both passes over the bytes; the image stays loaded for the checks.
    bool Load(std::vector<std::uint8_t> bytes) {
        DataFile_SetImage(std::move(bytes));
        // Kept aside, because the value Load returns is that of the chunk pass alone.
        headerResult = Runner_HeaderPass();
        return Runner_ChunkPass(g_DataFile.base, g_DataFile.size);
    }

    std::string AllText() const { return debug_.text + output_.text + startup_.text; }

    bool headerResult = false;
    CaptureConsole debug_, output_, startup_;

private:
    tagIConsole* saved_[3] = {};
};
