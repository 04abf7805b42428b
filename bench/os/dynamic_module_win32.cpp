#include <windows.h>
#include <winternl.h>

#include <cwctype>
#include <string>

#include "bench/os/dynamic_module.h"
#include "bench/os/module_start_hook_win32.h"
#include "bench/os/wide_text_win32.h"

namespace tarnwick {

namespace {

// The loader's DLL notifications (ntdll). A "loaded" notice comes after the module is
// mapped and its imports are bound, before its entry point runs.
struct DllLoadedNotice {
    ULONG flags;
    const UNICODE_STRING* full_name;
    const UNICODE_STRING* base_name;
    void* base;
    ULONG size_of_image;
};
constexpr ULONG dll_notice_loaded = 1;
using DllNotification = void(CALLBACK*)(ULONG reason, const DllLoadedNotice* notice, void* context);
using RegisterDllNotification = LONG(NTAPI*)(ULONG flags, DllNotification callback, void* context,
                                             void** cookie);
using UnregisterDllNotification = LONG(NTAPI*)(void* cookie);

ModuleStartHook start_hook = nullptr;

std::string last_error_text()
{
    const DWORD code = GetLastError();
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + narrow(text));
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

std::wstring file_name_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// What the notification callback needs while one module loads.
struct PendingLoad {
    std::wstring base_name;  // lower case
    bool started = false;
};

void CALLBACK on_dll_notice(ULONG reason, const DllLoadedNotice* notice, void* context)
{
    auto& pending = *static_cast<PendingLoad*>(context);
    if (reason != dll_notice_loaded || notice == nullptr || notice->base_name == nullptr ||
        pending.started) {
        return;
    }
    const UNICODE_STRING& name = *notice->base_name;
    const std::wstring base(name.Buffer, name.Length / sizeof(wchar_t));
    if (lower(base) == pending.base_name) {
        pending.started = true;
        start_hook(notice->base);
    }
}

}  // namespace

void set_module_start_hook(ModuleStartHook hook)
{
    start_hook = hook;
}

DynamicModule::~DynamicModule()
{
    close();
}

void DynamicModule::close()
{
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

bool DynamicModule::open(const std::string& path, std::string& error)
{
    std::wstring file = widen(path);
    // A bare file name would make the loader search the system folders too.
    if (file.find_first_of(L"\\/") == std::wstring::npos) {
        file = L".\\" + file;
    }

    std::wstring base_name = lower(file_name_of(file));
    if (base_name.find(L'.') == std::wstring::npos) {
        base_name += L".dll";  // as the loader names a file given without extension
    }
    PendingLoad pending{base_name};
    void* cookie = nullptr;
    UnregisterDllNotification unregister = nullptr;
    if (start_hook != nullptr) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto do_register = reinterpret_cast<RegisterDllNotification>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrRegisterDllNotification")));
        unregister = reinterpret_cast<UnregisterDllNotification>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnregisterDllNotification")));
        if (do_register == nullptr || unregister == nullptr ||
            do_register(0, on_dll_notice, &pending, &cookie) != 0) {
            error = "this Windows gives no DLL load notifications";
            return false;
        }
    }

    HMODULE module = LoadLibraryW(file.c_str());
    const std::string load_error = module == nullptr ? last_error_text() : std::string();
    if (cookie != nullptr) {
        unregister(cookie);
    }
    if (module == nullptr) {
        error = load_error;
        return false;
    }
    if (start_hook != nullptr && !pending.started) {
        FreeLibrary(module);
        error = "the module had started before the bench could prepare it (was it loaded already?)";
        return false;
    }
    handle_ = module;
    resource_handle_ = reinterpret_cast<uintptr_t>(module);
    return true;
}

void* DynamicModule::data_symbol(const char* name) const
{
    if (handle_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string default_module_path()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    const std::size_t slash = buffer.find_last_of(L"\\/");
    const std::wstring directory = slash == std::wstring::npos ? L"." : buffer.substr(0, slash);
    return narrow(directory) + "\\tarnwick.gau";
}

}  // namespace tarnwick
