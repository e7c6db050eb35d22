// Least bodies until the extension loader is built: there are no extension functions.
#include "Files/Code/ExtensionLink.h"

int Extension_FindFunction(const char*) {
    return -1;
}
bool Extension_FunctionExists(int) {
    return false;
}
void Extension_CallFunction(CInstance*, CInstance*, int, int, RValue*, RValue*) {}
