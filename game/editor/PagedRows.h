#pragma once
// A list shown a page at a time in rows made once from a template under a container, each
// row `height` canvas units below the one before from the container's top. The owner fills
// the rows in view with entries First() to First() + Shown() - 1.

#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Ref.h"

namespace fb {
class Engine;
class GameObject;
}  // namespace fb

namespace game {

class PagedRows {
public:
    // Makes `count` rows of `rowTemplate` under `container` (nothing without either).
    void Make(fb::Engine& engine, fb::GameObject* container, const fb::TemplateRef& rowTemplate, int count,
              float height);
    // How many entries there are; the page stays within them.
    void SetEntries(int entries);
    // Moves the page by `rows`; false when it was at that end already.
    bool Scroll(int rows);
    int First() const { return first_; }
    int Shown() const;                 // entries in view
    int Capacity() const { return static_cast<int>(rows_.size()); }
    fb::GameObject* Row(int shown) const;  // the row in view at that place; null past the rows
    // Shows the rows that hold entries and hides the rest.
    void ShowFilled() const;

private:
    std::vector<fb::Ref<fb::GameObject>> rows_;
    int entries_ = 0;
    int first_ = 0;
};

}  // namespace game
