#pragma once
// Runs a command line through the shell and collects its exit status and output.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace fbtest {

struct ProcessResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

inline ProcessResult RunProcess(const std::string& command) {
    ProcessResult r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Quotes one argument for the shell.
inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace fbtest
