/* A small native extension for the extension tests: number and text functions of every call
 * form, a function with the built-in signature, the initialise entry and the init/final pair. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The runner's value record: payload, flags, kind. */
typedef struct {
    union {
        double val;
        int64_t v64;
        void* ptr;
    };
    uint32_t flags;
    uint32_t kind;
} TestValue;

static char s_text[256];
static int s_initCount, s_finalCount, s_registered;
static size_t s_interfaceSize;
static int s_interfaceSlotsSet;
static double s_timeFromRunner = -1;

EXPORT double ext_add(double a, double b) {
    return a + b;
}

/* (string, number) -> string */
EXPORT const char* ext_concat(const char* text, double n) {
    snprintf(s_text, sizeof s_text, "%s:%g", text ? text : "(null)", n);
    return s_text;
}

/* A null text arrives for a number passed where a string is declared. */
EXPORT double ext_length(const char* text) {
    return text ? (double)strlen(text) : -1.0;
}

/* Four arguments of both kinds: each position reports what it received. */
EXPORT const char* ext_mixed4(const char* a, double b, const char* c, double d) {
    snprintf(s_text, sizeof s_text, "%s|%g|%s|%g", a ? a : "(null)", b, c ? c : "(null)", d);
    return s_text;
}

/* Sixteen numbers: a weighted sum shows that each arrives in its place. */
EXPORT double ext_sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                        double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) {
    const double a[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    double sum = 0;
    for (int i = 0; i < 16; ++i) sum += (i + 1) * a[i];
    return sum;
}

EXPORT const char* ext_sum5_text(double a, double b, double c, double d, double e) {
    snprintf(s_text, sizeof s_text, "%g", a + 10 * b + 100 * c + 1000 * d + 10000 * e);
    return s_text;
}

EXPORT const char* ext_null_text(void) {
    return NULL;
}

/* void ext_native(RValue&, CInstance*, CInstance*, int, RValue*) under this system's name. */
EXPORT void _Z10ext_nativeR6RValueP9CInstanceS2_iPS_(TestValue* result, void* self, void* other, int argc,
                                                     TestValue* args) {
    (void)self;
    (void)other;
    result->val = argc * 100 + (argc > 0 ? args[0].val : 0);
    result->flags = 0;
    result->kind = 0;
}

/* void ZDExtensionInitialise(const ZDRunnerInterface*, size_t) */
EXPORT void _Z21ZDExtensionInitialisePK17ZDRunnerInterfacem(void* const* table, size_t size) {
    s_interfaceSize = size;
    s_interfaceSlotsSet = 0;
    for (int i = 0; i < 100; ++i)
        if (table[i]) ++s_interfaceSlotsSet;
    /* Slot 0 prints on the debug console, slot 39 is the runner clock. */
    ((int (*)(const char*, ...))table[0])("testext: interface of %d bytes\n", (int)size);
    s_timeFromRunner = (double)((int64_t(*)(void))table[39])();
}

EXPORT double ext_interface_size(void) {
    return (double)s_interfaceSize;
}
EXPORT double ext_interface_slots(void) {
    return s_interfaceSlotsSet;
}
EXPORT double ext_runner_time(void) {
    return s_timeFromRunner;
}

EXPORT double ext_on_init(void) {
    return ++s_initCount;
}
EXPORT double ext_on_final(void) {
    return ++s_finalCount;
}
EXPORT double ext_init_count(void) {
    return s_initCount;
}
EXPORT double ext_final_count(void) {
    return s_finalCount;
}

EXPORT void ext_RegisterCallbacks(void* a, void* b, void* c, void* d) {
    s_registered = (a != NULL) + (b != NULL) + (c != NULL) + (d != NULL);
}
EXPORT double ext_registered(void) {
    return s_registered;
}

/* The pre-graphics entry: takes the options file's argument text. */
static char s_preArgument[256];
EXPORT double PreGraphicsInitialisation(const char* argument) {
    snprintf(s_preArgument, sizeof s_preArgument, "%s", argument ? argument : "(null)");
    return 1;
}
EXPORT const char* ext_pre_argument(void) {
    return s_preArgument;
}
