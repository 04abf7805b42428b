#include "bench/os/crash_report.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tarnwick::crash {

namespace {

// Read by a fault's handler, perhaps on another thread: plain values and pointers to
// strings that outlive what they describe.
volatile int trace_descriptor = -1;
const char* volatile trace_lines = nullptr;
volatile std::size_t trace_size = 0;
const char* volatile script_name = nullptr;
volatile std::size_t script_line_number = 0;
ModuleCall::Scene scene{nullptr, nullptr, nullptr, 0};

// The thread that runs the script; a fault on another is the module's thread's.
thread_local bool on_bench_thread = false;
// One address per thread, to say which claimed the end.
thread_local char thread_mark = 0;
std::atomic<const char*> ending_thread{nullptr};

// Writes all of `text` (no allocation; a write cut short goes on).
void put(int descriptor, const char* text, std::size_t size) noexcept
{
    while (size > 0) {
        // At most a chunk a call: the Windows C library counts in unsigned int.
        const unsigned chunk = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
        const auto written = ::write(descriptor, text, chunk);
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

// A message line gathered in a fixed buffer, cut at its end.
struct Line {
    char text[1024];
    std::size_t size = 0;

    void add(const char* more) noexcept
    {
        while (more != nullptr && *more != '\0' && size < sizeof text - 1) {
            text[size++] = *more++;
        }
    }
    void add_number(unsigned long long number) noexcept
    {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0 && size < sizeof text - 1) {
            text[size++] = digits[--count];
        }
    }
};

}  // namespace

void prepare()
{
    on_bench_thread = true;
    install_fault_handlers();
}

void trace_pending(int descriptor, const char* lines, std::size_t size) noexcept
{
    trace_size = 0;
    trace_descriptor = descriptor;
    trace_lines = lines;
    trace_size = size;
}

void script(const char* name) noexcept
{
    script_line_number = 0;
    script_name = name;
}

void script_line(std::size_t line) noexcept
{
    script_line_number = line;
}

ModuleCall::ModuleCall(const char* gauge, const char* what, const char* label, long number) noexcept
    : previous_(scene)
{
    scene = Scene{gauge, what, label, number};
}

ModuleCall::~ModuleCall()
{
    scene = previous_;
}

bool claim_ending() noexcept
{
    const char* none = nullptr;
    return ending_thread.compare_exchange_strong(none, &thread_mark) ||
           ending_thread.load() == &thread_mark;
}

void write_report(const char* fault) noexcept
{
    if (trace_descriptor >= 0 && trace_lines != nullptr && trace_size > 0) {
        put(trace_descriptor, trace_lines, trace_size);
        trace_size = 0;
    }
    Line line;
    const bool in_module = !on_bench_thread || scene.what != nullptr;
    line.add("tarnwick-bench: the ");
    line.add(in_module ? "module" : "bench");
    line.add(" crashed (");
    line.add(fault);
    line.add(")");
    if (!on_bench_thread) {
        line.add(" in a thread of its own");
    } else if (scene.what != nullptr) {
        line.add(" in the ");
        line.add(scene.what);
        if (scene.label != nullptr) {
            line.add(" (");
            line.add(scene.label);
            line.add(" ");
            line.add_number(static_cast<unsigned long long>(scene.number));
            line.add(")");
        }
        if (scene.gauge != nullptr) {
            line.add(" of the gauge '");
            line.add(scene.gauge);
            line.add("'");
        }
    }
    if (script_name != nullptr && script_line_number > 0) {
        line.add(", at line ");
        line.add_number(script_line_number);
        line.add(" of ");
        line.add(script_name);
    }
    line.text[line.size++] = '\n';
    put(STDERR_FILENO, line.text, line.size);
}

}  // namespace tarnwick::crash
