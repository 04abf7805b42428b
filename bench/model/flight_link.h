// Binds the flight model to the bench's host: the model's variables go into the host
// before each frame and the module's key events go to the model.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "bench/core/host.h"
#include "bench/core/host_observer.h"
#include "bench/model/flight_model.h"

namespace tarnwick::bench {

class ModelLink : public HostObserver {
public:
    explicit ModelLink(Host& host) : host_(host) {}

    // `model winch`: a new glider at rest on the start, its variables in the host now;
    // the page may plan a failure of the launch.
    void start(const WinchSite& site, const LaunchFailure& failure = {});
    // `model off`: the variables keep their values and are the script's again.
    void stop() { model_.reset(); }
    // A `var` command: the script's value holds for this token until the next `model`.
    void pin(uint32_t token);
    // The model answers the token again.
    void unpin(uint32_t token);
    bool running() const { return model_.has_value(); }
    // The model while it runs (a visitor's stick, the page's side view), else null.
    FlightModel* flight() { return model_ ? &*model_ : nullptr; }
    const FlightModel* flight() const { return model_ ? &*model_ : nullptr; }
    // Before each frame: fly the frame's milliseconds and copy the variables in.
    void before_frame(int64_t ms);

    void key_event(uint32_t id, int32_t value) override;

private:
    void copy_variables();

    Host& host_;
    std::optional<FlightModel> model_;
    std::set<uint32_t> pinned_;
};

}  // namespace tarnwick::bench
