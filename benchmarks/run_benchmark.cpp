// What a whole bench run costs, measured on the real program as a user runs it: the
// speed of a million-frame launch script with the flight model on and the trace written
// to a file, the peak memory of runs with every media option, and tools/demo. Run by
// tools/benchmark, which also builds a baseline to measure side by side:
//
//   run_benchmark [--bench PATH] [--baseline PATH] [--source DIR] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The speed script's trace, FNV-1a over its bytes: a faster bench must write the very
// same trace. A deliberate change of the trace (of the module or the flight model)
// changes this; tools/benchmark prints the new digest.
constexpr uint64_t expected_speed_trace_digest = 0x3908aa558fbccfbfULL;

constexpr int64_t frame_ms = 50;
constexpr int64_t speed_frames = 1'000'000;
constexpr int64_t media_frames = 10'000;

struct Setup {
    std::string bench = TARNWICK_BENCH_PATH;
    std::string baseline;
    std::string source = TARNWICK_SOURCE_DIR;
    fs::path work;
} setup;

std::map<std::string, uint64_t> digests;  // per bench label

struct Run {
    int status = -1;
    double seconds = 0.0;  // on the wall clock
    double cpu_seconds =
        0.0;  // of the processor, user and system: what other work on a shared machine leaves
    double peak_mib = 0.0;
};

// Runs a program with its standard output into `output` (empty: the null device) and
// its standard error kept in `errors`; the elapsed time and the peak memory of it and
// of what it ran.
Run run(const std::vector<std::string>& arguments, const fs::path& output,
        const std::vector<std::string>& env = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (setup.work / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Run result;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
        const auto seconds_of = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        };
        result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

std::string what_it_said()
{
    std::ifstream errors(setup.work / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(errors), {});
}

// Whole launches, one after another, with all four gauges and the flight model: the
// start at rest, the launch, the release, the tail and the lever's drop, then a new
// glider; `frames` frames of 50 ms in all.
fs::path launch_script(const std::string& name, int64_t frames)
{
    const fs::path path = setup.work / name;
    std::ofstream script(path);
    script << "install switch lamp setup display\n";
    constexpr int64_t launch_frames = 60 + 1100;
    int64_t left = frames;
    for (; left >= launch_frames; left -= launch_frames) {
        script << "model winch\nframe 60 " << frame_ms << "\nclick switch 10 10\nframe 1100 "
               << frame_ms << '\n';
    }
    if (left > 0) {
        script << "frame " << left << ' ' << frame_ms << '\n';
    }
    return path;
}

uint64_t digest_of(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    uint64_t hash = 0xcbf29ce484222325ULL;
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            hash = (hash ^ static_cast<uint8_t>(block[static_cast<std::size_t>(i)])) *
                   0x100000001b3ULL;
        }
    }
    return hash;
}

bool report(benchmark::State& state, const Run& result)
{
    if (result.status != 0) {
        state.SkipWithError(("the bench failed: " + what_it_said()).c_str());
        return false;
    }
    state.SetIterationTime(result.seconds);
    state.counters["peak_MiB"] = result.peak_mib;
    return true;
}

void speed(benchmark::State& state, std::string label, std::string bench)
{
    const fs::path script = launch_script("speed.tws", speed_frames);
    const fs::path trace = setup.work / ("speed-" + label + ".trace");
    for (auto _ : state) {
        const Run result = run({bench, "run", script.string()}, trace);
        if (!report(state, result)) {
            return;
        }
        const double simulated = static_cast<double>(speed_frames * frame_ms) / 1000.0;
        state.counters["x_real_time"] = simulated / result.seconds;
        state.counters["us_per_frame"] = result.seconds * 1e6 / static_cast<double>(speed_frames);
        state.counters["x_real_time_cpu"] = simulated / result.cpu_seconds;
        state.counters["us_per_frame_cpu"] =
            result.cpu_seconds * 1e6 / static_cast<double>(speed_frames);
    }
    digests[label] = digest_of(trace);
    fs::remove(trace);
}

void media(benchmark::State& state, std::string bench, std::string script,
           std::vector<std::string> options)
{
    const fs::path out = setup.work / "media";
    fs::create_directories(out);
    std::vector<std::string> arguments{bench, "run", script, "--output-dir", out.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (auto _ : state) {
        if (!report(state, run(arguments, out / "trace.txt"))) {
            return;
        }
    }
    fs::remove_all(out);
}

void tools_demo(benchmark::State& state)
{
    const fs::path build = fs::path(setup.bench).parent_path();
    for (auto _ : state) {
        const Run result = run({"/bin/bash", setup.source + "/tools/demo"}, {},
                               {"TARNWICK_BUILD_DIR=" + build.string(),
                                "TARNWICK_DEMO_OUT=" + (setup.work / "demo").string()});
        if (!report(state, result)) {
            return;
        }
    }
}

void register_for(const std::string& label, const std::string& bench)
{
    const std::vector<std::string> every_option = {"--animate",      "panel.png",   "--sound-track",
                                                   "track.wav",      "--timeline",  "timeline.png",
                                                   "--timeline-csv", "timeline.csv"};
    benchmark::RegisterBenchmark(("speed/launches_1000000_frames/" + label).c_str(), speed, label,
                                 bench)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark(("media/demo_every_option/" + label).c_str(), media, bench,
                                 setup.source + "/examples/demo.tws", every_option)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    // Older benches held every picture of an animation and took far more than ten
    // minutes here: this one is only run for the bench measured.
    if (label == "bench") {
        std::vector<std::string> at_100_fps = every_option;
        at_100_fps.insert(at_100_fps.end(), {"--fps", "100"});
        benchmark::RegisterBenchmark(
            ("media/launches_10000_frames_every_option_100fps/" + label).c_str(), media, bench,
            launch_script("media.tws", media_frames).string(), at_100_fps)
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc) {
            std::fprintf(stderr, "run_benchmark: %s needs a value\n", argv[i]);
            return 2;
        }
        std::string* target = option == "--bench"      ? &setup.bench
                              : option == "--baseline" ? &setup.baseline
                              : option == "--source"   ? &setup.source
                                                       : nullptr;
        if (target == nullptr) {
            std::fprintf(stderr, "run_benchmark: unknown option %s\n", argv[i]);
            return 2;
        }
        *target = argv[i + 1];
    }
    char work[] = "/tmp/tarnwick-run-benchmark-XXXXXX";
    if (::mkdtemp(work) == nullptr) {
        std::perror("run_benchmark");
        return 1;
    }
    setup.work = work;

    register_for("bench", setup.bench);
    if (!setup.baseline.empty()) {
        register_for("baseline", setup.baseline);
    }
    benchmark::RegisterBenchmark("tools_demo", tools_demo)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int status = 0;
    if (digests.count("bench") != 0) {
        const uint64_t digest = digests["bench"];
        std::printf("speed script trace digest: %016llx (%s)\n",
                    static_cast<unsigned long long>(digest),
                    digest == expected_speed_trace_digest ? "as expected" : "NOT the expected one");
        status = digest == expected_speed_trace_digest ? 0 : 1;
        if (digests.count("baseline") != 0) {
            std::printf("baseline's trace: %s\n",
                        digests["baseline"] == digest ? "byte for byte the same" : "different");
        }
    }
    fs::remove_all(setup.work);
    return status;
}
