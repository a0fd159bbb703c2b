/*
 * Shows a list of entries through a fixed set of reused row buttons and reports the one chosen.
 * OnStart makes the rows and connects the buttons once; Show replaces the entries and returns to
 * the top. Fill then writes the entries in view into the rows, and has to run again after every
 * change of the entries or the scroll position. A click goes through Choose, which turns the row's
 * place into an entry, hides the panel and raises Picked.
 */
#include "game/editor/LevelPicker.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& LevelPicker::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelPicker>("LevelPicker")
                                         .Field("Title", &LevelPicker::Title)
                                         .Field("Items", &LevelPicker::Items)
                                         .Field("ItemTemplate", &LevelPicker::ItemTemplate)
                                         .Field("ItemHeight", &LevelPicker::ItemHeight)
                                         .Field("ItemsShown", &LevelPicker::ItemsShown)
                                         .Field("UpButton", &LevelPicker::UpButton)
                                         .Field("DownButton", &LevelPicker::DownButton)
                                         .Field("CancelButton", &LevelPicker::CancelButton)
                                         .Private("_title", &LevelPicker::_title);
    return type;
}

void LevelPicker::OnStart() {
    _rows.Make(GetEngine(), Items.get(), ItemTemplate, std::max(0, ItemsShown), ItemHeight);
    for (int i = 0; i < _rows.Capacity(); ++i) {
        fb::GameObject* row = _rows.Row(i);
        if (auto* button = row ? row->GetComponent<fb::Button>() : nullptr) {
            // The handler keeps the row's place, not an entry, because the same button stands for
            // different entries as the list scrolls.
            button->Clicked.Add(Lifetime(), [this, i](fb::Button&, const fb::EventArgs&) { Choose(i); });
        }
    }
    auto page = [this](const fb::Ref<fb::Button>& button, int by) {
        if (fb::Button* b = button.get()) b->Clicked.Add(Lifetime(), [this, by](fb::Button&, const fb::EventArgs&) { Scroll(by); });
    };
    // A page moves one row less than is shown, so one entry stays in view for orientation: with 8
    // rows the step is 7. The lower bound of 1 keeps the buttons moving when only one row is
    // shown.
    page(UpButton, -std::max(1, ItemsShown - 1));
    page(DownButton, std::max(1, ItemsShown - 1));
    if (fb::Button* cancel = CancelButton.get()) {
        cancel->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { Hide(); });
    }
    // If Show was called before the rows were made, its entries are drawn here; with no entries
    // this hides the rows and the paging buttons.
    Fill();
}

void LevelPicker::Show(const std::string& title, std::vector<Entry> entries) {
    _entries = std::move(entries);
    _title = title;
    Object().SetActive(true);
    // Scrolling back by First() lands on 0, which is in range whatever the old entry count was;
    // Fill sets the new count.
    _rows.Scroll(-_rows.First());
    Fill();
}

void LevelPicker::Hide() { Object().SetActive(false); }

bool LevelPicker::Showing() const { return Object().ActiveInHierarchy(); }

void LevelPicker::Scroll(int rows) {
    if (_rows.Scroll(rows)) Fill();
}

void LevelPicker::Fill() {
    if (fb::UiText* title = Title.get()) title->text = _title;
    // Has to come before the loop, since it pulls First() back into range and Shown() depends on
    // both.
    _rows.SetEntries(static_cast<int>(_entries.size()));
    for (int i = 0; i < _rows.Shown(); ++i) {
        const Entry& e = _entries[static_cast<size_t>(_rows.First() + i)];
        fb::GameObject* row = _rows.Row(i);
        row->SetName("Pick_" + e.key);
        fb::GameObject* text = row->FindChild("Text");
        if (auto* label = text ? text->GetComponent<fb::UiText>() : nullptr) label->text = e.caption;
    }
    _rows.ShowFilled();
    // The paging buttons appear only when the entries do not all fit: 8 entries in 8 rows need
    // none, 9 do.
    const bool paged = static_cast<int>(_entries.size()) > _rows.Capacity();
    if (fb::Button* up = UpButton.get()) up->Object().SetActive(paged);
    if (fb::Button* down = DownButton.get()) down->Object().SetActive(paged);
}

void LevelPicker::Choose(int shownRow) {
    // With First() at 7, a click on row 2 means entry 9.
    const int index = _rows.First() + shownRow;
    if (index < 0 || index >= static_cast<int>(_entries.size())) return;
    PickedArgs args;
    // The key is copied and the panel hidden before the event is raised, so a handler may call
    // Show again: its new entries do not disturb the key, and the panel stays open.
    args.key = _entries[static_cast<size_t>(index)].key;
    Hide();
    Picked.Raise(*this, args);
}

}  // namespace game
