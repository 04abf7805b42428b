// Calls FSSound.dll's four operations by their export numbers, as a host's gauge module does,
// and prints one line per call for fssound_test.py to read.
//
//   fssound_harness.exe FSSOUND_DLL MODULE COMMAND...
//
// FSSOUND_DLL is loaded first, then MODULE (a gauge module, whose import of FSSound.dll then
// binds to the library already loaded, or a module of resources only). Handles live in
// numbered places 0-7. Commands, each printing its line:
//   load PLACE ID         load sound ID of MODULE into the place      "load ID R handle set|0"
//   load-from WHAT PLACE ID   the same with another module handle: null (0), self (this
//                         program, which has no sounds), unmapped (an address nothing holds)
//   load-nowhere ID       load with a null address for the handle      "load-nowhere ID R"
//   play PLACE            "play R" (0: the sound did not start)
//   volume PLACE V        "volume V R"
//   free PLACE            "free R handle set|0"
//   free-nowhere          free with a null address                    "free-nowhere R"
//   copy TO FROM          the handle's value copied, as a host keeping a stale copy would
//   wait MS               lets a sound play out before the program ends
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

typedef int32_t(__stdcall* Load)(uint32_t*, uint32_t, uintptr_t);
typedef int32_t(__stdcall* Play)(uint32_t, int32_t);
typedef int32_t(__stdcall* Volume)(uint32_t, int32_t);
typedef int32_t(__stdcall* Free)(uint32_t*);

static FARPROC by_number(HMODULE library, int number)
{
    FARPROC found = GetProcAddress(library, MAKEINTRESOURCEA(number));
    if (found == NULL) {
        printf("no export %d\n", number);
        exit(1);
    }
    return found;
}

static const char* state(uint32_t handle)
{
    return handle != 0 ? "set" : "0";
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: fssound_harness FSSOUND_DLL MODULE COMMAND...\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == NULL) {
        printf("cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    HMODULE module = LoadLibraryA(argv[2]);
    if (module == NULL) {
        printf("cannot load %s (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    Load load = (Load)(void (*)(void))by_number(library, 9);
    Play play = (Play)(void (*)(void))by_number(library, 7);
    Volume volume = (Volume)(void (*)(void))by_number(library, 12);
    Free free_sound = (Free)(void (*)(void))by_number(library, 14);
    uint32_t places[8] = {0};
    for (int i = 3; i < argc; ++i) {
        const char* command = argv[i];
        int left = argc - i - 1;
#define WORD(n) \
    (left >= (n) ? argv[i + (n)] : (printf("%s: too few words\n", command), exit(2), ""))
#define PLACE(n) places[atoi(WORD(n)) & 7]
        if (strcmp(command, "load") == 0) {
            uint32_t id = (uint32_t)strtoul(WORD(2), NULL, 0);
            int32_t result = load(&PLACE(1), id, (uintptr_t)module);
            printf("load 0x%x %d handle %s\n", id, result, state(PLACE(1)));
            i += 2;
        } else if (strcmp(command, "load-from") == 0) {
            const char* what = WORD(1);
            uintptr_t handle = strcmp(what, "self") == 0       ? (uintptr_t)GetModuleHandleA(NULL)
                               : strcmp(what, "unmapped") == 0 ? (uintptr_t)0x7ef00000u
                                                               : 0;
            uint32_t id = (uint32_t)strtoul(WORD(3), NULL, 0);
            int32_t result = load(&PLACE(2), id, handle);
            printf("load-from %s 0x%x %d handle %s\n", what, id, result, state(PLACE(2)));
            i += 3;
        } else if (strcmp(command, "load-nowhere") == 0) {
            uint32_t id = (uint32_t)strtoul(WORD(1), NULL, 0);
            printf("load-nowhere 0x%x %d\n", id, load(NULL, id, (uintptr_t)module));
            i += 1;
        } else if (strcmp(command, "play") == 0) {
            printf("play %d\n", play(PLACE(1), 0));
            i += 1;
        } else if (strcmp(command, "volume") == 0) {
            int32_t level = atoi(WORD(2));
            printf("volume %d %d\n", level, volume(PLACE(1), level));
            i += 2;
        } else if (strcmp(command, "free") == 0) {
            int32_t result = free_sound(&PLACE(1));
            printf("free %d handle %s\n", result, state(PLACE(1)));
            i += 1;
        } else if (strcmp(command, "free-nowhere") == 0) {
            printf("free-nowhere %d\n", free_sound(NULL));
        } else if (strcmp(command, "copy") == 0) {
            PLACE(1) = PLACE(2);
            i += 2;
        } else if (strcmp(command, "wait") == 0) {
            Sleep((DWORD)atoi(WORD(1)));
            i += 1;
        } else {
            printf("unknown command %s\n", command);
            return 2;
        }
        fflush(stdout);
    }
    return 0;
}
