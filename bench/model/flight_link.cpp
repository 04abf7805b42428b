#include "bench/model/flight_link.h"

namespace tarnwick::bench {

void ModelLink::start(const WinchSite& site, const LaunchFailure& failure)
{
    model_.emplace(site, failure);
    pinned_.clear();
    copy_variables();
}

void ModelLink::pin(uint32_t token)
{
    if (model_) {
        pinned_.insert(token);
    }
}

void ModelLink::unpin(uint32_t token)
{
    if (pinned_.erase(token) != 0 && model_) {
        copy_variables();
    }
}

void ModelLink::before_frame(int64_t ms)
{
    if (model_) {
        model_->advance(ms);
        copy_variables();
    }
}

void ModelLink::key_event(uint32_t id, int32_t value)
{
    if (model_) {
        model_->key_event(id, value);
    }
}

void ModelLink::copy_variables()
{
    for (const uint32_t token : FlightModel::tokens) {
        if (pinned_.count(token) == 0) {
            host_.set_var(token, *model_->value(token));
        }
    }
}

}  // namespace tarnwick::bench
