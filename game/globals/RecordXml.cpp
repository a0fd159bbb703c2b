/*
 * Turns the saved records into XML text and back, driven by each record's field table, so a field
 * listed there is written, read and salvaged without further code here. Write and WriteList build
 * the text by hand. Read and ReadList go through the XML parser and are strict about structure,
 * while Salvage and SalvageList search the raw text for tags and so can get values out of a
 * document the parser refuses. All of them share FormatValue or ParseValue for the field types,
 * and the reading side assigns the caller's record or list only once it has a result.
 */
#include "game/globals/RecordXml.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "game/globals/LevelInfo.h"
#include "game/globals/PlayerInfo.h"
#include "game/globals/SettingsInfo.h"
#include "platform/data/Utf8.h"

namespace game {
namespace {

// The declaration names utf-16, but the text built here is UTF-8. OpenDocument therefore tells the
// parser the encoding outright; left to follow the declaration, it could misread the bytes.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="utf-16"?>)";
constexpr std::string_view kNamespaces =
    R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the caller's text, so it is valid only as long as that text is.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value quoted for a log line: short, one line.
std::string Quoted(std::string_view s) {
    // The limit counts bytes: a value of 45 bytes shows its first 40 and then three dots. Control
    // characters become '?', which keeps a value with line breaks on one log line.
    constexpr size_t kMax = 40;
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < kMax; ++i) {
        char c = s[i];
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
    if (s.size() > kMax) out += "...";
    return out + "'";
}

// Text content with the characters XML would alter escaped: markup, and line breaks and other
// control characters, which parsers would normalise or refuse.
void AppendEscaped(std::string& out, std::string_view text) {
    // Repaired first, so that damaged bytes in a value do not end up in the file and spoil the
    // whole document for the next reader.
    const std::string repaired = fb::Utf8::Repaired(text);
    for (char c : repaired) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\t': out += c; break;
            default:
                // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character
                // would be negative there and be taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char hex[] = "0123456789ABCDEF";
                    out += "&#x";
                    // The high digit is written only when it is not zero: a line feed (0x0A)
                    // becomes the reference with the single digit A, and 0x1F the one with 1F.
                    if (c >= 0x10) out += hex[(c >> 4) & 15];
                    out += hex[c & 15];
                    out += ';';
                } else {
                    out += c;
                }
        }
    }
}

std::string FormatInt(int v) {
    char buffer[16];
    // The longest int, -2147483648, takes 11 characters, so the buffer always suffices and the
    // result needs no check.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// The field's type picks the form at compile time. A record field of any type but bool, int, float
// or string fails to compile here and in ParseValue, so a new type needs a branch in both.
template <class Value>
std::string FormatValue(const Value& v) {
    if constexpr (std::is_same_v<Value, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_same_v<Value, int>) {
        return FormatInt(v);
    } else if constexpr (std::is_same_v<Value, float>) {
        return RecordXml::FormatFloat(v);
    } else {
        static_assert(std::is_same_v<Value, std::string>);
        std::string out;
        AppendEscaped(out, v);
        return out;
    }
}

template <class Value>
bool ParseValue(const std::string& text, Value& v, std::string& error) {
    if constexpr (std::is_same_v<Value, bool>) {
        return RecordXml::ParseBool(text, v, error);
    } else if constexpr (std::is_same_v<Value, int>) {
        return RecordXml::ParseInt(text, v, error);
    } else if constexpr (std::is_same_v<Value, float>) {
        return RecordXml::ParseFloat(text, v, error);
    } else {
        static_assert(std::is_same_v<Value, std::string>);
        // Strings are taken as they are, blanks included, and cannot fail; the other types trim
        // the text in their own parsers.
        v = text;
        return true;
    }
}

template <class Record>
void AppendRecord(std::string& out, const Record& record) {
    ForEachField<Record>([&](const auto& field) {
        const std::string value = FormatValue(record.*field.member);
        out += '<';
        out += field.name;
        // Only a string can be empty here, since numbers and bools always give text. It is written
        // as a self-closing tag, a form SalvageFields knows as well.
        if (value.empty()) {
            out += " />";
        } else {
            out += '>';
            out += value;
            out += "</";
            out += field.name;
            out += '>';
        }
    });
}

// Leaves the root element open; the caller must append the closing tag with the same name.
std::string OpenRoot(std::string_view name) {
    std::string out(kDeclaration);
    out += '<';
    out += name;
    out += kNamespaces;
    out += '>';
    return out;
}

// The text of a field element; an element inside a field is not a value.
bool ElementText(const pugi::xml_node& element, std::string& text, std::string& error) {
    text.clear();
    // Plain text and CDATA sections are separate nodes, so a value may come in several pieces,
    // which are joined in order. Comments and other node types add nothing.
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        } else if (child.type() == pugi::node_element) {
            error = "element <" + std::string(element.name()) + "> holds an element <" + child.name() +
                    "> where a value belongs";
            return false;
        }
    }
    return true;
}

template <class Record>
bool ReadRecordElement(const pugi::xml_node& element, Record& record, std::string& error,
                       std::vector<std::string>* badFields, const std::string& where) {
    // Starts from the defaults, so a field the file lacks gets its default and not what the
    // caller's record held. The caller's record is replaced only at the end, after each element
    // has been accepted.
    Record result;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        bool ok = true;
        // Elements may come in any order, and a name the table does not hold is ignored. If a
        // field appears twice, the later element decides.
        ForEachField<Record>([&](const auto& field) {
            // The walk over the fields cannot be left early, so after a failure the remaining
            // fields are passed over here, which keeps the first error.
            if (!ok || field.name != name) return;
            std::string text;
            if (!ElementText(child, text, error)) {
                ok = false;
            } else if (!ParseValue(text, result.*field.member, error)) {
                // With a list for bad fields, an unparsable value is noted there and reading goes
                // on. An element nested inside a field has already failed above and refuses the
                // record either way.
                if (badFields) {
                    badFields->push_back(where + std::string(name) + ": " + error);
                    // The parsers leave the value alone on failure, so this matters for a repeated
                    // field: a good value from an earlier element gives way to the default.
                    result.*field.member = Record().*field.member;
                } else {
                    error = "element <" + std::string(name) + ">: " + error;
                    ok = false;
                }
            }
        });
        if (!ok) return false;
    }
    record = std::move(result);
    return true;
}

// Parses the document and finds its single root, which must be named `rootName`.
bool OpenDocument(std::string_view xml, std::string_view rootName, pugi::xml_document& doc, pugi::xml_node& root,
                  std::string& error) {
    // Whitespace-only text is kept, so that a name of spaces survives.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    // The nodes are handles into `doc`, so the caller owns the document and must keep it alive
    // while it uses `root`.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        error = std::string("not XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
        return false;
    }
    int roots = 0;
    for (const pugi::xml_node& child : doc.children()) {
        if (child.type() == pugi::node_element) {
            if (++roots == 1) root = child;
        } else if (child.type() == pugi::node_pcdata && !Trimmed(child.value()).empty()) {
            error = "text outside the root element";
            return false;
        }
    }
    if (roots == 0) {
        error = "no root element, expected <" + std::string(rootName) + ">";
        return false;
    }
    // The root is counted here because a successful parse alone does not prove that there is
    // exactly one.
    if (roots > 1) {
        error = "more than one root element";
        return false;
    }
    if (root.name() != rootName) {
        error = "root element is <" + std::string(root.name()) + ">, expected <" + std::string(rootName) + ">";
        return false;
    }
    return true;
}

// Where `<name` opens an element in `text` from `from` on (not a longer name that starts alike).
size_t FindOpening(std::string_view text, std::string_view name, size_t from) {
    for (size_t at = text.find(name, from); at != std::string_view::npos; at = text.find(name, at + 1)) {
        // A search for "Smash" also hits the end of "EasySmash", and one for "LevelInfo" the end
        // of "ArrayOfLevelInfo"; neither has '<' right before it. Closing tags drop out the same
        // way, because '/' comes before the name.
        if (at == 0 || text[at - 1] != '<') continue;
        const size_t after = at + name.size();
        // Gives the position of the '<', not of the name. A tag cut off right after its name does
        // not count.
        if (after < text.size() && (text[after] == '>' || text[after] == '/' || IsXmlSpace(text[after]))) return at - 1;
    }
    return std::string_view::npos;
}

// Character data with XML's escapes undone; false for markup or an escape that is none.
bool Unescaped(std::string_view raw, std::string& text) {
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '<') return false;
        if (c != '&') {
            text += c;
            continue;
        }
        const size_t end = raw.find(';', i);
        // The limit stops a stray '&' from pairing with a ';' far along. The highest code point,
        // 10FFFF in hex, puts the ';' 9 places after the '&', so it fits.
        if (end == std::string_view::npos || end - i > 10) return false;
        const std::string_view entity = raw.substr(i + 1, end - i - 1);
        if (entity == "lt") text += '<';
        else if (entity == "gt") text += '>';
        else if (entity == "amp") text += '&';
        else if (entity == "quot") text += '"';
        else if (entity == "apos") text += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            unsigned code = 0;
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The digits must be used up to the last one, so trailing letters are refused, as are
            // zero and anything above the last Unicode code point.
            if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code == 0 || code > 0x10FFFF) {
                return false;
            }
            // UTF-8 of the code point.
            if (code < 0x80) {
                text += static_cast<char>(code);
            } else if (code < 0x800) {
                // Two bytes: code 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
                text += static_cast<char>(0xC0 | (code >> 6));
                text += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                text += static_cast<char>(0xE0 | (code >> 12));
                text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | (code >> 18));
                text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            return false;
        }
        // Moves to the ';', and the loop's own step then passes it.
        i = end;
    }
    // Checks the whole result, since raw bytes copied from a damaged file may be no valid UTF-8
    // even where the escapes were fine.
    return fb::Utf8::IsValid(text);
}

// The fields of one record found in `text`; how many values parsed.
template <class Record>
size_t SalvageFields(std::string_view text, Record& record) {
    // Each field is searched for on its own from the start of `text`, so order does not matter and
    // the first opening tag decides. A return inside the walk gives up that one field only.
    size_t found = 0;
    ForEachField<Record>([&](const auto& field) {
        const size_t open = FindOpening(text, field.name, 0);
        if (open == std::string_view::npos) return;
        const size_t close = text.find('>', open);
        if (close == std::string_view::npos) return;
        std::string value;
        if (text[close - 1] == '/') {
            value.clear();  // <Name /> is the empty value
        } else {
            const std::string end = "</" + std::string(field.name) + ">";
            const size_t stop = text.find(end, close + 1);
            if (stop == std::string_view::npos || !Unescaped(text.substr(close + 1, stop - close - 1), value)) return;
        }
        // Parsed into a spare value, so a field that fails keeps what `record` held and is not
        // counted.
        auto parsed = Record().*field.member;
        std::string error;
        if (!ParseValue(value, parsed, error)) return;
        record.*field.member = std::move(parsed);
        ++found;
    });
    return found;
}

}  // namespace

template <class Record>
size_t RecordXml::Salvage(std::string_view xml, Record& record) {
    // The record's own tag must be there, so that fields of the same name in some other document
    // are not taken for this record.
    if (FindOpening(xml, RecordTraits<Record>::ElementName, 0) == std::string_view::npos) return 0;
    Record result;
    const size_t found = SalvageFields(xml, result);
    if (found > 0) record = std::move(result);
    return found;
}

template <class Record>
size_t RecordXml::SalvageList(std::string_view xml, std::vector<Record>& records) {
    const std::string_view name = RecordTraits<Record>::ElementName;
    if (FindOpening(xml, "ArrayOf" + std::string(name), 0) == std::string_view::npos) return 0;
    std::vector<Record> result;
    size_t found = 0;
    // An entry runs from its opening tag to its closing one, or to the next entry where that is lost.
    const std::string end = "</" + std::string(name) + ">";
    for (size_t at = FindOpening(xml, name, 0); at != std::string_view::npos;) {
        // The search goes on just behind this entry's opening name, so it cannot find the same
        // entry again.
        const size_t next = FindOpening(xml, name, at + 1 + name.size());
        // A tag that is not found gives npos, the largest value, so the smaller one is whichever
        // tag exists. Stopping at the next entry keeps a cut-off entry from taking over that
        // entry's fields; with neither tag, the entry runs to the end of the text.
        const size_t stop = std::min(xml.find(end, at), next);
        // The entry is added before its fields are known, so one with nothing readable stays in
        // the list with default values.
        found += SalvageFields(xml.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at),
                               result.emplace_back());
        at = next;
    }
    if (found > 0) records = std::move(result);
    return found;
}

std::string RecordXml::FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[64];  // the longest fixed form of a float is 48 characters
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

bool RecordXml::ParseFloat(std::string_view text, float& value, std::string& error) {
    const std::string_view s = Trimmed(text);
    if (s == "INF" || s == "+INF") {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    if (s == "-INF") {
        value = -std::numeric_limits<float>::infinity();
        return true;
    }
    if (s == "NaN") {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    // [+-] digits [. digits] [(e|E) [+-] digits], with at least one mantissa digit.
    size_t i = 0;
    // The form is checked by hand because from_chars alone would also take words such as "inf" and
    // "nan", and would stop quietly at trailing characters.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
    bool wellFormed = mantissaDigits > 0;
    if (wellFormed && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
        wellFormed = exponentDigits > 0;
    }
    if (!wellFormed || i != s.size()) {
        error = Quoted(text) + " is not a number";
        return false;
    }
    // from_chars takes no leading '+', so it is cut off. The text cannot be empty here, as it
    // holds at least one digit.
    const std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    const char* end = digits.data() + digits.size();
    float parsed = 0;
    auto r = std::from_chars(digits.data(), end, parsed, std::chars_format::general);
    // The same error code covers too large and too small, so the text is read again as a double to
    // tell them apart. "1e39" exceeds the largest float and is refused, while "1e-50" becomes 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero or a subnormal like any other rounding; too large is no float.
        double wide = 0;
        auto rw = std::from_chars(digits.data(), end, wide, std::chars_format::general);
        if (rw.ec != std::errc() || std::fabs(wide) > std::numeric_limits<float>::max()) {
            error = Quoted(text) + " is out of range for a float";
            return false;
        }
        parsed = static_cast<float>(wide);
    } else if (r.ec != std::errc() || r.ptr != end) {
        error = Quoted(text) + " is not a number";
        return false;
    }
    value = parsed;
    return true;
}

bool RecordXml::ParseInt(std::string_view text, int& value, std::string& error) {
    std::string_view s = Trimmed(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const size_t firstDigit = (!s.empty() && s.front() == '-') ? 1 : 0;
    // A lone '-' has no digit after it and is refused.
    bool wellFormed = s.size() > firstDigit;
    for (size_t i = firstDigit; i < s.size(); ++i) wellFormed = wellFormed && IsDigit(s[i]);
    if (!wellFormed) {
        error = Quoted(text) + " is not a whole number";
        return false;
    }
    int parsed = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // The digits have been checked already, so this is a matter of size alone: "2147483648" is one
    // too many for an int and gets its own message.
    if (r.ec == std::errc::result_out_of_range) {
        error = Quoted(text) + " is out of range for a whole number";
        return false;
    }
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        error = Quoted(text) + " is not a whole number";
        return false;
    }
    value = parsed;
    return true;
}

bool RecordXml::ParseBool(std::string_view text, bool& value, std::string& error) {
    const std::string_view s = Trimmed(text);
    // Exact spellings only: "True" is refused. The digits are accepted on reading, though
    // FormatValue writes the words.
    if (s == "true" || s == "1") {
        value = true;
    } else if (s == "false" || s == "0") {
        value = false;
    } else {
        error = Quoted(text) + " is not true or false";
        return false;
    }
    return true;
}

template <class Record>
std::string RecordXml::Write(const Record& record) {
    const std::string_view name = RecordTraits<Record>::ElementName;
    std::string out = OpenRoot(name);
    AppendRecord(out, record);
    out += "</";
    out += name;
    out += '>';
    return out;
}

template <class Record>
std::string RecordXml::WriteList(const std::vector<Record>& records) {
    const std::string_view name = RecordTraits<Record>::ElementName;
    const std::string root = "ArrayOf" + std::string(name);
    // An empty list gives just the root element, which ReadList takes back as an empty list.
    std::string out = OpenRoot(root);
    for (const Record& record : records) {
        out += '<';
        out += name;
        out += '>';
        AppendRecord(out, record);
        out += "</";
        out += name;
        out += '>';
    }
    out += "</" + root + '>';
    return out;
}

template <class Record>
bool RecordXml::Read(std::string_view xml, Record& record, std::string& error, std::vector<std::string>* badFields) {
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!OpenDocument(xml, RecordTraits<Record>::ElementName, doc, root, error)) return false;
    return ReadRecordElement(root, record, error, badFields, "");
}

template <class Record>
bool RecordXml::ReadList(std::string_view xml, std::vector<Record>& records, std::string& error,
                         std::vector<std::string>* badFields) {
    const std::string_view name = RecordTraits<Record>::ElementName;
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!OpenDocument(xml, "ArrayOf" + std::string(name), doc, root, error)) return false;
    std::vector<Record> result;
    for (const pugi::xml_node& child : root.children()) {
        // Elements of other names are passed over and take no number in the messages.
        if (child.type() != pugi::node_element || child.name() != name) continue;
        Record& entry = result.emplace_back();
        // Counted after the entry is added, so numbering starts at 1. A bad value in the second
        // entry is noted as "entry 2 Stars: ..." in the list of bad fields.
        const std::string where = "entry " + std::to_string(result.size()) + " ";
        if (!ReadRecordElement(child, entry, error, badFields, where)) {
            error = "entry " + std::to_string(result.size()) + ": " + error;
            return false;
        }
    }
    // One refused entry returns above and leaves the caller's list as it was; there is no partly
    // read list.
    records = std::move(result);
    return true;
}

// The template bodies are in this source file, so other sources can link only to the combinations
// named here. A new record type needs its own lines, or its calls fail at link time.
template std::string RecordXml::Write(const SettingsInfo&);
template std::string RecordXml::Write(const PlayerInfo&);
template std::string RecordXml::Write(const LevelInfo&);
template std::string RecordXml::WriteList(const std::vector<LevelInfo>&);
template bool RecordXml::Read(std::string_view, SettingsInfo&, std::string&, std::vector<std::string>*);
template bool RecordXml::Read(std::string_view, PlayerInfo&, std::string&, std::vector<std::string>*);
template bool RecordXml::Read(std::string_view, LevelInfo&, std::string&, std::vector<std::string>*);
template bool RecordXml::ReadList(std::string_view, std::vector<LevelInfo>&, std::string&, std::vector<std::string>*);
template size_t RecordXml::Salvage(std::string_view, SettingsInfo&);
template size_t RecordXml::Salvage(std::string_view, PlayerInfo&);
template size_t RecordXml::SalvageList(std::string_view, std::vector<LevelInfo>&);

}  // namespace game
