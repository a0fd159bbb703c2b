#pragma once
// The folder that holds the player's saved files.

#include <string>

namespace fb {

class DataFolder {
public:
    // $XDG_DATA_HOME/flingball when that variable holds an absolute path, else
    // $HOME/.local/share/flingball (the home folder from the user database when HOME is unset).
    // Empty when no home folder can be found.
    static std::string DefaultPath();

    // The folder to use: `overridePath` when it is not empty (the --data-dir option), else
    // DefaultPath(). It is created with its parents when missing. Trailing slashes are dropped, so
    // file names beginning with "/" can be appended. On failure returns false with the reason.
    static bool Resolve(const std::string& overridePath, std::string& folder, std::string& error);
};

}  // namespace fb
