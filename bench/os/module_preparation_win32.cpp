#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/os/fssound_bench.h"
#include "bench/os/module_preparation_win32.h"

namespace tarnwick {

namespace {

const module_imports* const* scripted = nullptr;

// Inverse of days_from_civil (platform/system_clock.h).
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2);
}

int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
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
    int64_t days = floor_div(seconds, 86400);
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days, year, month, day);
    if (year < 0 || year > 0xFFFF) {
        // Beyond what SYSTEMTIME holds. The module keeps the seconds modulo 2^32 only,
        // so the same instant modulo 2^32 s (within 1970 to 2106) reads the same.
        seconds = static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
        days = seconds / 86400;
        civil_from_days(days, year, month, day);
    }
    const int64_t second_of_day = seconds - days * 86400;
    out->wYear = static_cast<WORD>(year);
    out->wMonth = static_cast<WORD>(month);
    out->wDay = static_cast<WORD>(day);
    out->wDayOfWeek = static_cast<WORD>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    out->wHour = static_cast<WORD>(second_of_day / 3600);
    out->wMinute = static_cast<WORD>(second_of_day / 60 % 60);
    out->wSecond = static_cast<WORD>(second_of_day % 60);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

// Replaces `function` of `dll` in the module's import address table. False if the module
// does not import it by name.
bool replace_import(void* module_base, const char* dll, const char* function, void* replacement)
{
    auto* base = static_cast<unsigned char*>(module_base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return false;
    }
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0 ||
            import->OriginalFirstThunk == 0) {
            continue;
        }
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) {
                continue;
            }
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) {
                return false;
            }
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

}  // namespace

void prepare_module(void* module_base, const module_imports* const* imports)
{
    scripted = imports;
    if (!replace_import(module_base, "KERNEL32.dll", "GetSystemTime",
                        reinterpret_cast<void*>(&scripted_system_time))) {
        std::fputs("tarnwick-bench: the module does not import GetSystemTime; its clock is not scripted\n", stderr);
    }
    // Loaded by now: the loader brings in a module's imports before the module starts.
    HMODULE sound_dll = GetModuleHandleW(L"FSSound.dll");
    auto connect = sound_dll != nullptr ? reinterpret_cast<fssound_bench_connect_function>(reinterpret_cast<void*>(
                                              GetProcAddress(sound_dll, FSSOUND_BENCH_CONNECT)))
                                        : nullptr;
    if (connect != nullptr) {
        connect(imports);
    } else {
        std::fputs("tarnwick-bench: FSSound.dll is not the bench's; the sounds are not scripted\n", stderr);
    }
}

}  // namespace tarnwick
