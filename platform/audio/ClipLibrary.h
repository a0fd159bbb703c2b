#pragma once
// The clips a game can name: one per recipe in content/sounds (the clip's name is
// the file name without ".json"), plus any that code adds. Recipes are read and
// checked up front; their samples are made on first use and then kept, and with a
// cache (the data folder's) kept on disk too, so a recipe is synthesised once.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipCache.h"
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

    // `key`: the recipe's cache key (ClipCache::KeyOf its file); 0 keeps it out of the cache.
    void Add(const std::string& name, SoundRecipe recipe, uint64_t key = 0);
    void Add(std::shared_ptr<const AudioClip> clip);
    void SetCache(ClipCache cache) { cache_ = std::move(cache); }

    bool Has(const std::string& name) const;
    // The clip's samples: kept, read from the cache, or made now (and cached); nullptr
    // for an unknown name.
    std::shared_ptr<const AudioClip> Get(const std::string& name);
    // The clip without its samples when they are not made yet: its name, rate, loop and
    // length, all a backend without a device needs. nullptr for an unknown name.
    std::shared_ptr<const AudioClip> Describe(const std::string& name);
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::unique_ptr<SoundRecipe> recipe;
        uint64_t key = 0;
        std::shared_ptr<const AudioClip> clip;
        std::shared_ptr<const AudioClip> described;
    };
    std::map<std::string, Entry> entries_;
    ClipCache cache_;
    std::set<std::string> refused_;  // names of recipe files that were refused
    bool folderLost_ = false;        // every name was lost with its folder
    std::string folderMissing_;      // the line for a missing folder, until it is said
};

}  // namespace fb
