/*
 * Turns the shared name rule's verdict on a raw name into either the cleaned name or a refusal
 * message to send back.
 */
#include "server/DisplayName.h"

namespace fb::service {

std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw) {
    NameRule::Result checked = NameRule::Check(raw);
    switch (checked.verdict) {
        case NameRule::Verdict::Accepted: return std::move(checked.name);
        case NameRule::Verdict::Empty: return NameRefusal{"\"displayName\" is empty"};
        case NameRule::Verdict::NotUtf8: return NameRefusal{"\"displayName\" is not valid UTF-8"};
        case NameRule::Verdict::TooLong: return NameRefusal{"\"displayName\" is longer than 20 code points in NFC"};
        case NameRule::Verdict::HiddenCharacter:
            return NameRefusal{"\"displayName\" holds a control, format, separator, private-use or unassigned character"};
        case NameRule::Verdict::NothingVisible: return NameRefusal{"\"displayName\" has no visible character"};
    }
    // The switch has no default, so a verdict without a case of its own ends here as a refusal and
    // is never accepted by accident.
    return NameRefusal{"\"displayName\" is refused"};
}

}  // namespace fb::service
