/*
 * Allocates sixteen bytes through the memory manager and frees them again.
 */
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

TEST(BuildSmoke, RunnerLibraryLinks) {
    void* p = QF_ALLOC(16);
    ASSERT_NE(p, nullptr);
    QF_FREE(p);
}
