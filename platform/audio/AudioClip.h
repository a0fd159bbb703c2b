#pragma once
// A sound ready to play: mono 16-bit samples at one sample rate, made by the
// synthesiser from a recipe (or handed in by code, as tests do).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fb {

struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<int16_t> samples;
    bool seamless = false;  // made to loop: its end joins its start
    // A clip described, its samples not made (all a device-less backend needs): how many
    // there would be.
    size_t described = 0;

    size_t Frames() const { return samples.empty() ? described : samples.size(); }
    double Duration() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

}  // namespace fb
