#pragma once
// A lazily converted sequence over one list of an answer: walking it makes a new row
// object from each list element. It keeps the answer alive, so it may outlive it.

#include <cstddef>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/backend/Answer.h"

namespace fb::backend {

template <class Row>
class RowSequence {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        iterator() = default;
        explicit iterator(nlohmann::json::const_iterator at) : at_(at) {}
        Row operator*() const { return Row(*at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        nlohmann::json::const_iterator at_;
    };

    RowSequence() = default;
    // `list` must be an array inside `owner`.
    RowSequence(RawAnswer owner, const nlohmann::json* list) : owner_(std::move(owner)), list_(list) {}

    iterator begin() const { return iterator(List().cbegin()); }
    iterator end() const { return iterator(List().cend()); }
    std::size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }

private:
    const nlohmann::json& List() const {
        static const nlohmann::json none = nlohmann::json::array();
        return list_ ? *list_ : none;
    }

    RawAnswer owner_;
    const nlohmann::json* list_ = nullptr;
};

}  // namespace fb::backend
