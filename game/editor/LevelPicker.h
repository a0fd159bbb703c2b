#pragma once
// A panel that lists levels to open, a page at a time: the player's own levels and copies of
// the shipped levels that are unlocked. A tap on an entry raises `Picked` with its key and
// closes the panel; Cancel (or Escape, which the editor passes on) closes it. Each entry's
// button is named "Pick_" + its key, so scripts can click it.
//
// Entries come from ItemTemplate: a button anchored to the top of Items with a child "Text".

#include <string>
#include <vector>

#include "game/editor/PagedRows.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace fb {
class Button;
class UiText;
}  // namespace fb

namespace game {

struct PickedArgs : fb::EventArgs {
    std::string key;
};

class LevelPicker : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    struct Entry {
        std::string key;
        std::string caption;
    };

    fb::Ref<fb::UiText> Title;
    fb::Ref<fb::GameObject> Items;
    fb::TemplateRef ItemTemplate;
    float ItemHeight = 52;
    int ItemsShown = 8;
    fb::Ref<fb::Button> UpButton;
    fb::Ref<fb::Button> DownButton;
    fb::Ref<fb::Button> CancelButton;

    fb::Event<LevelPicker, PickedArgs> Picked;

    void Show(const std::string& title, std::vector<Entry> entries);
    void Hide();
    bool Showing() const;
    void Scroll(int rows);

protected:
    void OnStart() override;

private:
    void Fill();
    void Choose(int shownRow);

    std::vector<Entry> _entries;
    std::string _title;
    PagedRows _rows;
};

}  // namespace game
