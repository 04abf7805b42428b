// Binds the flight model and the timeline to the bench's host: the model's variables go
// into the host before each frame and the module's key events go to the model; the
// timeline reads what the host shows.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "bench/model/flight_model.h"
#include "bench/core/host.h"
#include "bench/core/host_observer.h"
#include "bench/model/timeline.h"

namespace tarnwick::bench {

class ModelLink : public HostObserver {
public:
    explicit ModelLink(Host& host) : host_(host) {}

    // `model winch`: a new glider at rest on the start, its variables in the host now.
    void start(const WinchSite& site);
    // `model off`: the variables keep their values and are the script's again.
    void stop() { model_.reset(); }
    // A `var` command: the script's value holds for this token until the next `model`.
    void pin(uint32_t token);
    // Before each frame: fly the frame's milliseconds and copy the variables in.
    void before_frame(int64_t ms);

    void key_event(uint32_t id, int32_t value) override;

private:
    void copy_variables();

    Host& host_;
    std::optional<FlightModel> model_;
    std::set<uint32_t> pinned_;
};

class TimelineLink : public HostObserver {
public:
    TimelineLink(Host& host, Timeline::RowSink sink) : host_(host), timeline_(std::move(sink)) {}

    void frame_begins() override;
    void frame_ends() override { timeline_.end_frame(); }
    void icon(std::string_view gauge, double value) override { timeline_.icon(gauge, value); }
    void text(std::string_view gauge, std::size_t index, double value) override { timeline_.text(gauge, index, value); }
    void key_event(uint32_t id, int32_t value) override { timeline_.event(id, value); }

private:
    Host& host_;
    Timeline timeline_;
};

}  // namespace tarnwick::bench
