// What the host last took from a gauge's callbacks: enough to draw the gauge.
#pragma once

#include <map>
#include <string>

#include "module/host_interface.h"

namespace tarnwick::bench {

struct GaugePicture {
    const GAUGEHDR* header = nullptr;
    // The value each icon's callback returned; an icon not yet updated shows picture 0.
    std::map<const ELEMENT_HEADER*, double> icon_values;
    // The text each string element holds; an element not yet updated shows none.
    std::map<const ELEMENT_HEADER*, std::string> texts;

    bool operator==(const GaugePicture&) const = default;
};

}  // namespace tarnwick::bench
