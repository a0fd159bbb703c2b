#pragma once
// The clips a game can name: one per recipe in content/sounds (the clip's name is
// the file name without ".json"), plus any that code adds. Recipes are read and
// checked up front; their samples are made on first use and then kept.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundRecipe.h"

namespace fb {

class ClipLibrary {
public:
    // Reads every NAME.json in `folder` (at most kMaxFiles). A refused recipe is left out and
    // its message (file, JSON path, what is wrong) returned, as is one for a folder that cannot
    // be read; a missing folder holds no clips, and is said once, when a clip is first asked
    // for. Either way the names the fault costs are Reported, and scenes that name them play
    // without that sound.
    std::vector<std::string> LoadFolder(const std::string& folder);
    static constexpr size_t kMaxFiles = 1024;

    // A clip whose absence is said (now, for the first clip a missing folder costs) or was said:
    // its recipe was refused, or its folder is missing or cannot be read.
    bool Reported(const std::string& name);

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
    std::set<std::string> refused_;  // names of recipe files that were refused
    bool folderLost_ = false;        // every name was lost with its folder
    std::string folderMissing_;      // the line for a missing folder, until it is said
};

}  // namespace fb
