#pragma once
// Reads content/project.json into the core's ProjectSettings.

#include <memory>
#include <string>

#include "platform/core/ProjectSettings.h"

namespace fb {

// A missing file gives the defaults. Throws LoadError for a bad one.
std::unique_ptr<ProjectSettings> ReadProjectFile(const std::string& file);

}  // namespace fb
