/*
 * Keeps a window of Capacity() reused rows over a longer list. first_ is the entry in the top row,
 * and both SetEntries and Scroll clamp it so that the window stays within the list.
 */
#include "game/editor/PagedRows.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace game {

void PagedRows::Make(fb::Engine& engine, fb::GameObject* container, const fb::TemplateRef& rowTemplate, int count,
                     float height) {
    rows_.clear();
    if (!container || rowTemplate.empty()) return;
    for (int i = 0; i < count; ++i) {
        fb::GameObject* row = engine.Instantiate(rowTemplate);
        if (!row) return;
        row->SetParent(container, false);
        if (auto* rect = row->GetComponent<fb::RectTransform>()) {
            // Rows run downwards from the template's own x: with a height of 52, row 3 sits at y =
            // -156.
            rect->anchoredPosition = {rect->anchoredPosition.x, -height * static_cast<float>(i)};
            rect->Refresh();
        }
        rows_.push_back(row->Self());
    }
    ShowFilled();
}

void PagedRows::SetEntries(int entries) {
    entries_ = std::max(0, entries);
    // With 20 entries and 8 rows the last start is 12; if the list shrinks to 5, it becomes 0.
    first_ = std::clamp(first_, 0, std::max(0, entries_ - Capacity()));
}

bool PagedRows::Scroll(int rows) {
    const int before = first_;
    first_ = std::clamp(first_ + rows, 0, std::max(0, entries_ - Capacity()));
    return first_ != before;
}

int PagedRows::Shown() const { return std::clamp(entries_ - first_, 0, Capacity()); }

fb::GameObject* PagedRows::Row(int shown) const {
    return shown >= 0 && shown < Capacity() ? rows_[static_cast<size_t>(shown)].get() : nullptr;
}

void PagedRows::ShowFilled() const {
    for (int i = 0; i < Capacity(); ++i) {
        // Rows are held as references, so one that no longer resolves is skipped.
        if (fb::GameObject* row = Row(i)) row->SetActive(i < Shown());
    }
}

}  // namespace game
