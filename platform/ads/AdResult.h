#pragma once
// How one shown advert ended, as the advert service reports it.

#include <functional>

namespace fb {

enum class AdResult { Finished, Skipped, Failed };

inline const char* AdResultName(AdResult result) {
    switch (result) {
        case AdResult::Finished: return "finished";
        case AdResult::Skipped: return "skipped";
        case AdResult::Failed: return "failed";
    }
    return "failed";
}

using AdResultCallback = std::function<void(AdResult)>;

}  // namespace fb
