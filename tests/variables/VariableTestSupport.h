// Fixture for the variable tests: a global object, fresh name tables, a few built-in variables
// (per-instance "x" and read-only "id", global "argument_relative"), a world of real objects and
// instances (support/ObjectWorld.h; no room in play unless a test puts it in play) and a console
// that records error lines.
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"
#include "support/ObjectWorld.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Per-instance value of the built-in "x", by object.
extern std::map<const void*, double> g_FakeX;

// The rollback layer's side of managed objects: whether a rollback game is on (managed instances
// count as managed) and whether writes to managed objects are refused (the managed-object lock).
void Managed_SetMode(bool on);
void Managed_SetWritesRefused(bool on);

class VariableTest : public ::testing::Test {
protected:
    test_support::TestConsole console;
    test_support::TestConsole quiet;
    test_support::ConsoleRedirect consoles;
    int xIndex = -1, idIndex = -1;
    test_world::ObjectWorld world;

    void SetUp() override;
    void TearDown() override;

    // Error lines since the last call, without the "ERROR!!! :: " prefix.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(console.text); }
    std::string OneError() { return test_support::TakeOneErrorLine(console.text); }
    // 0 obj_zero, 3 obj_three (managed when asked), 4 obj_base, 5 obj_child (a child of 4); 1 and 2
    // hold no object.
    static std::vector<qfbuild::ObjectDesc> Objects(bool managedThree) {
        using test_world::NoObject;
        using test_world::Obj;
        std::vector<qfbuild::ObjectDesc> objects = {Obj("obj_zero"),  NoObject(),      NoObject(),
                                                    Obj("obj_three"), Obj("obj_base"), Obj("obj_child", 4)};
        objects[3].managed = managedThree;
        return objects;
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
