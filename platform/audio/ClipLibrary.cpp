/*
 * Maps clip names to entries that hold either a recipe or samples handed in by code, and makes
 * samples from a recipe only on demand. LoadFolder fills the entries through Add and notes what it
 * had to refuse, which Reported answers from later. Get tries memory, then the disk cache, and
 * renders last; Describe gives a clip's rate and length without rendering. Until SetCache supplies
 * a cache with a folder, Get works without the disk.
 */
#include "platform/audio/ClipLibrary.h"

#include <filesystem>

#include "platform/audio/Synthesizer.h"
#include "platform/base/Log.h"
#include "platform/data/ContentCatalog.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"

namespace fb {

std::vector<std::string> ClipLibrary::LoadFolder(const std::string& folder) {
    std::vector<std::string> errors;
    FolderEntries listed = GuardedFile::List(folder, ".json", kMaxFiles);
    if (!listed.Ok()) {
        folderLost_ = true;
        if (listed.status == FolderEntries::Status::Missing) {
            // Content without sounds is no fault until something asks for one.
            folderMissing_ = folder + ": the folder is missing; the game plays without its sounds";
        } else {
            errors.push_back(folder + ": the folder cannot be read (" + listed.why + "); the game plays without its sounds");
        }
        return errors;
    }
    if (listed.files.size() > kMaxFiles) {
        errors.push_back(folder + " holds more than " + std::to_string(kMaxFiles) + " sounds; the first " +
                         std::to_string(kMaxFiles) + " are used");
        listed.files.resize(kMaxFiles);
    }
    for (const std::string& file : listed.files) {
        std::string name = std::filesystem::path(file).stem().string();
        if (!IsSafeContentName(name)) {
            errors.push_back(file + ": not a usable clip name (letters, digits, '_', '-', '.')");
            continue;
        }
        try {
            SoundRecipe recipe = SoundRecipe::Load(file);
            const FileBytes bytes = GuardedFile::Read(file, JsonLimits::kMaxBytes);
            // The key comes from the file's raw bytes, so even a change of spacing leads to a new
            // rendering. If this second read fails, key 0 keeps the clip in memory only.
            Add(name, std::move(recipe), bytes.Ok() ? ClipCache::KeyOf(bytes.bytes) : 0);
        } catch (const RecipeError& e) {
            refused_.insert(name);
            errors.push_back(e.what());
        }
    }
    return errors;
}

bool ClipLibrary::Reported(const std::string& name) {
    if (!folderLost_) return refused_.count(name) != 0;
    // Clearing the line after logging it makes later calls silent, while they still return true
    // for whatever name is asked.
    if (!folderMissing_.empty()) {
        Log::Line(folderMissing_);
        folderMissing_.clear();
    }
    return true;
}

void ClipLibrary::Add(const std::string& name, SoundRecipe recipe, uint64_t key) {
    Entry& e = entries_[name];
    e.recipe = std::make_unique<SoundRecipe>(std::move(recipe));
    e.key = key;
    // Both results of an earlier entry under this name are dropped, or Get and Describe would go
    // on answering with the replaced sound.
    e.clip.reset();
    e.described.reset();
}

void ClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    Entry& e = entries_[clip->name];
    e.recipe.reset();
    e.key = 0;
    e.described.reset();
    e.clip = std::move(clip);
}

bool ClipLibrary::Has(const std::string& name) const { return entries_.count(name) != 0; }

std::shared_ptr<const AudioClip> ClipLibrary::Get(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    // A clip added by code has no recipe, so its samples are returned as they are and the cache is
    // never consulted.
    if (e.clip || !e.recipe) return e.clip;
    if (e.key != 0) e.clip = cache_.Load(name, e.key);
    if (e.clip) return e.clip;
    auto made = std::make_shared<const AudioClip>(Synthesizer::Render(*e.recipe, name));
    std::string error;
    // A failed store costs only a rendering at a later start: the clip just made is still kept and
    // returned.
    if (e.key != 0 && !cache_.Store(*made, e.key, error)) Log::Line("sound cache: " + error);
    e.clip = std::move(made);
    return e.clip;
}

std::shared_ptr<const AudioClip> ClipLibrary::Describe(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    // Once Get has made the samples, the real clip is returned in place of the description.
    if (e.clip || !e.recipe) return e.clip;
    if (!e.described) {
        auto d = std::make_shared<AudioClip>();
        d->name = name;
        d->sampleRate = e.recipe->sampleRate;
        d->seamless = e.recipe->loop;
        d->described = Synthesizer::Frames(*e.recipe);
        e.described = std::move(d);
    }
    return e.described;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : entries_) out.push_back(name);
    return out;
}

}  // namespace fb
