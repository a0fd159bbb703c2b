#include "platform/audio/ClipLibrary.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/Synthesizer.h"
#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/ContentCatalog.h"

namespace fb {

std::vector<std::string> ClipLibrary::LoadFolder(const std::string& folder) {
    std::vector<std::string> errors;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return errors;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string name = file.stem().string();
        if (!IsSafeContentName(name)) {
            errors.push_back(file.string() + ": not a usable clip name (letters, digits, '_', '-', '.')");
            continue;
        }
        try {
            SoundRecipe recipe = SoundRecipe::Load(file.string());
            std::string bytes, error;
            Add(name, std::move(recipe), AtomicFile::ReadAll(file.string(), bytes, error) ? ClipCache::KeyOf(bytes) : 0);
        } catch (const RecipeError& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

void ClipLibrary::Add(const std::string& name, SoundRecipe recipe, uint64_t key) {
    Entry& e = entries_[name];
    e.recipe = std::make_unique<SoundRecipe>(std::move(recipe));
    e.key = key;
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
    if (e.clip || !e.recipe) return e.clip;
    if (e.key != 0) e.clip = cache_.Load(name, e.key);
    if (e.clip) return e.clip;
    auto made = std::make_shared<const AudioClip>(Synthesizer::Render(*e.recipe, name));
    std::string error;
    if (e.key != 0 && !cache_.Store(*made, e.key, error)) Log::Line("sound cache: " + error);
    e.clip = std::move(made);
    return e.clip;
}

std::shared_ptr<const AudioClip> ClipLibrary::Describe(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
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
