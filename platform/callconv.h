// Calling convention and symbol visibility of the module's face towards its host.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define FSAPI __stdcall
#else
#define FSAPI
#endif

#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The host's records are laid out for 32-bit pointers packed to 4 bytes, a double
// aligned to 4. The 64-bit test legs keep the field order at natural alignment.
#include <stdint.h>
#if INTPTR_MAX == INT32_MAX
#define HOST_RECORDS_BEGIN _Pragma("pack(push, 4)")
#else
#define HOST_RECORDS_BEGIN _Pragma("pack(push, 8)")
#endif
#define HOST_RECORDS_END _Pragma("pack(pop)")
