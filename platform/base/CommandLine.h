#pragma once
// A program's command line as one table of options: the parser, its refusals and
// `--help` all read the same declarations. The rules are the same for every binary:
//   --name VALUE or --name=VALUE; a flag takes no value; -h and --help; "--" ends the
//   options; the last of a repeated option wins unless it collects; values are never
//   empty. A bad value is refused with its option named, in one of two shapes:
//   --frames needs a whole number, got "5x"
//   --frames must be between 0 and 1000000000, got "-5"
// A program may also read the same options from a file (ConfigFile), where a bad line is
// refused in the same shapes with the file and line in front:
//   server.conf:3: threads must be between 1 and 64, got "0"

#include <cstdint>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fb {

class CommandLine {
public:
    enum class Fit { Fits, NotTheForm, OutOfRange };
    // Takes a value's text into its target when it fits.
    using Reader = std::function<Fit(const std::string& text)>;

    // What a value must be, for the refusals: its form and, where it has one, its range
    // and the part of the value the range is about.
    //   --size needs WIDTHxHEIGHT, got "12by3"
    //   --size: width and height must be between 1 and 16384, got "0x720"
    struct Needs {
        std::string form;   // "a whole number", "WIDTHxHEIGHT", "house or test"
        std::string range;  // "between 0 and 10", "above 0"; empty: none
        std::string part;   // "width and height"; empty: the whole value
    };

    // `program` names the binary in usage lines and refusals; `about` opens `--help`.
    CommandLine(std::string program, std::string about);

    // A line after "usage: PROGRAM " (without one: "[options]").
    CommandLine& Usage(std::string line);
    // Text after the options in `--help` (notes, limits, exit status).
    CommandLine& Epilogue(std::string text);

    CommandLine& Flag(std::string name, bool& into, std::string help);
    CommandLine& Flag(std::string name, std::function<void()> onSet, std::string help);
    CommandLine& Text(std::string name, std::string placeholder, std::string& into, std::string help);
    // Adds one value each time it is given.
    CommandLine& Texts(std::string name, std::string placeholder, std::vector<std::string>& into, std::string help);
    CommandLine& Choice(std::string name, std::string& into, std::vector<std::string> choices, std::string help);
    // A bounded range shows in the help as "(LEAST to MOST)".
    CommandLine& Whole(std::string name, std::string placeholder, int& into, int least, int most, std::string help);
    CommandLine& Whole(std::string name, std::string placeholder, long& into, long least, long most, std::string help);
    // A finite number above `above`.
    CommandLine& Number(std::string name, std::string placeholder, double& into, double above, std::string help);
    // An address "SCHEME://HOST[:PORT][/PATH]" with one of `schemes` ("http"), a host (a name,
    // an IPv4 or a bracketed IPv6 address) and, if given, a port from 1 to 65535; no user or
    // password, query or fragment.
    CommandLine& Url(std::string name, std::string placeholder, std::string& into, std::vector<std::string> schemes,
                     std::string help);
    // Anything else.
    CommandLine& Value(std::string name, std::string placeholder, Needs needs, Reader read, std::string help);
    // A bare argument, in the order declared; every one is required.
    CommandLine& Positional(std::string placeholder, std::string& into, std::string help);
    // `name FILE` reads the options from FILE, after the command line, whose options win
    // over the file's. The file (a small subset of TOML, or plain key = value lines):
    //   # a comment
    //   listen = "0.0.0.0:8080"        an option's name without its dashes; the value bare
    //   threads = 4                    or in double quotes (TOML escapes) or single quotes
    //   no-limits = true               a flag: true sets it, false leaves it unset
    //   trusted-proxy = ["10.0.0.0/8", "192.168.0.0/16"]   or one line each, for an option
    //                                  that may be given several times
    // Unknown names, a name given twice, sections and values of the wrong shape are refused.
    CommandLine& ConfigFile(std::string name, std::string placeholder, std::string help);
    // The file named, once parsed (empty without one).
    const std::string& ConfigPath() const { return configPath_; }

    // Reads `text` as a whole number of type T within [least, most], for readers of compound values.
    template <class T>
    static Fit ReadWhole(std::string_view text, T least, T most, T& out);
    // The rule of Url(), for readers of compound values.
    static Fit ReadUrl(std::string_view text, const std::vector<std::string>& schemes);

    enum class Outcome { Run, Help, Refused };
    // Reads every argument (so `--help` still sees the others); stops at the first refusal.
    Outcome Parse(int argc, const char* const* argv);
    // "--frames needs a whole number from 0 to 1000000000, got \"5x\"".
    const std::string& Refusal() const { return refusal_; }
    // Writes "PROGRAM: REFUSAL (see PROGRAM --help)" to stderr; returns the exit status 2.
    int PrintRefusal() const { return PrintRefusal(refusal_); }
    // The same for what the options say together ("--store and --ranks go together").
    int PrintRefusal(const std::string& message) const;
    std::string Help() const;
    // One entry of a help list, in the layout of the options: "  LEFT" then the text from
    // column 22, wrapped at 80 (for other lists in a help, such as script commands).
    static std::string Entry(const std::string& left, const std::string& text);

    // What a program's main does with its command line: parses, writes `--help` (with
    // `moreHelp()` after it, read once the options are) to stdout or the refusal to stderr.
    // An exit status when the program stops here (0 after help, 2 after a refusal).
    std::optional<int> ParseOrStop(int argc, const char* const* argv, const std::function<std::string()>& moreHelp = {});

private:
    struct Option {
        std::string name;         // "--frames"; empty for a positional
        std::string placeholder;  // "N"; empty for a flag
        Needs needs;
        std::string help;
        Reader read;              // null for a flag
        std::function<void()> set;
        bool collects = false;    // may be given several times, each value kept
    };

    CommandLine& Add(Option option);
    const Option* Find(const std::string& name) const;
    bool Refuse(std::string message);
    // Reads one value into `option`, or refuses it in the shape of its Needs, naming it as `shown`.
    bool Take(const Option& option, const std::string& value, const std::string& shown);
    bool Take(const Option& option, const std::string& value) { return Take(option, value, option.name); }
    // Applies the file's options that the command line did not give.
    bool ReadConfig(const std::vector<std::string>& givenOnLine);

    std::string program_;
    std::string about_;
    std::vector<std::string> usages_;
    std::string epilogue_;
    std::vector<Option> options_;
    std::vector<Option> positionals_;
    std::string refusal_;
    std::string configOption_;  // "--config"; empty: no file
    std::string configPath_;
};

template <class T>
CommandLine::Fit CommandLine::ReadWhole(std::string_view text, T least, T most, T& out) {
    if constexpr (std::is_unsigned_v<T>) {
        // from_chars takes no sign for these: "-1" is a whole number below the range, not a bad form.
        if (text.size() > 1 && text[0] == '-') {
            long long negative = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), negative);
            const bool whole = end == text.data() + text.size() && (ec == std::errc() || ec == std::errc::result_out_of_range);
            return whole ? Fit::OutOfRange : Fit::NotTheForm;
        }
    }
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return Fit::NotTheForm;
    }
    if (ec == std::errc::result_out_of_range || value < least || value > most) return Fit::OutOfRange;
    out = value;
    return Fit::Fits;
}

}  // namespace fb
