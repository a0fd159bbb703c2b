#pragma once
// A component's declared field, read and written through its field table (as
// scene files and dumps see it), so tests need no access to private members.

#include <stdexcept>
#include <string>

#include "platform/core/Component.h"

namespace fbtest {

template <class T>
T& FieldOf(fb::Component& c, const std::string& name) {
    const fb::FieldInfo* f = c.Type().FindField(name);
    if (!f) throw std::runtime_error("no field " + name);
    return *static_cast<T*>(f->access(c));
}

}  // namespace fbtest
