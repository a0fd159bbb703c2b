#pragma once
// The part of `--help` a new player reads first: how to play, how to quit, and
// the scenes that `--scene` takes (read from the content folder in use).

#include <string>
#include <vector>

namespace fb {

// Scene names in CONTENT/scenes, sorted; empty when the folder cannot be read.
std::vector<std::string> SceneNames(const std::string& contentDir);

std::string HowToPlayText(const std::string& contentDir);

}  // namespace fb
