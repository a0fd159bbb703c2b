#include "platform/anim/AnimTypes.h"

#include <filesystem>

#include "platform/anim/AnimationController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeInfo.h"
#include "platform/data/GuardedFile.h"

namespace fb {
namespace {

// Every animation file is read before the first frame, so a broken one stops the start, not a level.
void CheckAnimations(const std::string& contentDir, std::vector<std::string>& problems) {
    const std::string folder = contentDir + "/animations";
    const FolderEntries listed = GuardedFile::List(folder, ".json");
    if (listed.status == FolderEntries::Status::Unreadable) {
        problems.push_back(folder + ": the folder cannot be read: " + listed.why);
        return;
    }
    for (const std::string& file : listed.files) {
        std::string error;
        const std::string name = std::filesystem::path(file).stem().string();
        if (!AnimationController::Load(contentDir, name, error)) problems.push_back(error);
    }
}

}  // namespace

void RegisterAnimTypes() {
    TypeRegistry::Global().Add<Animator>();
    Engine::AddContentCheck("animations", CheckAnimations);
}

}  // namespace fb
