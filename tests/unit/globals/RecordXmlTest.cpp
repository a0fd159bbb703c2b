// The XML form of the records: value forms, escaping and what a reader accepts.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/globals/LevelInfo.h"
#include "game/globals/PlayerInfo.h"
#include "game/globals/RecordXml.h"
#include "game/globals/SettingsInfo.h"

namespace {

using game::LevelInfo;
using game::PlayerInfo;
using game::RecordXml;
using game::SettingsInfo;

// Written documents are compared as whole strings, so this declaration and the order of the two
// namespaces are part of the expected form.
constexpr std::string_view kHead =
    R"(<?xml version="1.0" encoding="utf-16"?>)";
constexpr std::string_view kNamespaces =
    R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

// Wraps the body in the root element as the writer does, with no line break or space between the
// parts.
std::string Doc(std::string_view root, std::string_view body) {
    return std::string(kHead) + "<" + std::string(root) + std::string(kNamespaces) + ">" + std::string(body) + "</" +
           std::string(root) + ">";
}

// Compares bits, because == would take -0 for 0 and would call NaN unequal to itself. Two NaNs
// count as the same whatever their bits, since the text "NaN" cannot carry them.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Large values are written with all the digits of the whole number: the float nearest 1e20 is
// 100000002004087734272. Small ones get just enough digits to find the same float again, so the
// smallest denormal, about 1.4e-45, is written as 1e-45 in plain decimals.
TEST(RecordXml, FloatsAreWrittenShortWithoutExponentAndReadBackExactly) {
    const std::pair<float, std::string> cases[] = {
        {0.0f, "0"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {-3.25f, "-3.25"},
        {-0.0f, "-0"},
        {1e20f, "100000002004087734272"},
        {FLT_MAX, "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RecordXml::FormatFloat(value), text);
        // 1 is not among the cases, so a parser that returns true without storing a value is
        // caught.
        float back = 1;
        std::string error;
        ASSERT_TRUE(RecordXml::ParseFloat(text, back, error)) << error;
        EXPECT_TRUE(SameFloat(back, value)) << back;
    }
}

TEST(RecordXml, EveryFloatRoundTripsWithoutExponent) {
    // A stride through all bit patterns covers every exponent and many mantissas.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 40503) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        const std::string text = RecordXml::FormatFloat(value);
        // The words NaN and INF contain no letter E, so this check holds for them too.
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        float back = 0;
        std::string error;
        ASSERT_TRUE(RecordXml::ParseFloat(text, back, error)) << text << ": " << error;
        // ASSERT stops at the first bad value; EXPECT could print many thousands of failures.
        ASSERT_TRUE(SameFloat(back, value)) << text;
    }
}

// The reader takes more forms than the writer produces: exponents, a plus sign, a bare leading or
// trailing point and white space around the value. A number too small for a float becomes 0, while
// one too large is refused, as the next test shows.
TEST(RecordXml, ReadsNumbersAsOtherWritersWriteThem) {
    const std::pair<std::string, float> floats[] = {
        {"1E+20", 1e20f}, {" 12.5\n", 12.5f}, {"+3", 3.0f}, {".5", 0.5f}, {"5.", 5.0f},
        {"1.5e-3", 1.5e-3f}, {"-INF", -INFINITY}, {"1e-50", 0.0f},  // too small rounds to zero
    };
    for (const auto& [text, expected] : floats) {
        SCOPED_TRACE(text);
        float value = 99;
        std::string error;
        ASSERT_TRUE(RecordXml::ParseFloat(text, value, error)) << error;
        EXPECT_TRUE(SameFloat(value, expected)) << value;
    }
    // Covers both ends of the 32-bit range. Leading zeros do not mean octal, so "007" is 7.
    const std::pair<std::string, int> ints[] = {
        {"0", 0}, {"-5", -5}, {"+7", 7}, {" 42\r\n", 42}, {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, expected] : ints) {
        SCOPED_TRACE(text);
        int value = 99;
        std::string error;
        ASSERT_TRUE(RecordXml::ParseInt(text, value, error)) << error;
        EXPECT_EQ(value, expected);
    }
    const std::pair<std::string, bool> bools[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}, {" true ", true}};
    for (const auto& [text, expected] : bools) {
        SCOPED_TRACE(text);
        // Starting from the opposite value shows that the parser really stored its result.
        bool value = !expected;
        std::string error;
        ASSERT_TRUE(RecordXml::ParseBool(text, value, error)) << error;
        EXPECT_EQ(value, expected);
    }
}

TEST(RecordXml, RejectsGarbageValues) {
    // Case matters for the special words: "INF" and "NaN" are read, "inf" and "nan" are not. 1e39
    // is above the largest float, about 3.4e38, and 1e400 is too large even for a double. "1e" and
    // "12.5f" begin with a good number, so the whole text must be used up.
    for (const char* text : {"", " ", "12,5", "abc", "1e", "1e+", "0x10", "inf", "nan", "1.2.3", "--1", "+-1", "12.5f",
                             "1 2", ".", "1e39", "-1e39", "1e400"}) {
        SCOPED_TRACE(text);
        float value = 7;
        std::string error;
        EXPECT_FALSE(RecordXml::ParseFloat(text, value, error));
        EXPECT_FALSE(error.empty());
        // A refused text leaves the caller's value untouched, so a caller can set its default
        // before parsing.
        EXPECT_EQ(value, 7);
    }
    // 2147483648 and -2147483649 lie one step outside the range and must fail rather than wrap
    // round. "1.0" and "1e3" are whole in value but not in form.
    for (const char* text : {"", "1.0", "2147483648", "-2147483649", "1e3", "0x1", "12a", "- 1", "+", "-", "++1"}) {
        SCOPED_TRACE(text);
        int value = 7;
        std::string error;
        EXPECT_FALSE(RecordXml::ParseInt(text, value, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(value, 7);
    }
    // Only lower-case words and the digits 1 and 0 count as booleans.
    for (const char* text : {"", "True", "FALSE", "yes", "2"}) {
        SCOPED_TRACE(text);
        bool value = true;
        std::string error;
        EXPECT_FALSE(RecordXml::ParseBool(text, value, error));
        EXPECT_FALSE(error.empty());
    }
}

// Comparing the whole text fixes the order of the fields, the space in <PlayerName /> and the
// absence of line breaks. Fields the test does not set show the record's defaults, such as 3 lives
// and checkpoint 1, so changing a default breaks this test as well.
TEST(RecordXml, WritesOneLineInFieldOrderWithAnEmptyElementForAnEmptyString) {
    PlayerInfo player;
    player.MainCurrency = -12;
    player.Distance = 12.5f;
    EXPECT_EQ(RecordXml::Write(player),
              Doc("PlayerInfo",
                  "<MaxLives>3</MaxLives><MainCurrency>-12</MainCurrency><Distance>12.5</Distance>"
                  "<Checkpoint>1</Checkpoint><PlayerName /><ShowHand>true</ShowHand><Smash>0</Smash>"
                  "<EasySmash>0</EasySmash><MediumSmash>0</MediumSmash><HardSmash>0</HardSmash>"));
    std::vector<LevelInfo> levels(2);
    // Only the second entry differs from the defaults, which shows that entries keep their order
    // and are written one by one.
    levels[1].IsEnabled = true;
    EXPECT_EQ(RecordXml::WriteList(levels),
              Doc("ArrayOfLevelInfo",
                  "<LevelInfo><LevelNumber>0</LevelNumber><Stars>1</Stars><IsEnabled>false</IsEnabled>"
                  "<BestJumpsCount>0</BestJumpsCount></LevelInfo>"
                  "<LevelInfo><LevelNumber>0</LevelNumber><Stars>1</Stars><IsEnabled>true</IsEnabled>"
                  "<BestJumpsCount>0</BestJumpsCount></LevelInfo>"));
}

// Each name would be changed or refused by a plain write and read. XML readers turn a raw CR or CR
// LF into LF, text of spaces alone is easily dropped, and XML 1.0 does not allow characters such
// as 0x01 at all.
TEST(RecordXml, AwkwardNamesSurviveWriteAndRead) {
    const std::string names[] = {
        "Zo\xC3\xAB \xE6\x9D\xB1\xE4\xBA\xAC",  // Zoë 東京
        "<b>&amp; \"quoted\" 'single'</b>",
        "line\r\nbreak\rand\ttab",
        "   ",  // only spaces
        std::string("nul\x01" "bell\x07", 9),
        "\xF0\x9F\x98\x80",  // outside the basic plane
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        PlayerInfo player;
        player.PlayerName = name;
        const std::string xml = RecordXml::Write(player);
        // Line breaks in a name must be written in escaped form, since a raw one would break the
        // single line and be altered on reading.
        EXPECT_EQ(xml.find_first_of("\r\n"), std::string::npos) << xml;
        PlayerInfo back;
        std::string error;
        ASSERT_TRUE(RecordXml::Read(xml, back, error)) << error;
        EXPECT_EQ(back.PlayerName, name);
    }
}

// The byte FF never occurs in UTF-8. It is replaced by EF BF BD, the replacement character U+FFFD,
// so the name comes back changed but the rest of the record can still be read.
TEST(RecordXml, IllFormedUtf8IsRepairedOnWriteSoTheFileStaysReadable) {
    PlayerInfo player;
    player.PlayerName = "bad\xFF" "byte";
    PlayerInfo back;
    std::string error;
    ASSERT_TRUE(RecordXml::Read(RecordXml::Write(player), back, error)) << error;
    EXPECT_EQ(back.PlayerName, "bad\xEF\xBF\xBD" "byte");
}

TEST(RecordXml, ReaderStartsFromDefaultsTakesAnyOrderAndSkipsUnknownElements) {
    const std::string xml =
        "<PlayerInfo><Future><Nested>1</Nested></Future><HardSmash> 9 </HardSmash><PlayerName><![CDATA[a<b]]></PlayerName>"
        "<Distance>1E+2</Distance></PlayerInfo>";
    PlayerInfo player;
    // If the reader only filled in what it finds, this 500 would survive and the comparison with a
    // fresh record would fail.
    player.MainCurrency = 500;  // not in the file: must come back as the default
    std::string error;
    ASSERT_TRUE(RecordXml::Read(xml, player, error)) << error;
    PlayerInfo expected;
    expected.HardSmash = 9;
    expected.PlayerName = "a<b";
    expected.Distance = 100;
    // Equality of the whole record also shows that the unknown <Future> element, with its nested
    // child, changed nothing.
    EXPECT_EQ(player, expected);

    // Indented text from another writer reads the same; only LevelInfo entries count in a list.
    std::vector<LevelInfo> levels;
    // An empty <LevelInfo/> is an entry made of defaults, while <Other/> is passed over, so the
    // list has two entries and not three.
    ASSERT_TRUE(RecordXml::ReadList(std::string("<?xml version=\"1.0\"?>\n<ArrayOfLevelInfo>\n  <LevelInfo>\n    "
                                                 "<LevelNumber>4</LevelNumber>\n  </LevelInfo>\n  <Other/>\n"
                                                 "  <LevelInfo/>\n</ArrayOfLevelInfo>\n"),
                                     levels, error))
        << error;
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].LevelNumber, 4);
    EXPECT_EQ(levels[0].Stars, 1);
    EXPECT_EQ(levels[1], LevelInfo());
}

// An element that is missing leaves its default, but one that is present and empty is an error, as
// <MusicVolume/> shows. The messages name the element and quote its text, so someone can find the
// spot in the file.
TEST(RecordXml, DocumentsThatDoNotDescribeTheRecordAreRefusedAndLeaveTheRecordAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "not XML"},
        {"SFXVolume=100", "not XML"},
        {"<SettingsInfo><SFXVolume>100</SFXVolume>", "not XML"},
        {"<PlayerInfo/>", "root element is <PlayerInfo>, expected <SettingsInfo>"},
        {"<SettingsInfo/><SettingsInfo/>", "more than one root"},
        {"<SettingsInfo><SFXVolume>loud</SFXVolume></SettingsInfo>", "element <SFXVolume>: 'loud' is not a whole number"},
        {"<SettingsInfo><MusicVolume/></SettingsInfo>", "element <MusicVolume>: '' is not a whole number"},
        {"<SettingsInfo><MusicVolume><b>5</b></MusicVolume></SettingsInfo>", "holds an element <b>"},
    };
    for (const auto& [xml, expected] : cases) {
        SCOPED_TRACE(xml);
        SettingsInfo settings;
        settings.SFXVolume = 33;
        std::string error;
        EXPECT_FALSE(RecordXml::Read(xml, settings, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // The 33 must survive: a failed read gives neither defaults nor a half-filled record.
        EXPECT_EQ(settings.SFXVolume, 33);
    }
    std::vector<LevelInfo> levels(3);
    std::string error;
    EXPECT_FALSE(RecordXml::ReadList("<ArrayOfLevelInfo><LevelInfo/><LevelInfo><IsEnabled>yes</IsEnabled></LevelInfo>"
                                     "</ArrayOfLevelInfo>",
                                     levels, error));
    // The first entry is good and the second bad, so the message counts entries from 1. The good
    // one must not reach the caller's list, which keeps its three old entries.
    EXPECT_NE(error.find("entry 2: element <IsEnabled>: 'yes' is not true or false"), std::string::npos) << error;
    EXPECT_EQ(levels.size(), 3u);
}

TEST(SettingsInfo, CloneIsEqualButSeparate) {
    SettingsInfo settings;
    settings.SFXVolume = 40;
    settings.MusicVolume = 70;
    SettingsInfo copy = settings.Clone();
    EXPECT_EQ(copy, settings);
    // Changes to the copy must not show in the original, so a caller can edit a clone and throw it
    // away.
    copy.SFXVolume = 0;
    copy.MusicVolume = 5;
    EXPECT_EQ(settings.SFXVolume, 40);
    EXPECT_EQ(settings.MusicVolume, 70);
}

}  // namespace
