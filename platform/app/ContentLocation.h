#pragma once
// Where the game's content is when --content does not say: next to an installed
// binary (PREFIX/bin/flingball uses PREFIX/share/flingball), else the
// source tree the build came from. Either way it does not depend on the working
// directory.

#include <string>

namespace fb {

// The content folder of an installed program at EXE (its path), or empty when
// there is none.
std::string InstalledContentDir(const std::string& executable);

std::string DefaultContentDir();

}  // namespace fb
