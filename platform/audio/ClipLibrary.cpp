/*
 * Maps clip names to entries that hold a recipe, finished samples, or both. LoadFolder fills the
 * map from files and Add from code; Get renders a recipe's samples on first request and keeps them
 * in the entry, so later calls share one clip. Adding under a name already present replaces what
 * it held.
 */
#include "platform/audio/ClipLibrary.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/Synthesizer.h"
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
    // Directory order is unspecified; sorting gives the messages a stable order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Only the last extension goes: "a.b.json" becomes "a.b".
        std::string name = file.stem().string();
        if (!IsSafeContentName(name)) {
            errors.push_back(file.string() + ": not a usable clip name (letters, digits, '_', '-', '.')");
            continue;
        }
        try {
            Add(name, SoundRecipe::Load(file.string()));
        } catch (const RecipeError& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

void ClipLibrary::Add(const std::string& name, SoundRecipe recipe) {
    Entry& e = entries_[name];
    e.recipe = std::make_unique<SoundRecipe>(std::move(recipe));
    // Drops samples rendered from an earlier recipe, or Get would go on returning them; callers
    // still holding the old clip keep it.
    e.clip.reset();
}

void ClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    Entry& e = entries_[clip->name];
    e.recipe.reset();
    e.clip = std::move(clip);
}

bool ClipLibrary::Has(const std::string& name) const { return entries_.count(name) != 0; }

std::shared_ptr<const AudioClip> ClipLibrary::Get(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    if (!e.clip && e.recipe) e.clip = std::make_shared<const AudioClip>(Synthesizer::Render(*e.recipe, name));
    return e.clip;
}

void ClipLibrary::RenderAll() {
    // Get adds no entries, so it does not disturb the walk over the map.
    for (auto& [name, e] : entries_) Get(name);
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : entries_) out.push_back(name);
    return out;
}

}  // namespace fb
