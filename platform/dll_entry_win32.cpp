#include <windows.h>

extern "C" {

// The module cannot refuse to load and has nothing of its own to set up or release.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

// The linker's list of load-time initialisers: -1, the entries, then a null.
extern void (*__CTOR_LIST__[])(void);

// The module's whole run-time start-up, under the name the linker takes as a DLL's entry
// point. The C run-time's would bring a heap, locks, thread-local storage and library
// loading into the host's process; the module needs only its load-time initialisers run,
// once, before DllMain, last entry first as that start-up runs them.
BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        size_t count = 0;
        while (__CTOR_LIST__[count + 1] != nullptr)
            ++count;
        for (size_t i = count; i > 0; --i)
            __CTOR_LIST__[i]();
    }
    return DllMain(instance, reason, reserved);
}

}  // extern "C"
