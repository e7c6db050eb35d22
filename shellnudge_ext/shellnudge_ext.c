/* shellnudge_ext: opens a file or an address with the desktop's opener.
 *
 * shellnudge_raw (file, parameters, verb, show mode) keeps each text in a fixed buffer of 1,024
 * UTF-16 units (at most 1,023 units and a terminator, never splitting a surrogate pair), so the
 * buffers are shared and calls must not overlap. The verb "open", "explore" or an empty verb
 * opens the file with xdg-open, started directly with an argument vector: no shell reads the
 * text, so no part of it can become a command. The result is 1 when the opener was started and
 * 0 otherwise. The parameters and the show mode have no meaning for the opener and are kept only
 * for the call's shape. */
#include <errno.h>
#include <pthread.h>
#include <spawn.h>
#include <stdint.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

#define SHELLNUDGE_UNITS 1024

static uint16_t s_file[SHELLNUDGE_UNITS];
static uint16_t s_parameters[SHELLNUDGE_UNITS];
static uint16_t s_verb[SHELLNUDGE_UNITS];
/* UTF-8 form of a buffer for the argument vector: at most 3 bytes a unit. */
static char s_fileUtf8[SHELLNUDGE_UNITS * 3 + 1];
static char s_verbUtf8[SHELLNUDGE_UNITS * 3 + 1];

/* The next code point of UTF-8 text; a malformed byte gives U+FFFD. */
static uint32_t Utf8_Next(const unsigned char** text) {
    const unsigned char* p = *text;
    uint32_t c = *p++;
    int more = 0;
    uint32_t min = 0;
    if (c >= 0xF0 && c <= 0xF4)
        more = 3, c &= 0x07, min = 0x10000;
    else if (c >= 0xE0)
        more = 2, c &= 0x0F, min = 0x800;
    else if (c >= 0xC2 && c < 0xE0)
        more = 1, c &= 0x1F, min = 0x80;
    else if (c >= 0x80) {
        *text = p;
        return 0xFFFD;
    }
    for (int i = 0; i < more; ++i) {
        if ((*p & 0xC0) != 0x80) {
            *text = p;
            return 0xFFFD;
        }
        c = (c << 6) | (*p++ & 0x3F);
    }
    *text = p;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return c;
}

static void Shellnudge_CopyUnits(uint16_t* out, const char* text) {
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    while (*p) {
        const uint32_t c = Utf8_Next(&p);
        if (c >= 0x10000) {
            if (n + 2 > SHELLNUDGE_UNITS - 1) break;
            out[n++] = (uint16_t)(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = (uint16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (n + 1 > SHELLNUDGE_UNITS - 1) break;
            out[n++] = (uint16_t)c;
        }
    }
    out[n] = 0;
}

static void Shellnudge_ToUtf8(const uint16_t* units, char* out) {
    size_t o = 0;
    for (size_t i = 0; units[i]; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out[o++] = (char)c;
        } else if (c < 0x800) {
            out[o++] = (char)(0xC0 | (c >> 6));
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[o++] = (char)(0xE0 | (c >> 12));
            out[o++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[o++] = (char)(0xF0 | (c >> 18));
            out[o++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[o++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
}

/* The opener runs on its own; a small detached thread collects its exit so that no finished
 * child is left behind. */
static void* Shellnudge_Reap(void* argument) {
    const pid_t pid = (pid_t)(intptr_t)argument;
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
    return NULL;
}

__attribute__((visibility("default"))) double shellnudge_raw(const char* file, const char* parameters, const char* verb,
                                                             double show) {
    (void)show;
    Shellnudge_CopyUnits(s_file, file);
    Shellnudge_CopyUnits(s_parameters, parameters);
    Shellnudge_CopyUnits(s_verb, verb);
    Shellnudge_ToUtf8(s_verb, s_verbUtf8);
    if (s_verbUtf8[0] && strcmp(s_verbUtf8, "open") != 0 && strcmp(s_verbUtf8, "explore") != 0) return 0;
    Shellnudge_ToUtf8(s_file, s_fileUtf8);
    if (!s_fileUtf8[0]) return 0;

    char opener[] = "xdg-open";
    char* argv[] = {opener, s_fileUtf8, NULL};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, NULL, NULL, argv, environ) != 0) return 0;
    pthread_t reaper;
    pthread_attr_t attributes;
    int detached = 0;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        detached = pthread_create(&reaper, &attributes, Shellnudge_Reap, (void*)(intptr_t)pid) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!detached) Shellnudge_Reap((void*)(intptr_t)pid);
    return 1;
}
