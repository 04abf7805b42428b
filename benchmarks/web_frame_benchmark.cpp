// The panel frame of frame_benchmark's BM_PanelFrame, with the same harness, in
// WebAssembly under node: the module built for the web, loaded with dlopen. Prints one
// line per phase, "BM_PanelFrame/PHASE NS", the mean time of a frame in nanoseconds.
// usage: node web_frame_benchmark.js [MODULE.wasm] [SECONDS per phase]
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "benchmarks/panel_frame.h"

using namespace panel_frame;

namespace {

volatile double sink = 0.0;

// Frames in runs of 2048, as the native benchmark restarts a pull every 2048 frames
// (untimed), until `seconds` of timed frames.
double nanoseconds_per_frame(Module& m, Phase phase, double seconds)
{
    enter(m, phase);
    double timed_ms = 0.0;
    int64_t frames = 0;
    while (timed_ms < seconds * 1000.0) {
        const double start = emscripten_get_now();
        double sum = 0.0;
        for (int i = 0; i < 2048; ++i) {
            host_frame(phase, ++frames);
            sum += m.panel_frame();
        }
        timed_ms += emscripten_get_now() - start;
        sink = sink + sum;
        if (phase == PULL) {
            m.click(2);
            m.click(1);
        }
    }
    return timed_ms * 1e6 / static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv)
{
    Module& m = module(argc > 1 ? argv[1] : "tarnwick.wasm");
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    nanoseconds_per_frame(m, PULL, seconds / 4);  // warm-up: the engine's optimising tier
    for (const Phase phase : {IDLE, PULL, RELEASE}) {
        std::printf("BM_PanelFrame/%d %.1f\n", static_cast<int>(phase),
                    nanoseconds_per_frame(m, phase, seconds));
    }
    return 0;
}
