// A fault on Windows is an exception nothing handles: the filter writes the report and
// ends the process with the exception's code, as the system ends any such one.
#include <windows.h>

#include "bench/os/crash_report.h"

namespace tarnwick::crash {

namespace {

const char* exception_name(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "exception 0xC0000005, an access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "exception 0xC000001D, an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "exception 0xC0000096, a privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "exception 0xC0000094, an integer division by zero";
    case EXCEPTION_STACK_OVERFLOW:
        return "exception 0xC00000FD, a stack overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "exception 0x80000002, a misaligned access";
    case EXCEPTION_IN_PAGE_ERROR:
        return "exception 0xC0000006, a page that could not be read in";
    default:
        return "an exception nothing handled";
    }
}

LONG WINAPI report_unhandled(EXCEPTION_POINTERS* exception)
{
    if (!claim_ending()) {
        wait_for_the_end();
    }
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    write_report(exception_name(code));
    // Ended here, by the exception's code, as the system would end it: without a word of
    // the system's (a debugger's prompt, wine's own line) after the report's one line.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_fault_handlers()
{
    // No dialog of the system's error reporting: the bench runs unattended.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(report_unhandled);
}

void wait_for_the_end() noexcept
{
    for (;;) {
        Sleep(INFINITE);
    }
}

}  // namespace tarnwick::crash
