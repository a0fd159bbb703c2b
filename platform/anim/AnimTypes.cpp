#include "platform/anim/AnimTypes.h"

#include <algorithm>
#include <filesystem>

#include "platform/anim/AnimationController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeInfo.h"

namespace fb {
namespace {

// Every animation file is read before the first frame, so a broken one stops the start, not a level.
void CheckAnimations(const std::string& contentDir, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(contentDir + "/animations", ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string error;
        if (!AnimationController::Load(contentDir, file.stem().string(), error)) problems.push_back(error);
    }
}

}  // namespace

void RegisterAnimTypes() {
    TypeRegistry::Global().Add<Animator>();
    Engine::AddContentCheck("animations", CheckAnimations);
}

}  // namespace fb
