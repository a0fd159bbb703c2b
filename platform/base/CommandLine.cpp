#include "platform/base/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace fb {
namespace {

constexpr size_t kHelpColumn = 22;
constexpr size_t kHelpWidth = 80;

// `text` word-wrapped to kHelpWidth, the lines after the first indented to `indent`.
std::string Wrapped(const std::string& text, size_t indent) {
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
    if (most < std::numeric_limits<T>::max()) help += " (" + std::to_string(least) + " to " + std::to_string(most) + ")";
    return line.Value(std::move(name), std::move(placeholder),
                      {"a whole number", "between " + std::to_string(least) + " and " + std::to_string(most), ""},
                      [&into, least, most](const std::string& text) { return CommandLine::ReadWhole(text, least, most, into); },
                      std::move(help));
}

// Shortest text that reads back as the same number: 1000000, 0.5, 1e+12.
std::string NumberText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string about) : program_(std::move(program)), about_(std::move(about)) {}

CommandLine& CommandLine::Usage(std::string line) {
    usages_.push_back(std::move(line));
    return *this;
}

CommandLine& CommandLine::Epilogue(std::string text) {
    epilogue_ = std::move(text);
    return *this;
}

CommandLine& CommandLine::Add(Option option) {
    (option.name.empty() ? positionals_ : options_).push_back(std::move(option));
    return *this;
}

CommandLine& CommandLine::Flag(std::string name, bool& into, std::string help) {
    return Flag(std::move(name), [&into] { into = true; }, std::move(help));
}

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
    return Value(std::move(name), std::move(placeholder), {"a value", "", ""}, [&into](const std::string& text) {
        into.push_back(text);
        return Fit::Fits;
    }, std::move(help));
}

CommandLine& CommandLine::Choice(std::string name, std::string& into, std::vector<std::string> choices, std::string help) {
    std::string placeholder, form;
    for (size_t i = 0; i < choices.size(); ++i) {
        placeholder += (i ? "|" : "") + choices[i];
        form += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    }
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
                     if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return Fit::NotTheForm;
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
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), nameChar)) return Fit::NotTheForm;
        hasPort = colon != std::string_view::npos;
        if (hasPort) port = authority.substr(colon + 1);
    }
    const std::string_view path = rest.substr(authority.size());
    if (path.find_first_of(" ?#") != std::string_view::npos) return Fit::NotTheForm;
    if (!hasPort) return Fit::Fits;
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return Fit::NotTheForm;
    }
    int number = 0;
    return ReadWhole(port, 1, 65535, number);
}

CommandLine& CommandLine::Url(std::string name, std::string placeholder, std::string& into, std::vector<std::string> schemes,
                              std::string help) {
    std::string form = "a URL such as " + schemes.front() + "://HOST:PORT";
    return Value(std::move(name), std::move(placeholder), {std::move(form), "between 1 and 65535", "the port"},
                 [&into, schemes](const std::string& text) {
                     const Fit fit = ReadUrl(text, schemes);
                     if (fit == Fit::Fits) into = text;
                     return fit;
                 },
                 std::move(help));
}

CommandLine& CommandLine::Value(std::string name, std::string placeholder, Needs needs, Reader read, std::string help) {
    return Add({std::move(name), std::move(placeholder), std::move(needs), std::move(help), std::move(read), nullptr});
}

CommandLine& CommandLine::Positional(std::string placeholder, std::string& into, std::string help) {
    return Add({"", std::move(placeholder), {}, std::move(help), [&into](const std::string& text) {
                    into = text;
                    return Fit::Fits;
                }, nullptr});
}

const CommandLine::Option* CommandLine::Find(const std::string& name) const {
    for (const Option& o : options_) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

bool CommandLine::Refuse(std::string message) {
    refusal_ = std::move(message);
    return false;
}

bool CommandLine::Take(const Option& option, const std::string& value) {
    const Fit fit = value.empty() ? Fit::NotTheForm : option.read(value);
    const std::string got = ", got \"" + value + "\"";
    const Needs& n = option.needs;
    if (fit == Fit::NotTheForm) return Refuse(option.name + " needs " + n.form + got);
    if (fit == Fit::OutOfRange) {
        return Refuse(option.name + (n.part.empty() ? "" : ": " + n.part) + " must be " + n.range + got);
    }
    return true;
}

CommandLine::Outcome CommandLine::Parse(int argc, const char* const* argv) {
    refusal_.clear();
    bool help = false;
    bool optionsEnded = false;
    size_t positional = 0;
    auto run = [&]() -> bool {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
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
                help = true;
                continue;
            }
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const Option* option = Find(name);
            if (!option) return Refuse("unknown option \"" + name + "\"");
            if (!option->read) {
                if (equals != std::string::npos) return Refuse(name + " takes no value, got \"" + arg.substr(equals + 1) + "\"");
                option->set();
            } else if (equals != std::string::npos) {
                if (!Take(*option, arg.substr(equals + 1))) return false;
            } else if (i + 1 < argc) {
                if (!Take(*option, argv[++i])) return false;
            } else {
                return Refuse(name + " needs " + option->needs.form + ", got nothing");
            }
        }
        if (!help && positional < positionals_.size()) return Refuse("missing " + positionals_[positional].placeholder);
        return true;
    };
    if (!run()) return Outcome::Refused;
    return help ? Outcome::Help : Outcome::Run;
}

std::optional<int> CommandLine::ParseOrStop(int argc, const char* const* argv,
                                            const std::function<std::string()>& moreHelp) {
    switch (Parse(argc, argv)) {
        case Outcome::Refused:
            return PrintRefusal();
        case Outcome::Help:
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
    std::string line = "  " + left;
    // A long name puts its text on the next line.
    line += line.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ') : std::string(kHelpColumn - line.size(), ' ');
    return line + Wrapped(text, kHelpColumn) + "\n";
}

std::string CommandLine::Help() const {
    std::string text = about_ + "\n\n";
    const std::vector<std::string> usages = usages_.empty() ? std::vector<std::string>{"[options]"} : usages_;
    for (size_t i = 0; i < usages.size(); ++i) text += (i ? "       " : "usage: ") + program_ + " " + usages[i] + "\n";
    text += "\n";
    for (const Option& p : positionals_) text += Entry(p.placeholder, p.help);
    for (const Option& o : options_) text += Entry(o.placeholder.empty() ? o.name : o.name + " " + o.placeholder, o.help);
    text += Entry("--help", "this text");
    if (!epilogue_.empty()) text += "\n" + epilogue_;
    if (text.back() != '\n') text += '\n';
    return text;
}

}  // namespace fb
