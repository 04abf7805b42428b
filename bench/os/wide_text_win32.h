// UTF-8 file names and messages as Windows' wide-character calls take and give them.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick {

// The first call, with no output buffer, returns the length in UTF-16 units, and the second fills
// a string of exactly that size. Because the byte count is passed rather than -1, no terminating
// null enters the result.
inline std::wstring widen(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// Works like widen in the other direction, UTF-16 to UTF-8. Both default-character arguments are
// null, as CP_UTF8 requires.
inline std::string narrow(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

}  // namespace tarnwick
