/*
 * Pairs names as typed, in raw UTF-8, with the verdict a name rule must give and the exact bytes
 * it must keep. Rows build on a few sample characters whose length changes under NFC, repeated to
 * land on or just past the limit of 20 code points. The rows show that the length is counted after
 * trimming and normalising, not on what was typed. Later rows cover input refused as empty,
 * invisible, hidden or malformed.
 */
#pragma once
// The one table of players' names that both sides are held to: the game's rule
// (PlayerNameRuleTest) and flingball-server through its binary (NameRuleServerTest), so
// that no name passes the dialog and then fails at the service, or the other way round.

#include <string>
#include <vector>

#include "platform/base/NameRule.h"

namespace fbtest {

// An aggregate, so each row is a plain brace list in member order; reordering the members would
// break or silently change the rows.
struct NameCase {
    // Built from a C string in the literal rows, so a NUL written inside such a literal would cut
    // the name short there.
    std::string typed;
    fb::NameRule::Verdict verdict;
    // Empty in every row that is not Accepted.
    std::string kept;  // the name as stored and shown once accepted (NFC, trimmed)
    // Defaults to an empty string, so rows that speak for themselves leave it out.
    const char* why = "";
};

// Counts copies of the whole string, not bytes or code points: 20 copies of the two-byte e acute
// make 40 bytes. Zero or fewer gives an empty string.
inline std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// Built on the first call and shared by later ones, so the reference stays valid until the
// program's static objects are destroyed.
inline const std::vector<NameCase>& NameCases() {
    using V = fb::NameRule::Verdict;
    // The same letter precomposed and as e plus U+0301; NFC turns the second into the first.
    const std::string eAcute = "\xC3\xA9", eCombining = "e\xCC\x81";
    // NFC splits this one and does not join it again, so six make 18 code points and seven make
    // 21, over the limit.
    const std::string shinDagesh = "\xEF\xAC\xAC";  // U+FB2C: three code points in NFC
    const std::string qa = "\xE0\xA5\x98";           // U+0958: two code points in NFC
    // U+0915 then U+093C, so ten copies reach exactly 20 code points.
    const std::string qaNfc = "\xE0\xA4\x95\xE0\xA4\xBC";
    // Some literals are split in two because a hex escape takes every hex digit after it: "\xA0"
    // directly followed by "Bob" would swallow the B. Keep the split when the next letter is 0-9
    // or A-F in either case.
    static const std::vector<NameCase> cases = {
        {"Ann", V::Accepted, "Ann"},
        {"Zo\xC3\xAB \xC3\x9Cnal", V::Accepted, "Zo\xC3\xAB \xC3\x9Cnal"},
        {"Ann  Lee", V::Accepted, "Ann  Lee", "blanks inside stay"},
        {"  Ann  ", V::Accepted, "Ann", "blanks around go"},
        {"\xC2\xA0" "Bob\xE3\x80\x80", V::Accepted, "Bob", "no-break and ideographic spaces around go"},
        {"\xE2\x80\x8D" "Bob\xE2\x80\x8C", V::Accepted, "Bob", "joiners at the ends go"},
        {"  " + std::string(20, 'x') + "  ", V::Accepted, std::string(20, 'x'), "counted once trimmed"},
        {"12345678901234567890", V::Accepted, "12345678901234567890"},
        {"123456789012345678901", V::TooLong, ""},
        {Repeat(eAcute, 20), V::Accepted, Repeat(eAcute, 20), "20 code points, 40 bytes"},
        {Repeat(eCombining, 20), V::Accepted, Repeat(eAcute, 20), "40 code points that compose to 20"},
        {eCombining, V::Accepted, eAcute},
        {Repeat(shinDagesh, 6), V::Accepted, Repeat("\xD7\xA9\xD6\xBC\xD7\x81", 6), "18 once decomposed"},
        {Repeat(shinDagesh, 7), V::TooLong, "", "7 typed, 21 in NFC"},
        {Repeat(qa, 10), V::Accepted, Repeat(qaNfc, 10)},
        {Repeat(qa, 20), V::TooLong, "", "20 typed, 40 in NFC"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", V::Accepted, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
         "joined emoji"},
        {"A\xEF\xB8\x8F", V::Accepted, "A\xEF\xB8\x8F", "a letter with a variation selector"},
        {"Ann\xE2\x80\x8DLee", V::Accepted, "Ann\xE2\x80\x8DLee", "a joiner inside"},
        {"\xD7\xA9\xD7\xA8\xD7\x94", V::Accepted, "\xD7\xA9\xD7\xA8\xD7\x94", "Hebrew"},
        {"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", V::Accepted, "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", "Arabic"},
        {"\xE0\xA4\xA6\xE0\xA5\x87\xE0\xA4\xB5", V::Accepted, "\xE0\xA4\xA6\xE0\xA5\x87\xE0\xA4\xB5", "Devanagari"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", V::Accepted, "\xE6\x9D\xB1\xE4\xBA\xAC", "CJK"},
        {"", V::Empty, ""},
        {"   ", V::NothingVisible, ""},
        {"\xC2\xA0\xC2\xA0", V::NothingVisible, "", "no-break spaces"},
        {"\xE3\x80\x80", V::NothingVisible, "", "an ideographic space"},
        {"\xE2\xA0\x80\xE2\xA0\x80", V::NothingVisible, "", "braille blanks"},
        {"\xE3\x85\xA4\xE3\x85\xA4", V::NothingVisible, "", "Hangul fillers"},
        {"\xCD\x8F\xEF\xBE\xA0", V::NothingVisible, "", "grapheme joiner, halfwidth filler"},
        {"\xCC\x81\xCC\x88", V::NothingVisible, "", "combining marks only"},
        {"\xE2\x80\x8D \xE2\x80\x8D", V::NothingVisible, "", "joiners and a space"},
        {"\xEE\x80\x80", V::HiddenCharacter, "", "private use"},
        {"A\xCD\xB8", V::HiddenCharacter, "", "unassigned U+0378"},
        {"A\xEF\xBF\xBF", V::HiddenCharacter, "", "noncharacter U+FFFF"},
        {"\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF", V::HiddenCharacter, "", "zero-width space, byte order mark"},
        {"\xE2\x80\x8B", V::HiddenCharacter, ""},
        {"Ann\tB", V::HiddenCharacter, ""},
        {"Ann\nB", V::HiddenCharacter, ""},
        {"A\x7F", V::HiddenCharacter, ""},
        {"A\tB\x7F" "C\x1B", V::HiddenCharacter, ""},
        {"\x01\x02", V::HiddenCharacter, ""},
        {"A\xC2\x85", V::HiddenCharacter, "", "NEL, a C1 control"},
        {"\xE2\x80\xAE" "nnA", V::HiddenCharacter, "", "right-to-left override"},
        {"A\xE2\x81\xA6" "B", V::HiddenCharacter, "", "left-to-right isolate"},
        {"A\xE2\x81\xA9", V::HiddenCharacter, "", "pop directional isolate"},
        {"Ann\xE2\x80\x8F" "x", V::HiddenCharacter, "", "right-to-left mark"},
        {"\xD8\x9C" "Ann", V::HiddenCharacter, "", "Arabic letter mark"},
        {"A\xE2\x80\xA8" "B", V::HiddenCharacter, "", "line separator"},
        {"A\xE2\x80\xA9", V::HiddenCharacter, "", "paragraph separator"},
        {"A\xC2\xAD" "B", V::HiddenCharacter, "", "soft hyphen"},
        {"  Ann\xE2\x80\x8B  ", V::HiddenCharacter, "", "hidden beats trimmed"},
        {"\xFF" "Ann", V::NotUtf8, ""},
        {"Ann\xC3", V::NotUtf8, "", "cut sequence"},
        {"\xC0\xAF", V::NotUtf8, "", "overlong"},
        {"\xED\xA0\x80", V::NotUtf8, "", "surrogate"},
        {"\xF4\x90\x80\x80", V::NotUtf8, "", "past U+10FFFF"},
    };
    return cases;
}

}  // namespace fbtest
