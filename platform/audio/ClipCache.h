#pragma once
// Clips made from recipes, kept in the data folder so a sound is synthesised once: one
// file per clip ("<folder>/<name>.clip") holding the key of the recipe it was made from
// (the recipe file's bytes hashed with the synthesiser's version), its samples and a
// checksum of the whole. A file that is missing, short, damaged or made from another
// recipe reads as no clip, and the next store writes over it (atomically).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace fb {

class ClipCache {
public:
    // No folder: nothing is kept.
    explicit ClipCache(std::string folder = {}) : folder_(std::move(folder)) {}

    bool Enabled() const { return !folder_.empty(); }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name + ".clip"; }

    // The key of a recipe given as its file's bytes; change kSynthesizerVersion when the
    // synthesiser makes other samples from the same recipe.
    static uint64_t KeyOf(std::string_view recipeBytes);

    // The clip kept for `name` if it was made from the recipe with `key`; nullptr otherwise.
    std::shared_ptr<const AudioClip> Load(const std::string& name, uint64_t key) const;
    // Keeps `clip` for the recipe with `key`; false (and `error`) when it cannot be written.
    bool Store(const AudioClip& clip, uint64_t key, std::string& error) const;

private:
    std::string folder_;
};

}  // namespace fb
