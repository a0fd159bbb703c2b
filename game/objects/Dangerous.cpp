#include "game/objects/Dangerous.h"

namespace game {

const fb::TypeInfo& Dangerous::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<Dangerous>("Dangerous")
            .Enum("Type", &Dangerous::Type, "DangerousTypes",
                  {{"Unknown", 0}, {"Fire", 1}, {"Spike", 2}, {"Electric", 3}, {"Monster", 4}});
    return type;
}

}  // namespace game
