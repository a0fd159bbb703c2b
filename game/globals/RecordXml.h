#pragma once
// The XML form of the saved records: one line, no indentation, fields as elements in table order.
//
//   <?xml version="1.0" encoding="utf-16"?><SettingsInfo xmlns:xsi="..." xmlns:xsd="...">
//   <SFXVolume>100</SFXVolume><MusicVolume>100</MusicVolume></SettingsInfo>
//
// (shown wrapped). The declaration names utf-16 because the text is made as characters first; the files store it
// as UTF-8. A list is the root "ArrayOf" + element name holding one element per entry.

#include <string>
#include <string_view>
#include <vector>

namespace game {

class RecordXml {
public:
    template <class Record>
    static std::string Write(const Record& record);
    template <class Record>
    static std::string WriteList(const std::vector<Record>& records);

    // Builds the record from its defaults and the fields present; unknown elements are skipped.
    // On failure `record` is untouched and `error` says what is wrong. With `badFields`, a field
    // whose value does not parse keeps its default and is listed there ("MusicVolume: 'x' is not
    // a whole number") instead of refusing the whole record.
    template <class Record>
    static bool Read(std::string_view xml, Record& record, std::string& error,
                     std::vector<std::string>* badFields = nullptr);
    template <class Record>
    static bool ReadList(std::string_view xml, std::vector<Record>& records, std::string& error,
                         std::vector<std::string>* badFields = nullptr);

    // What can still be read from text that is no whole record (cut short, an element inside a
    // value, markup broken anywhere): every field element found in it (the first of each name;
    // in a list, each entry's), whose text parses as its value. Nothing else is required of the
    // text but that it mentions the root element. Builds from the defaults and returns how many
    // values were read; with none, `record` is untouched.
    template <class Record>
    static size_t Salvage(std::string_view xml, Record& record);
    template <class Record>
    static size_t SalvageList(std::string_view xml, std::vector<Record>& records);

    // Value forms. Floats are written in the shortest form that reads back to the same value,
    // without exponent (0, 12.5, 100000002004087734272), NaN and INF/-INF for the odd ones.
    // Readers also take what other writers produce: surrounding white space, "+", exponents,
    // "1"/"0" for booleans.
    static std::string FormatFloat(float value);
    static bool ParseFloat(std::string_view text, float& value, std::string& error);
    static bool ParseInt(std::string_view text, int& value, std::string& error);
    static bool ParseBool(std::string_view text, bool& value, std::string& error);
};

}  // namespace game
