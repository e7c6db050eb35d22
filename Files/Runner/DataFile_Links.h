// What the data-file loader needs from areas that have not landed their own interfaces yet:
// the registrars, the registry and variable tables, the compiled-code descriptor, the texture
// pages and the message box. Each is declared here in its least form; the bodies in
// DataFile_Links.cpp are weak and do the least, so the owning area's definition replaces them.
// When an owner lands its header, the loader should include that one and this file shrinks.
#pragma once

#include <cstdint>

// Calls every area's registrar (start-up sequence); run from the header chunk.
void InitQFLFunctions();

// Built-in registry: script 100000 + n, extension function 500000 + n, built-in row, else -1.
int Function_FindIdByName(const char* name);

// Variable tables and slots.
void Variable_InitTables(int globalCount, int instanceCount);
int Variable_RegisterGlobal(const char* name);               // slot or built-in index, negative when refused
int Variable_AddGlobalName(const char* name);                // slot of a global variable by name
void Variable_AddName(const char* name, int id);             // names an instance variable id
int Variable_InstanceNameCapacity();                         // entries the instance-name table holds
const char* Variable_InstanceName(int index);                // null when none

// The compiled-code descriptor as the loader binds it (the compiled application's table of
// rows, its variable and function records). Row n is code unit n.
struct DataFileCodeRecord {
    const char* name;
    std::int32_t id;
};
struct DataFileCodeRow {
    const char* name;
    void* function;
    DataFileCodeRecord* record; // the row's own function record, or null
};
struct DataFileCodeInfo {
    const std::uint8_t* embeddedData;
    std::int32_t embeddedSize;
    std::int32_t globalCount;
    std::int32_t instanceCount;
    std::int32_t codeCount;
    DataFileCodeRecord** variables; // null-ended
    DataFileCodeRecord** functions; // null-ended
    DataFileCodeRow* rows;          // codeCount rows
    void* stackTraceHead;
};
// The descriptor of the running program, or null when it has no compiled code.
DataFileCodeInfo* DataFile_GetCodeInfo();
extern DataFileCodeInfo* g_DataFileCodeInfo; // what the weak DataFile_GetCodeInfo answers

// Registers a texture page with its image blob; answers the texture id, or -1.
int GR_Texture_AddPage(const std::uint8_t* blob, std::uint32_t length, bool mayDownscale);

// Shows a message to the user (a dialog on a desktop, the output console when headless).
void Platform_MessageBox(const char* text);

// The stored window background colour.
void Window_SetColour(std::uint32_t colour);

// The working-directory value of the built-in variables: set once from the game file name and
// logged between two rows of "#" when the name has a folder.
void Runner_LogWorkingDirectory(const char* gameFileName);
// The global object the chunk pass creates (slot count: the larger variable count).
void Runner_CreateGlobalObject(int slotCount);
// After the chunk walk: the fallback texture and the signed-distance-field font shaders.
void GR_Texture_FindFallback();
void Font_InitSDFShaders();
// Preparation steps of other areas: 1 means success for Script_Prepare.
int Script_Prepare();
bool TimeLine_Prepare();
