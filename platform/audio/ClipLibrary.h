#pragma once
// The clips a game can name: one per recipe in content/sounds (the clip's name is
// the file name without ".json"), plus any that code adds. Recipes are read and
// checked up front; their samples are made on first use and then kept.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundRecipe.h"

namespace fb {

class ClipLibrary {
public:
    // Reads every NAME.json in `folder`. A refused recipe is left out and its message
    // (file, JSON path, what is wrong) returned. A missing folder holds no clips.
    std::vector<std::string> LoadFolder(const std::string& folder);

    void Add(const std::string& name, SoundRecipe recipe);
    void Add(std::shared_ptr<const AudioClip> clip);

    bool Has(const std::string& name) const;
    // The clip's samples, made now if need be; nullptr for an unknown name.
    std::shared_ptr<const AudioClip> Get(const std::string& name);
    // Makes every clip's samples now (so the first play of each does not wait).
    void RenderAll();
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::unique_ptr<SoundRecipe> recipe;
        std::shared_ptr<const AudioClip> clip;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace fb
