// The buffer table (script references name its slots), its two locks, the functions through
// which runner subsystems create, find and free buffers, and the buffer built-ins.
#pragma once

#include "Files/Buffer/IBuffer.h"
#include "Platform/Mutex.h"

extern Mutex g_BufferAllocMutex; // "Buffer_Alloc": slot allocation, growth and deletion

int Buffer_AllocateIndex();
int Buffer_Create(int size, int kind, int alignment);
int Buffer_CreateFromMemory(void* memory, int size, bool owns, int kind, int alignment);
IBuffer* Buffer_Get(int index);
void Buffer_Free(int index);
void Buffer_FreeAll();
int Buffer_WriteRaw(int index, const void* memory, int count);
int Buffer_WriteValue(int index, int type, const RValue& value);
int Buffer_FindFirst(int* highestIndex, int* slotCount);
int Buffer_SlotCount();
// Lowers a buffer's user count after asynchronous work, with the console messages for a bad index,
// an empty slot and a count below zero.
void Buffer_ReleaseUser(int index);

void Buffers_RegisterFunctions();
void Function_Buffer_Register();

// The asynchronous save and load groups (Buffer_Async.cpp).
using BufferAsyncFinisher = int (*)(struct HTTP_REQ_CONTEXT* request, void* userData, int* asyncLoadId);
int Buffer_QueueAsyncSave(int buffer, const char* name, int offset, int size, BufferAsyncFinisher finisher,
                          void* userData, void* extraUserData, bool groupAllowed, const char* groupName);
int Buffer_QueueAsyncLoad(int buffer, const char* name, int offset, int size, BufferAsyncFinisher finisher,
                          void* userData, void* extraUserData, bool groupAllowed, const char* groupName);
bool Buffer_AsyncGroupActive();
// The status of a finished save or load request (1 when every entry succeeded).
int Buffer_AsyncStatus(struct HTTP_REQ_CONTEXT* request);
void Buffer_AsyncRegister();
void Buffer_AsyncReset();

// Vertex buffers of the graphics areas (null until they are set): data, vertex count, frozen flag,
// stride of the format (0 when the format is missing); false when there is no such vertex buffer.
struct BufferVertexHooks {
    bool (*describe)(int vertexBuffer, const std::uint8_t** data, int* vertexCount, bool* frozen,
                     int* stride) = nullptr;
};
extern BufferVertexHooks g_BufferVertexHooks;
