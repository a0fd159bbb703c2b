#pragma once
// The field table of a saved record: each record lists its fields once, in file order, and the
// file form, the reader and the state dump all walk that list.

#include <string>
#include <string_view>
#include <tuple>

namespace game {

template <class Record, class Value>
struct RecordField {
    std::string_view name;
    Value Record::*member;
};

template <class Record, class Value>
constexpr RecordField<Record, Value> Field(std::string_view name, Value Record::*member) {
    return {name, member};
}

// Specialised next to each record: `ElementName`, and `Fields`, a tuple of RecordField.
template <class Record>
struct RecordTraits;

// Calls `visit(field)` for each field of the record, in order.
template <class Record, class Visit>
constexpr void ForEachField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, RecordTraits<Record>::Fields);
}

}  // namespace game
