#pragma once
// The property panel: one row for each field of the selected object, a label and a text field
// with the value, a page at a time (the panel's arrows and the wheel over it turn the pages).
// The editor says which rows there are (from the components' field tables); a value typed
// and confirmed (Return, or leaving the field changed) comes back as `Changed` with the row's
// key, for the editor to check and apply. Each row's field is named "Field_" + its key (a '/'
// in the key as '.'), so scripts can click it.
//
// Rows come from RowTemplate: a RectTransform anchored to the top of Rows, with the children
// "Label" (UiText) and "Value" (TextInput).

#include <string>
#include <vector>

#include "game/editor/PagedRows.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace fb {
class Button;
class TextInput;
class UiText;
}  // namespace fb

namespace game {

struct PropertyArgs : fb::EventArgs {
    std::string key;
    std::string text;
};

class PropertyPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    struct Property {
        std::string key;
        std::string label;
        std::string value;
        bool editable = true;
        bool isText = false;  // the value is a string, shown as it stands
        bool header = false;  // a heading (a component's name) with no value
    };

    fb::Ref<fb::UiText> Title;
    fb::Ref<fb::GameObject> Rows;
    fb::TemplateRef RowTemplate;
    float RowHeight = 34;
    int RowsShown = 12;
    fb::Color HeaderColor{0.45f, 0.25f, 0.6f, 1};
    fb::Ref<fb::Button> UpButton;
    fb::Ref<fb::Button> DownButton;

    fb::Event<PropertyPanel, PropertyArgs> Changed;

    // Shows these rows; the page stays where it was when the keys are the same as before.
    void Show(const std::string& title, std::vector<Property> properties);
    const std::vector<Property>& Properties() const { return _properties; }
    void Scroll(int rows);
    // The name a row's field goes by.
    static std::string FieldName(const std::string& key);

protected:
    void OnStart() override;

private:
    void Fill();
    void Confirm(int shownRow);

    std::vector<Property> _properties;
    fb::Color _labelColor;
    std::string _title;
    PagedRows _rows;
};

}  // namespace game
