// Fixture for the variable tests: a global object, fresh name tables, a few built-in variables
// (per-instance "x" and read-only "id", global "argument_relative"), the fake instance world and
// a console that records error lines.
#pragma once

#include "FakeInstances.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Variable/Variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct VariableConsole final : tagIConsole {
    std::string text;
    int Output(const char* format, ...) override {
        char buffer[4096];
        va_list ap;
        va_start(ap, format);
        int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
        va_end(ap);
        text += buffer;
        return n;
    }
};

// Per-instance value of the built-in "x", by object.
extern std::map<const void*, double> g_FakeX;

class VariableTest : public ::testing::Test {
protected:
    VariableConsole console;
    VariableConsole quiet;
    tagIConsole* savedOutput = nullptr;
    tagIConsole* savedDebug = nullptr;
    int xIndex = -1, idIndex = -1;

    void SetUp() override;
    void TearDown() override;

    // Error lines since the last call, without the "ERROR!!! :: " prefix.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        std::size_t at = 0;
        const std::string prefix = "ERROR!!! :: ";
        while ((at = console.text.find(prefix, at)) != std::string::npos) {
            std::size_t end = console.text.find('\n', at);
            out.push_back(console.text.substr(at + prefix.size(), end - at - prefix.size()));
            at = end;
        }
        console.text.clear();
        return out;
    }
    std::string OneError() {
        auto e = Errors();
        return e.size() == 1 ? e[0] : "<" + std::to_string(e.size()) + " errors>";
    }
    static int Slot(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    // Reads a member of an object straight from its map (number, or NaN when absent / not a number).
    static double Member(ZDObjectBase* object, int slot) {
        RValue* cell = object->FindSlot(slot);
        return cell && cell->Kind() == VALUE_REAL ? cell->val : std::nan("");
    }
};
