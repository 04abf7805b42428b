#include <windows.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include "bench/os/fssound_bench.h"
#include "bench/os/module_preparation_win32.h"
#include "bench/os/report.h"

namespace tarnwick {

namespace {

const module_imports* const* scripted = nullptr;

// The instant as SYSTEMTIME spells it.
SYSTEMTIME system_time(int64_t whole_seconds, int64_t nanoseconds)
{
    using namespace std::chrono;
    constexpr sys_days first{year{0} / January / 1};
    constexpr sys_days after_last{sys_days{year::max() / December / 31} + days{1}};
    sys_seconds instant{seconds{whole_seconds}};
    if (instant < first || instant >= after_last) {
        // Beyond the calendar's years. The module keeps the seconds modulo 2^32 only,
        // so the same instant modulo 2^32 s (within 1970 to 2106) reads the same.
        instant = sys_seconds{seconds{static_cast<uint32_t>(static_cast<uint64_t>(whole_seconds))}};
    }
    const sys_days date_day = floor<days>(instant);
    const year_month_day date{date_day};
    const hh_mm_ss time_of_day{instant - date_day};
    SYSTEMTIME out{};
    out.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    out.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    out.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    out.wDayOfWeek = static_cast<WORD>(weekday{date_day}.c_encoding());
    out.wHour = static_cast<WORD>(time_of_day.hours().count());
    out.wMinute = static_cast<WORD>(time_of_day.minutes().count());
    out.wSecond = static_cast<WORD>(time_of_day.seconds().count());
    out.wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
    return out;
}

void WINAPI scripted_system_time(LPSYSTEMTIME out)
{
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    const module_imports* imports = scripted != nullptr ? *scripted : nullptr;
    if (imports == nullptr || !imports->utc_now(imports->context, &seconds, &nanoseconds)) {
        GetSystemTime(out);
        return;
    }
    *out = system_time(seconds, nanoseconds);
}

// The module's import descriptors, up to the null one that ends them.
template <class Visit>
void for_each_import(unsigned char* base, Visit visit)
{
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return;
    }
    for (auto* import =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        visit(*import, reinterpret_cast<const char*>(base + import->Name));
    }
}

bool imports_library(void* module_base, const char* dll)
{
    bool found = false;
    for_each_import(static_cast<unsigned char*>(module_base),
                    [&](const IMAGE_IMPORT_DESCRIPTOR&, const char* name) {
                        found = found || _stricmp(name, dll) == 0;
                    });
    return found;
}

// The slot of `function` of `dll` in the module's import address table, imported by
// name; null if the module does not import it so.
IMAGE_THUNK_DATA* import_slot(void* module_base, const char* dll, const char* function)
{
    auto* base = static_cast<unsigned char*>(module_base);
    IMAGE_THUNK_DATA* found = nullptr;
    for_each_import(base, [&](const IMAGE_IMPORT_DESCRIPTOR& import, const char* name) {
        if (found != nullptr || _stricmp(name, dll) != 0 || import.OriginalFirstThunk == 0) {
            return;
        }
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import.OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import.FirstThunk);
        for (; names->u1.AddressOfData != 0 && found == nullptr; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
                found = slots;
            }
        }
    });
    return found;
}

bool replace_slot(IMAGE_THUNK_DATA* slot, void* replacement)
{
    DWORD protection = 0;
    if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                        &protection)) {
        return false;
    }
    slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    return true;
}

}  // namespace

void prepare_module(void* module_base, const module_imports* const* imports)
{
    scripted = imports;
    // A word only about what the module imports: a module that reads no clock through
    // GetSystemTime, or plays no sound through FSSound.dll, has nothing unscripted there.
    if (IMAGE_THUNK_DATA* slot = import_slot(module_base, "KERNEL32.dll", "GetSystemTime");
        slot != nullptr && !replace_slot(slot, reinterpret_cast<void*>(&scripted_system_time))) {
        bench::report(std::cerr,
                      "the module's GetSystemTime cannot be replaced; its clock is not scripted");
    }
    if (!imports_library(module_base, "FSSound.dll")) {
        return;
    }
    // Loaded by now: the loader brings in a module's imports before the module starts.
    HMODULE sound_dll = GetModuleHandleW(L"FSSound.dll");
    auto connect = sound_dll != nullptr
                       ? reinterpret_cast<fssound_bench_connect_function>(reinterpret_cast<void*>(
                             GetProcAddress(sound_dll, FSSOUND_BENCH_CONNECT)))
                       : nullptr;
    if (connect != nullptr) {
        connect(imports);
    } else {
        bench::report(std::cerr, "FSSound.dll is not the bench's; the sounds are not scripted");
    }
}

}  // namespace tarnwick
