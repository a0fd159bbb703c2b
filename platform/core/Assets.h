#pragma once
// References to content by name: object templates, sound clips and images. The
// names are checked when a scene or template is loaded; the owning system (the
// template library, audio, rendering) turns a name into the thing itself.

#include <string>

namespace fb {

struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

struct ClipRef {
    std::string name;
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const ClipRef&) const = default;
};

struct ImageRef {
    std::string name;
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const ImageRef&) const = default;
};

}  // namespace fb
