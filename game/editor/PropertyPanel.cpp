/*
 * Shows a list of properties through a fixed set of rows and reports what the user types into
 * them. Show stores the list and Fill writes the part in view into the rows; scrolling moves that
 * part and fills again. A confirmed text leaves through Changed and is not stored here, so a new
 * value appears once the listener calls Show with it. Shown row i stands for property First() + i
 * throughout.
 */
#include "game/editor/PropertyPanel.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

// Fill renames the "Value" object to the field's name or "Heading", so the lookup by name works
// just until the first fill. After that the child with a TextInput is taken, the last one if there
// are several.
fb::TextInput* ValueOf(fb::GameObject* row) {
    fb::GameObject* value = row ? row->FindChild("Value") : nullptr;
    if (!value && row) {
        for (fb::GameObject* child : row->Children()) {
            if (child->GetComponent<fb::TextInput>()) value = child;
        }
    }
    return value ? value->GetComponent<fb::TextInput>() : nullptr;
}

fb::UiText* LabelOf(fb::GameObject* row) {
    fb::GameObject* label = row ? row->FindChild("Label") : nullptr;
    return label ? label->GetComponent<fb::UiText>() : nullptr;
}

}  // namespace

const fb::TypeInfo& PropertyPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PropertyPanel>("PropertyPanel")
                                         .Field("Title", &PropertyPanel::Title)
                                         .Field("Rows", &PropertyPanel::Rows)
                                         .Field("RowTemplate", &PropertyPanel::RowTemplate)
                                         .Field("RowHeight", &PropertyPanel::RowHeight)
                                         .Field("RowsShown", &PropertyPanel::RowsShown)
                                         .Field("UpButton", &PropertyPanel::UpButton)
                                         .Field("DownButton", &PropertyPanel::DownButton)
                                         .Field("HeaderColor", &PropertyPanel::HeaderColor)
                                         .Private("_title", &PropertyPanel::_title);
    return type;
}

std::string PropertyPanel::FieldName(const std::string& key) {
    std::string name = "Field_" + key;
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

void PropertyPanel::OnStart() {
    _rows.Make(GetEngine(), Rows.get(), RowTemplate, std::max(0, RowsShown), RowHeight);
    // Kept before the first Fill recolours anything: a row that showed a heading needs this colour
    // back when it shows a plain field.
    if (fb::UiText* label = LabelOf(_rows.Row(0))) _labelColor = label->color;
    for (int i = 0; i < _rows.Capacity(); ++i) {
        // The handlers capture the row's position, not a property, so they stay right when the
        // page moves. If both events come for one edit, the second finds the text equal to the
        // value, because Confirm ends in Fill, and does nothing.
        if (fb::TextInput* input = ValueOf(_rows.Row(i))) {
            input->Submitted.Add(Lifetime(), [this, i](fb::TextInput&, const fb::TextChangedArgs&) { Confirm(i); });
            input->EditEnded.Add(Lifetime(), [this, i](fb::TextInput&, const fb::TextChangedArgs&) { Confirm(i); });
        }
    }
    if (fb::Button* up = UpButton.get()) {
        // A page step keeps one row of the old page in view: 12 rows shown move by 11. The lower
        // bound of 1 keeps a panel of one row moving.
        up->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { Scroll(-std::max(1, RowsShown - 1)); });
    }
    if (fb::Button* down = DownButton.get()) {
        down->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { Scroll(std::max(1, RowsShown - 1)); });
    }
    Fill();
}

void PropertyPanel::Show(const std::string& title, std::vector<Property> properties) {
    // Keys alone are compared, so new values for the same object keep the page. The size test
    // comes first because std::equal reads as many entries from the old list as the new one has.
    const bool sameRows = properties.size() == _properties.size() &&
                          std::equal(properties.begin(), properties.end(), _properties.begin(),
                                     [](const Property& a, const Property& b) { return a.key == b.key; });
    _properties = std::move(properties);
    _title = title;
    if (!sameRows) _rows.Scroll(-_rows.First());
    Fill();
}

void PropertyPanel::Scroll(int rows) {
    if (_rows.Scroll(rows)) Fill();
}

void PropertyPanel::Fill() {
    if (fb::UiText* title = Title.get()) title->text = _title;
    // Has to come before the loop, which indexes _properties by First and Shown; the count must be
    // that of the new list by then.
    _rows.SetEntries(static_cast<int>(_properties.size()));
    for (int i = 0; i < _rows.Shown(); ++i) {
        const Property& p = _properties[static_cast<size_t>(_rows.First() + i)];
        if (fb::UiText* label = LabelOf(_rows.Row(i))) {
            label->text = p.label;
            label->color = p.header ? HeaderColor : _labelColor;
        }
        if (fb::TextInput* input = ValueOf(_rows.Row(i))) {
            input->Object().SetActive(!p.header);
            input->Object().SetName(p.header ? "Heading" : FieldName(p.key));
            input->interactable = p.editable;
            if (input->text != p.value) input->SetText(p.value);
        }
    }
    _rows.ShowFilled();
    // The arrows appear when the list is longer than one page: 12 properties in 12 rows hide them,
    // 13 show them.
    const bool paged = static_cast<int>(_properties.size()) > _rows.Capacity();
    if (fb::Button* up = UpButton.get()) up->Object().SetActive(paged);
    if (fb::Button* down = DownButton.get()) down->Object().SetActive(paged);
}

void PropertyPanel::Confirm(int shownRow) {
    // With the page starting at property 11, shown row 2 is property 13.
    const int index = _rows.First() + shownRow;
    fb::TextInput* input = ValueOf(_rows.Row(shownRow));
    if (!input || index < 0 || index >= static_cast<int>(_properties.size())) return;
    const Property& p = _properties[static_cast<size_t>(index)];
    // Leaving a field unchanged ends here, so listeners hear of real edits to editable rows.
    if (!p.editable || input->text == p.value) return;
    // The arguments are copies because a listener may call Show, which replaces _properties and
    // leaves p dangling. Nothing after Raise may use p.
    PropertyArgs args;
    args.key = p.key;
    args.text = input->text;
    Changed.Raise(*this, args);
    // Whatever the editor made of it (a refused value stays as it was) shows again.
    Fill();
}

}  // namespace game
