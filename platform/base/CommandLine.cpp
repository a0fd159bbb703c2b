/*
 * Turns a program's arguments, and optionally a config file, into values in the caller's own
 * variables, and prints the help text from the same table. The caller first declares options and
 * positionals with chained calls; each stores a reader that checks one text and writes it through
 * a captured reference, so the variables must outlive the parsing. Parse then walks the arguments,
 * and reads the config file last so that it knows which options the command line has already
 * given. The first problem stops the parse with one message in refusal_; values read before it
 * stay written.
 */
#include "platform/base/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fb {
namespace {

constexpr size_t kHelpColumn = 22;
constexpr size_t kHelpWidth = 80;

// `text` word-wrapped to kHelpWidth, the lines after the first indented to `indent`.
std::string Wrapped(const std::string& text, size_t indent) {
    // Starts at `indent` because Entry has already filled the line up to there. The 1 is the space
    // before the word: at column 70 a word of 10 would end at 81, so it moves to the next line. A
    // word too long for a whole line is put on its own line and left unbroken.
    std::string out;
    std::istringstream words(text);
    std::string word;
    size_t column = indent;
    bool lineStart = true;
    while (words >> word) {
        if (!lineStart && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

template <class T>
CommandLine& AddWhole(CommandLine& line, std::string name, std::string placeholder, T& into, T least, T most,
                      std::string help) {
    // The range is shown in the help when there is a real upper limit: 1 and 100 add " (1 to
    // 100)", while the type's own maximum as `most` adds nothing.
    if (most < std::numeric_limits<T>::max()) help += " (" + std::to_string(least) + " to " + std::to_string(most) + ")";
    return line.Value(std::move(name), std::move(placeholder),
                      {"a whole number", "between " + std::to_string(least) + " and " + std::to_string(most), ""},
                      [&into, least, most](const std::string& text) { return CommandLine::ReadWhole(text, least, most, into); },
                      std::move(help));
}

// Shortest text that reads back as the same number: 1000000, 0.5, 1e+12.
std::string NumberText(double value) {
    // The shortest form of a double, sign and exponent included, fits well within 32 characters.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// One `name = value` line of a config file, read: its values (several for a list) or why not.
struct ConfigEntry {
    std::string name;
    // One value for a plain line; a list may leave this empty, since `name = []` is accepted and
    // then sets nothing.
    std::vector<std::string> values;
    bool list = false;
    // Worded to follow the name: ReadConfig puts the name in front when there is one, as in "width
    // has no value".
    std::string wrong;  // empty: read
};

// The result is a view into the caller's text and lives no longer than that.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The caller has already refused surrogates and values above 0x10FFFF, so four bytes are enough.
// Each byte after the first carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One value from `text` at `at`: "basic" (TOML escapes), 'literal' or bare (up to a comma,
// a closing bracket in a list, or a comment). Moves `at` past it; false when it is broken.
bool ReadConfigValue(std::string_view text, std::size_t& at, bool inList, std::string& value, std::string& wrong) {
    // ReadConfigLine passes the same string for each value of a list, so the previous one has to
    // go first.
    value.clear();
    if (at < text.size() && text[at] == '"') {
        // Inside quotes a '#', a comma or a bracket is ordinary text, which is how a value can
        // contain one.
        for (++at; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as a quote that is
            // not closed.
            if (++at >= text.size()) break;
            switch (text[at]) {
                case '"': value += '"'; break;
                case '\\': value += '\\'; break;
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                case 'u':
                case 'U': {
                    const std::size_t digits = text[at] == 'u' ? 4 : 8;
                    unsigned long cp = 0;
                    const auto hex = text.substr(at + 1, digits);
                    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
                    if (hex.size() != digits || ec != std::errc() || end != hex.data() + hex.size() || cp > 0x10FFFF ||
                        (cp >= 0xD800 && cp <= 0xDFFF)) {
                        wrong = "has a broken \\u escape";
                        return false;
                    }
                    AppendUtf8(value, cp);
                    // Leaves `at` on the last digit, because the loop's own ++at steps past it.
                    at += digits;
                    break;
                }
                default:
                    wrong = std::string("has an unknown escape \\") + text[at];
                    return false;
            }
        }
        wrong = "has a quote that is not closed";
        return false;
    }
    // No escapes here: a backslash stays a backslash, so 'C:\new' keeps its \n as two characters.
    if (at < text.size() && text[at] == '\'') {
        const std::size_t close = text.find('\'', at + 1);
        if (close == std::string_view::npos) {
            wrong = "has a quote that is not closed";
            return false;
        }
        value = std::string(text.substr(at + 1, close - at - 1));
        at = close + 1;
        return true;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != '#' && !(inList && (text[end] == ',' || text[end] == ']'))) ++end;
    // Blanks inside a bare value stay and those around it go: `a b  # note` gives "a b". Outside a
    // list a comma belongs to the value too.
    value = std::string(Trimmed(text.substr(at, end - at)));
    at = end;
    return true;
}

// After a value only blanks and a comment may follow.
bool OnlyCommentFollows(std::string_view text, std::size_t at) {
    const std::string_view rest = Trimmed(text.substr(std::min(at, text.size())));
    return rest.empty() || rest.front() == '#';
}

// `line` must be trimmed and not empty, as front() needs a character; ReadConfig skips empty lines
// before the call. The first '=' splits the line, so a value may contain more of them.
ConfigEntry ReadConfigLine(std::string_view line) {
    ConfigEntry e;
    const std::size_t equals = line.find('=');
    if (line.front() == '[') {
        e.wrong = "sections are not used: write NAME = VALUE lines";
        return e;
    }
    if (equals == std::string_view::npos) {
        e.wrong = "the line is not NAME = VALUE";
        return e;
    }
    e.name = std::string(Trimmed(line.substr(0, equals)));
    // A leading dash passes here on purpose: ReadConfig then has a name to quote when it explains
    // that dashes are left out.
    const bool bare = !e.name.empty() && std::all_of(e.name.begin(), e.name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (!bare) {
        // Without a name the message stands alone instead of following a piece of text that is not
        // a name.
        e.name.clear();
        e.wrong = "the line is not NAME = VALUE";
        return e;
    }
    const std::string_view rest = line.substr(equals + 1);
    std::size_t at = rest.find_first_not_of(" \t");
    // Just a missing value is caught here. An empty quoted one, `name = ""`, gets through and is
    // refused later by Take, or as neither true nor false for a flag.
    if (at == std::string_view::npos || rest[at] == '#') {
        e.wrong = "has no value";
        return e;
    }
    std::string value;
    if (rest[at] != '[') {
        if (!ReadConfigValue(rest, at, false, value, e.wrong)) return e;
        if (!OnlyCommentFollows(rest, at)) {
            e.wrong = "has more after its value";
            return e;
        }
        e.values.push_back(value);
        return e;
    }
    e.list = true;
    ++at;
    for (;;) {
        // find_first_not_of gives npos when nothing is left; min turns that into the end of the
        // text, so the checks below can compare with size().
        at = std::min(rest.size(), rest.find_first_not_of(" \t", at));
        if (at >= rest.size()) break;
        // Tested before a value is read, so both an empty list and a comma before the bracket are
        // fine: `[a, ]` has one value.
        if (rest[at] == ']') {
            if (!OnlyCommentFollows(rest, at + 1)) {
                e.wrong = "has more after its value";
                return e;
            }
            return e;
        }
        if (!ReadConfigValue(rest, at, true, value, e.wrong)) return e;
        e.values.push_back(value);
        at = std::min(rest.size(), rest.find_first_not_of(" \t", at));
        // After a value comes a comma or the closing bracket. Anything else leaves the loop, and
        // the list counts as not closed.
        if (at < rest.size() && rest[at] == ',') ++at;
        else if (at < rest.size() && rest[at] != ']') break;
    }
    e.wrong = "has a list that is not closed with ]";
    return e;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string about) : program_(std::move(program)), about_(std::move(about)) {}

// `line` goes without the program's name, which Help puts in front.
CommandLine& CommandLine::Usage(std::string line) {
    usages_.push_back(std::move(line));
    return *this;
}

// Printed as it stands, without wrapping, so the caller breaks its lines.
CommandLine& CommandLine::Epilogue(std::string text) {
    epilogue_ = std::move(text);
    return *this;
}

// An option without a name is a positional. Positionals are filled in the order they were added,
// while options are looked up by name.
CommandLine& CommandLine::Add(Option option) {
    (option.name.empty() ? positionals_ : options_).push_back(std::move(option));
    return *this;
}

// The flag can turn `into` on but not off, so its starting value should be false.
CommandLine& CommandLine::Flag(std::string name, bool& into, std::string help) {
    return Flag(std::move(name), [&into] { into = true; }, std::move(help));
}

// The null reader is what marks an option as a flag: Parse and ReadConfig then call `set` and
// accept no value from the caller beyond true or false in a config file.
CommandLine& CommandLine::Flag(std::string name, std::function<void()> onSet, std::string help) {
    return Add({std::move(name), "", {}, std::move(help), nullptr, std::move(onSet)});
}

CommandLine& CommandLine::Text(std::string name, std::string placeholder, std::string& into, std::string help) {
    return Value(std::move(name), std::move(placeholder), {"a value", "", ""}, [&into](const std::string& text) {
        into = text;
        return Fit::Fits;
    }, std::move(help));
}

CommandLine& CommandLine::Texts(std::string name, std::string placeholder, std::vector<std::string>& into, std::string help) {
    Value(std::move(name), std::move(placeholder), {"a value", "", ""}, [&into](const std::string& text) {
        into.push_back(text);
        return Fit::Fits;
    }, std::move(help));
    // back() is the option that Value has just added. This holds because the name is not empty;
    // without one it would have gone to the positionals.
    options_.back().collects = true;
    return *this;
}

// Just notes the path; Parse opens the file after the whole command line has been read. The reader
// captures `this`, so the object must stay at its address from here until the parse. The name is
// copied before it is moved from, and ReadConfig compares with that copy.
CommandLine& CommandLine::ConfigFile(std::string name, std::string placeholder, std::string help) {
    configOption_ = name;
    return Value(std::move(name), std::move(placeholder), {"a file", "", ""}, [this](const std::string& text) {
        configPath_ = text;
        return Fit::Fits;
    }, std::move(help));
}

CommandLine& CommandLine::Choice(std::string name, std::string& into, std::vector<std::string> choices, std::string help) {
    std::string placeholder, form;
    // For low, mid and high the placeholder becomes "low|mid|high" and the form "low, mid or
    // high", which Take puts after "needs".
    for (size_t i = 0; i < choices.size(); ++i) {
        placeholder += (i ? "|" : "") + choices[i];
        form += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    }
    // `choices` is captured by copy because the parameter is gone when the reader runs. The match
    // is exact, upper and lower case included.
    return Value(std::move(name), std::move(placeholder), {form, "", ""}, [&into, choices](const std::string& text) {
        for (const std::string& c : choices) {
            if (text == c) {
                into = text;
                return Fit::Fits;
            }
        }
        return Fit::NotTheForm;
    }, std::move(help));
}

CommandLine& CommandLine::Whole(std::string name, std::string placeholder, int& into, int least, int most, std::string help) {
    return AddWhole(*this, std::move(name), std::move(placeholder), into, least, most, std::move(help));
}

CommandLine& CommandLine::Whole(std::string name, std::string placeholder, long& into, long least, long most, std::string help) {
    return AddWhole(*this, std::move(name), std::move(placeholder), into, least, most, std::move(help));
}

CommandLine& CommandLine::Number(std::string name, std::string placeholder, double& into, double above, std::string help) {
    return Value(std::move(name), std::move(placeholder), {"a number", "above " + NumberText(above), ""},
                 [&into, above](const std::string& text) {
                     double value = 0;
                     auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                     // from_chars also reads "inf" and "nan", hence the isfinite test, and it
                     // stops quietly at trailing text, so "5x" is caught by comparing `end`.
                     // `into` is written after both checks and keeps its old value on a refusal.
                     if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return Fit::NotTheForm;
                     // The bound itself is excluded: with `above` 0, the text "0" is out of range.
                     if (!(value > above)) return Fit::OutOfRange;
                     into = value;
                     return Fit::Fits;
                 },
                 std::move(help));
}

CommandLine::Fit CommandLine::ReadUrl(std::string_view text, const std::vector<std::string>& schemes) {
    const size_t colonSlashes = text.find("://");
    if (colonSlashes == std::string_view::npos) return Fit::NotTheForm;
    const std::string_view scheme = text.substr(0, colonSlashes);
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return Fit::NotTheForm;
    const std::string_view rest = text.substr(colonSlashes + 3);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    auto nameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    };
    auto hexOrColon = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    };
    std::string_view host, port;
    bool hasPort = false;
    // An IPv6 address has colons of its own, so it is written in brackets and the port is looked
    // for after the closing one. Its characters are checked, not whether they form a valid
    // address.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return Fit::NotTheForm;
        host = authority.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), hexOrColon)) return Fit::NotTheForm;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return Fit::NotTheForm;
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
    } else {
        // The first colon starts the port, so "a:b:80" has the port "b:80" and fails the digit
        // test. An '@' is not a name character, which rules out a user name in front of the host.
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), nameChar)) return Fit::NotTheForm;
        hasPort = colon != std::string_view::npos;
        if (hasPort) port = authority.substr(colon + 1);
    }
    const std::string_view path = rest.substr(authority.size());
    if (path.find_first_of(" ?#") != std::string_view::npos) return Fit::NotTheForm;
    if (!hasPort) return Fit::Fits;
    // A colon with nothing after it, or a sign as in ":-1", is a wrong form and not a port out of
    // range.
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return Fit::NotTheForm;
    }
    int number = 0;
    return ReadWhole(port, 1, 65535, number);
}

CommandLine& CommandLine::Url(std::string name, std::string placeholder, std::string& into, std::vector<std::string> schemes,
                              std::string help) {
    // front() needs at least one scheme; the first serves as the example in messages.
    std::string form = "a URL such as " + schemes.front() + "://HOST:PORT";
    return Value(std::move(name), std::move(placeholder), {std::move(form), "between 1 and 65535", "the port"},
                 [&into, schemes](const std::string& text) {
                     const Fit fit = ReadUrl(text, schemes);
                     if (fit == Fit::Fits) into = text;
                     return fit;
                 },
                 std::move(help));
}

// The general way to add an option with a value, used by the typed ones above. `read` judges the
// text and stores it; `needs` has the words Take uses when it does not fit.
CommandLine& CommandLine::Value(std::string name, std::string placeholder, Needs needs, Reader read, std::string help) {
    return Add({std::move(name), std::move(placeholder), std::move(needs), std::move(help), std::move(read), nullptr});
}

CommandLine& CommandLine::Positional(std::string placeholder, std::string& into, std::string help) {
    // This reader accepts whatever it gets; Parse refuses an empty argument itself before calling
    // it.
    return Add({"", std::move(placeholder), {}, std::move(help), [&into](const std::string& text) {
                    into = text;
                    return Fit::Fits;
                }, nullptr});
}

// Names are compared with their dashes. The pointer leads into options_, so it does not survive
// adding another option.
const CommandLine::Option* CommandLine::Find(const std::string& name) const {
    for (const Option& o : options_) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

// Returns false so that a caller can record the message and fail in one statement.
bool CommandLine::Refuse(std::string message) {
    refusal_ = std::move(message);
    return false;
}

bool CommandLine::Take(const Option& option, const std::string& value, const std::string& shown) {
    // An empty value is refused before the reader sees it, so `--name=` fails for plain text
    // options too.
    const Fit fit = value.empty() ? Fit::NotTheForm : option.read(value);
    const std::string got = ", got \"" + value + "\"";
    const Needs& n = option.needs;
    if (fit == Fit::NotTheForm) return Refuse(shown + " needs " + n.form + got);
    // `part` names the piece that is out of range. A URL option gives "--server: the port must be
    // between 1 and 65535, got ..."; one without a part gives "--count must be between 1 and 9,
    // got ...".
    if (fit == Fit::OutOfRange) {
        return Refuse(shown + (n.part.empty() ? "" : ": " + n.part) + " must be " + n.range + got);
    }
    return true;
}

// Applies the file line by line, with messages that start with the path and line number.
// `givenOnLine` has the option names from the command line, dashes included. A line for one of
// those is still checked for its shape, name and repetition, but its values are skipped without
// being read.
bool CommandLine::ReadConfig(const std::vector<std::string>& givenOnLine) {
    std::ifstream in(configPath_, std::ios::binary);
    if (!in) return Refuse("cannot read the config file " + configPath_);
    std::vector<std::pair<std::string, int>> seen;  // names and the line that gave each
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A UTF-8 byte order mark would otherwise become part of the first name. Since the file is
        // opened as binary, the '\r' of a Windows line end is taken off by hand as well.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string at = configPath_ + ":" + std::to_string(number) + ": ";
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const ConfigEntry e = ReadConfigLine(text);
        if (!e.wrong.empty()) return Refuse(at + (e.name.empty() ? "" : e.name + " ") + e.wrong);
        if (e.name.starts_with("-")) return Refuse(at + "\"" + e.name + "\": names go without their dashes here");
        // Names in the file go without dashes, those in the table have them: "width" finds
        // "--width".
        const Option* option = Find("--" + e.name);
        if (!option) return Refuse(at + "unknown option \"" + e.name + "\"");
        // The path in use was settled before this file was opened, so one file cannot lead to
        // another.
        if (option->name == configOption_) return Refuse(at + e.name + " cannot be given in a config file");
        const auto before = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == e.name; });
        // A collecting option may come on several lines, each adding its values to the earlier
        // ones; for others a second line is refused.
        if (before != seen.end() && !option->collects) {
            return Refuse(at + e.name + " is given twice (first on line " + std::to_string(before->second) + ")");
        }
        if (before == seen.end()) seen.emplace_back(e.name, number);
        if (e.list && !option->collects) return Refuse(at + e.name + " takes one value, not a list");
        // The command line wins, a collecting option's values included.
        if (std::find(givenOnLine.begin(), givenOnLine.end(), option->name) != givenOnLine.end()) continue;
        for (const std::string& value : e.values) {
            if (!option->read) {
                // "false" is accepted but changes nothing, because a flag has no way to be turned
                // off.
                if (value == "true") {
                    option->set();
                } else if (value != "false") {
                    return Refuse(at + e.name + " needs true or false, got \"" + value + "\"");
                }
            } else if (!Take(*option, value, at + e.name)) {
                return false;
            }
        }
    }
    // getline also stops at a normal end of file, so a read error has to be told apart here;
    // otherwise a file cut short would pass as complete.
    if (in.bad()) return Refuse("cannot read the config file " + configPath_);
    return true;
}

CommandLine::Outcome CommandLine::Parse(int argc, const char* const* argv) {
    refusal_.clear();
    bool help = false;
    bool optionsEnded = false;
    size_t positional = 0;
    std::vector<std::string> givenOnLine;
    // A lambda so that each refusal can simply return; the outcome is decided in one place below.
    auto run = [&]() -> bool {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // A lone "-" and an empty argument count as positionals, and so does whatever follows
            // "--", which is how a positional can start with a dash.
            if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
                if (positional >= positionals_.size()) return Refuse("unexpected argument \"" + arg + "\"");
                if (arg.empty()) return Refuse(positionals_[positional].placeholder + " must not be empty");
                positionals_[positional++].read(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                // The rest is still read, so a mistake elsewhere on the line is refused even when
                // help was asked for.
                help = true;
                continue;
            }
            // Split at the first '=', so `--title=a=b` gives the value "a=b".
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const Option* option = Find(name);
            if (!option) return Refuse("unknown option \"" + name + "\"");
            givenOnLine.push_back(name);
            if (!option->read) {
                if (equals != std::string::npos) return Refuse(name + " takes no value, got \"" + arg.substr(equals + 1) + "\"");
                option->set();
            } else if (equals != std::string::npos) {
                if (!Take(*option, arg.substr(equals + 1))) return false;
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like: `--offset -5` works, and
                // `--name --help` gives the value "--help".
                if (!Take(*option, argv[++i])) return false;
            } else {
                return Refuse(name + " needs " + option->needs.form + ", got nothing");
            }
        }
        // Asking for help excuses missing positionals and leaves the config file unread, so a
        // broken file cannot hide the help.
        if (!help && positional < positionals_.size()) return Refuse("missing " + positionals_[positional].placeholder);
        if (!help && !configPath_.empty()) return ReadConfig(givenOnLine);
        return true;
    };
    if (!run()) return Outcome::Refused;
    return help ? Outcome::Help : Outcome::Run;
}

// A returned number is the exit status the program should stop with: 0 after help, 2 after a
// refusal. An empty result means the values are set and the program goes on.
std::optional<int> CommandLine::ParseOrStop(int argc, const char* const* argv,
                                            const std::function<std::string()>& moreHelp) {
    switch (Parse(argc, argv)) {
        case Outcome::Refused:
            return PrintRefusal();
        case Outcome::Help:
            // Help was asked for, so it goes to standard output, where it can be piped; refusals
            // go to standard error.
            std::fputs((Help() + (moreHelp ? moreHelp() : "")).c_str(), stdout);
            return 0;
        case Outcome::Run:
            break;
    }
    return std::nullopt;
}

int CommandLine::PrintRefusal(const std::string& message) const {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program_.c_str(), message.c_str(), program_.c_str());
    return 2;
}

std::string CommandLine::Entry(const std::string& left, const std::string& text) {
    // "  --help" is 8 characters, so 14 spaces bring the text to column 22. Up to 18 characters in
    // `left` still leave the two spaces between the columns; from 19 on the text starts on the
    // next line.
    std::string line = "  " + left;
    // A long name puts its text on the next line.
    line += line.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ') : std::string(kHelpColumn - line.size(), ' ');
    return line + Wrapped(text, kHelpColumn) + "\n";
}

std::string CommandLine::Help() const {
    std::string text = about_ + "\n\n";
    const std::vector<std::string> usages = usages_.empty() ? std::vector<std::string>{"[options]"} : usages_;
    // The seven spaces are as wide as "usage: ", so further usage lines stand under the first.
    for (size_t i = 0; i < usages.size(); ++i) text += (i ? "       " : "usage: ") + program_ + " " + usages[i] + "\n";
    text += "\n";
    for (const Option& p : positionals_) text += Entry(p.placeholder, p.help);
    for (const Option& o : options_) text += Entry(o.placeholder.empty() ? o.name : o.name + " " + o.placeholder, o.help);
    // Added by hand because Parse handles --help itself and it is not in options_.
    text += Entry("--help", "this text");
    if (!epilogue_.empty()) text += "\n" + epilogue_;
    if (text.back() != '\n') text += '\n';
    return text;
}

}  // namespace fb
