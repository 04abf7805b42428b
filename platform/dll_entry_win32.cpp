#include <windows.h>

// The module cannot refuse to load and has nothing of its own to set up or release.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
