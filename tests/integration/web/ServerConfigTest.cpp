// flingball-server --config FILE: the same options as the command line from a small file,
// the command line winning; --check-config says whether they are good and exits; a bad
// file is refused in one line that names the file, the line and what is wrong.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

// RunProcess gets this path as the start of a command line, so the options follow it after a
// space.
const std::string kServer = std::string(FB_BINARY_DIR) + "/server/flingball-server";

// How many of `n` health requests are answered before the budget refuses them.
int AnsweredOf(int port, int n) {
    httplib::Client http("127.0.0.1", port);
    int answered = 0;
    for (int i = 0; i < n; ++i) {
        auto res = http.Get("/v1/health");
        // A request with no answer gives an empty result, so it is tested before its status is
        // read. The loop goes on after a refusal: the count is of all 200s, not of those before
        // the first refusal.
        if (res && res->status == 200) ++answered;
    }
    return answered;
}

TEST(ServerConfig, AGoodFileIsUsedAndTheCommandLineWins) {
    TempDir folder;
    // One file holds a comment line, an empty line, a comment after a value, a bare number, both
    // kinds of quotes, a list and a time with a unit, so a parser that loses any of these forms
    // fails here. The / binds tighter than the +, so the log's path is built first and then joined
    // to the text around it.
    const std::string file = folder.Write("server.conf",
                                          "# the options of one node\n"
                                          "\n"
                                          "address-limit = 3            # health costs an address's budget too\n"
                                          "metrics-listen = \"127.0.0.1:0\"\n"
                                          "access-log = '" + folder / "access.log" + "'\n"
                                          "trusted-proxy = [\"10.0.0.0/8\", \"192.168.0.0/16\"]\n"
                                          "idle-timeout = 30s\n");
    const ProcessResult check = RunProcess(kServer + " --config " + ShellQuote(file) + " --check-config");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "flingball-server: the options and " + file + " are good\n");
    {
        fb::service::ServerProcess server(folder / "a.db", {"--config", file});
        EXPECT_NE(server.Log().find("metrics on 127.0.0.1:"), std::string::npos) << server.Log();
        // With a limit of 3 from the file, five requests give three answers and two refusals.
        // Those refusals are the 429 entries looked for in the access log below, which is read
        // after Terminate so that the server is no longer writing it.
        EXPECT_EQ(AnsweredOf(server.Port(), 5), 3);
        server.Terminate();
        EXPECT_NE(TempDir::Read(folder / "access.log").find("\"code\":429"), std::string::npos);
    }
    // The file still says 3, so five answers out of five can only come from the 100 on the command
    // line.
    fb::service::ServerProcess server(folder / "b.db", {"--config", file, "--address-limit", "100"});
    EXPECT_EQ(AnsweredOf(server.Port(), 5), 5);
}

TEST(ServerConfig, ABadFileIsRefusedInOneLineNamingItsLine) {
    TempDir folder;
    struct Case {
        const char* text;
        std::string line;  // what is said after "FILE:"
    };
    const Case cases[] = {
        {"threads = 2\nlisen = \"127.0.0.1:8080\"\n", "2: unknown option \"lisen\""},
        {"threads = many\n", "1: threads needs a whole number, got \"many\""},
        {"\n\nthreads = 0\n", "3: threads must be between 1 and 2147483647, got \"0\""},
        {"idle-timeout = 10 minutes\n", "1: idle-timeout needs a time such as 30s or 500ms, got \"10 minutes\""},
        {"listen = \"127.0.0.1:99999\"\n", "1: listen: the port must be between 0 and 65535, got \"127.0.0.1:99999\""},
        {"db = a.db\ndb = b.db\n", "2: db is given twice (first on line 1)"},
        {"[server]\nthreads = 2\n", "1: sections are not used: write NAME = VALUE lines"},
        {"db = \"a.db\n", "1: db has a quote that is not closed"},
        {"no-limits = yes\n", "1: no-limits needs true or false, got \"yes\""},
        {"db = [\"a.db\", \"b.db\"]\n", "1: db takes one value, not a list"},
        {"config = other.conf\n", "1: config cannot be given in a config file"},
        {"threads\n", "1: the line is not NAME = VALUE"},
        {"public-url = \"https://boards.example.org/<b>\"\n",
         "1: public-url needs an http:// or https:// address without a query, got \"https://boards.example.org/<b>\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = folder.Write("bad-" + std::to_string(n++) + ".conf", c.text);
        // With --check-config, a bad file accepted by mistake ends the run with another exit code
        // instead of starting a server that keeps the test waiting.
        const ProcessResult r = RunProcess(kServer + " --config " + ShellQuote(file) + " --check-config");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.output, "flingball-server: " + file + ":" + c.line + " (see flingball-server --help)\n");
    }
    // This is an ordinary start, without --check-config: an unreadable file must stop that too.
    // There is no line to name, so the message has only the path.
    const ProcessResult missing = RunProcess(kServer + " --config " + ShellQuote(folder / "none.conf"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.output, "flingball-server: cannot read the config file " + folder / "none.conf" +
                                  " (see flingball-server --help)\n");
}

}  // namespace
}  // namespace fbtest
