#pragma once
// Turns a sound recipe into samples. Deterministic: the samples depend on the
// recipe alone (noise comes from a generator of its own, seeded from the recipe's
// seed and the voice's place in the recipe), so the same recipe gives the same
// samples bit for bit, whatever was rendered before.

#include <cstddef>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundRecipe.h"

namespace fb {

class Synthesizer {
public:
    static AudioClip Render(const SoundRecipe& recipe, std::string name = {});
    // How many samples Render makes, without making them.
    static size_t Frames(const SoundRecipe& recipe);
};

}  // namespace fb
