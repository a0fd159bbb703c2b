/*
 * Finds fields, operations and registered component types by exact name with linear scans, giving
 * nullptr when nothing matches.
 */
#include "platform/core/TypeInfo.h"

#include <algorithm>

namespace fb {

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& f : fields_) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const auto& o : operations_) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

// Keeps only the address, so the type must outlive its use through the registry.
void TypeRegistry::Add(const TypeInfo& type) {
    for (auto& t : types_) {
        if (t->Name() == type.Name()) {
            // A repeated name replaces the earlier entry in place, keeping names unique.
            t = &type;
            return;
        }
    }
    types_.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const auto* t : types_) {
        if (t->Name() == name) return t;
    }
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const { return types_; }

}  // namespace fb
