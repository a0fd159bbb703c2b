// The file utilities under the saved records: Base64, UTF-8, atomic writes, keeping damaged files
// and the data folder.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/base/Log.h"

#include "platform/data/AtomicFile.h"
#include "platform/data/Base64.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/DataFolder.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/Utf8.h"
#include "tests/unit/globals/TempFolder.h"

namespace {

using fbtest::Exists;
using fbtest::ReadBytes;
using fbtest::TempFolder;
using fbtest::WriteBytes;

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // Lengths from zero to six bytes cover each remainder by three: one byte over gives two '='
    // signs, two over give one. The last pair reaches the two letters that are neither
    // alphanumeric nor padding: the bits of FB FF split into 62, 63 and 60, which are '+', '/' and
    // '8'.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fb::Base64::Encode(bytes), text);
        std::string decoded, error;
        ASSERT_TRUE(fb::Base64::Decode(text, decoded, error)) << error;
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Dropping 0, 1 or 2 leading bytes leaves 256, 255 or 254, so the last group holds one, three
    // or two bytes and each padding form is met with binary data.
    for (size_t cut = 0; cut < 3; ++cut) {
        const std::string bytes = all.substr(cut);
        std::string decoded, error;
        ASSERT_TRUE(fb::Base64::Decode(fb::Base64::Encode(bytes), decoded, error)) << error;
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, RejectsDamageAndSaysWhere) {
    // Each pair is the text and a part of the message it must give. Offsets count from zero. The
    // last text is eight characters long, so it passes the length check and fails on the line
    // feed, which is named by its hex value because it cannot be printed.
    const std::pair<std::string, std::string> cases[] = {
        {"Zg=", "multiple of 4"},        // cut short
        {"Zm9vYg", "multiple of 4"},     // padding lost
        {"Zm9v!A==", "'!' at offset 4"},  // foreign character
        {"Zg==Zg==", "'=' at offset 2"},  // padding in the middle
        {"Z===", "'=' at offset 1"},      // too much padding
        {"-_8=", "'-' at offset 0"},      // the URL alphabet is not ours
        {"Zm9v\n   ", "byte 0x0A at offset 4"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::string decoded, error;
        EXPECT_FALSE(fb::Base64::Decode(text, decoded, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(Base64, TolerantDecodingKeepsTheRestInStep) {
    // A foreign character costs its own group of three bytes; a cut-short end keeps its whole bytes.
    EXPECT_EQ(fb::Base64::DecodeTolerant("Zm9vYmFy"), "foobar");
    // The twelve characters are the groups Zm9v, !mFy and YmF6. The middle one is spoiled but
    // still yields three bytes, so "baz" stays at offset 6. What those three bytes are is left
    // open.
    const std::string damaged = fb::Base64::DecodeTolerant("Zm9v!mFyYmF6");
    // The size is asserted first because substr(6) throws on a shorter string.
    ASSERT_EQ(damaged.size(), 9u);
    EXPECT_EQ(damaged.substr(0, 3), "foo");
    EXPECT_EQ(damaged.substr(6), "baz");
    // The two characters left over carry 12 bits: one whole byte, 'b', and four bits that are
    // dropped.
    EXPECT_EQ(fb::Base64::DecodeTolerant("Zm9vYm"), "foob");
    // Decoding ends at the first padding, so the second group adds nothing and the result is "f",
    // not "ff".
    EXPECT_EQ(fb::Base64::DecodeTolerant("Zg==Zg=="), "f");
}

TEST(Utf8, AcceptsWellFormedText) {
    // The texts cover sequences of one to four bytes. The last one is U+10FFFF, the highest code
    // point there is, and the empty string counts as valid.
    for (const char* text : {"", "plain", "Zo\xC3\xAB \xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(fb::Utf8::IsValid(text)) << text;
        EXPECT_EQ(fb::Utf8::Repaired(text), text);
    }
}

TEST(Utf8, RejectsIllFormedTextAndRepairsIt) {
    // The number is where the bad sequence starts, not where it was found out: the three bytes
    // after "x" report 1, and the cut-short pair after "ok" reports 2.
    const std::pair<std::string, size_t> cases[] = {
        {"ab\xFF", 2},              // never valid
        {"\x80", 0},                // lone continuation byte
        {"\xC0\xAF", 0},            // overlong "/"
        {"x\xE0\x80\xAF", 1},       // overlong, three bytes
        {"\xED\xA0\x80", 0},        // surrogate
        {"\xF4\x90\x80\x80", 0},    // past U+10FFFF
        {"ok\xE6\x9D", 2},          // cut short
    };
    for (const auto& [text, offset] : cases) {
        // PrintToString escapes the bytes, since the text itself is not fit to print.
        SCOPED_TRACE(testing::PrintToString(text));
        std::string error;
        EXPECT_FALSE(fb::Utf8::IsValid(text, &error));
        EXPECT_NE(error.find("offset " + std::to_string(offset)), std::string::npos) << error;
        const std::string repaired = fb::Utf8::Repaired(text);
        EXPECT_TRUE(fb::Utf8::IsValid(repaired));
        // EF BF BD is U+FFFD, the replacement character, in UTF-8. Finding it shows that the
        // damage was marked and not silently dropped.
        EXPECT_NE(repaired.find("\xEF\xBF\xBD"), std::string::npos);
    }
    // The literals are split because a hex escape takes in every hex digit that follows, and 'b'
    // is one. Both neighbours of the bad byte must survive.
    EXPECT_EQ(fb::Utf8::Repaired("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(AtomicFile, WritesAndReplacesWithoutLeavingATemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("data.dat");
    std::string error;
    ASSERT_TRUE(fb::AtomicFile::Write(path, "first\n", error)) << error;
    EXPECT_EQ(ReadBytes(path), "first\n");
    // The length is given because the text holds a zero byte: 6 + 1 + 4 + 1 makes 12. Without it
    // the string would end after "second", and a writer that stops at a zero byte would pass.
    ASSERT_TRUE(fb::AtomicFile::Write(path, std::string("second\0line\n", 12), error)) << error;
    EXPECT_EQ(ReadBytes(path), std::string("second\0line\n", 12));
    EXPECT_FALSE(Exists(fb::AtomicFile::TemporaryPath(path)));

    const fb::FileBytes read = fb::GuardedFile::Read(path, 1024);
    ASSERT_TRUE(read.Ok()) << read.why;
    EXPECT_EQ(read.bytes, std::string("second\0line\n", 12));
}

TEST(AtomicFile, FailureToCreateTheTemporaryFileKeepsTheOldFile) {
    // A name one too long for the file system once ".tmp" is added stops the write even for root.
    TempFolder folder;
    // File names are usually limited to 255 bytes: 253 fit, but the four of ".tmp" make 257. So
    // the old file can be created while its temporary neighbour cannot.
    const std::string path = folder.File(std::string(253, 'd'));
    WriteBytes(path, "old\n");
    std::string error;
    EXPECT_FALSE(fb::AtomicFile::Write(path, "new\n", error));
    // The message must name the temporary path, which is the one that failed, and carry the
    // system's own reason.
    EXPECT_NE(error.find(fb::AtomicFile::TemporaryPath(path)), std::string::npos) << error;
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), "old\n");
}

// A stale temporary file that is no file (left by hand, or by anything but us) is never opened,
// followed or waited on: a folder goes aside with what it holds, a link or a FIFO is removed
// without touching what it leads to, and the save goes through. One line says what was found.
TEST(AtomicFile, AStaleTemporaryThatIsNoFileGivesWayAndTheWriteGoesThrough) {
    // One kind of leftover: make puts it at tmp, and elsewhere is an unrelated file for the links
    // to point at. A null said means that the write must log nothing.
    struct Stale {
        const char* what;
        std::function<void(const std::string& tmp, const std::string& elsewhere)> make;
        const char* said;
    };
    const Stale cases[] = {
        {"a folder", [](const std::string& tmp, const std::string&) {
             // The folder is not empty, so a plain remove of the name would fail. That is why it
             // has to be moved.
             std::filesystem::create_directories(tmp + "/inside");
             WriteBytes(tmp + "/inside/kept", "kept");
         }, "moved aside as"},
        {"a link to another file", [](const std::string& tmp, const std::string& elsewhere) {
             // Opening tmp for writing would follow the link and change other.txt; its bytes are
             // compared after the write.
             std::filesystem::create_symlink(elsewhere, tmp);
         }, "a symbolic link"},
        {"a dangling link", [](const std::string& tmp, const std::string& elsewhere) {
             std::filesystem::create_symlink(elsewhere + ".nothing", tmp);
         }, "a symbolic link"},
        {"a FIFO without a reader", [](const std::string& tmp, const std::string&) {
             // Opening a FIFO for writing waits until a reader comes, so a writer that opened it
             // would hang the test. A failed ASSERT here leaves just the lambda, not the test.
             ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);
         }, "a FIFO"},
        {"a file left by a crash", [](const std::string& tmp, const std::string&) { WriteBytes(tmp, "half a rec"); },
         nullptr},
    };
    for (const Stale& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("Pi.dat");
        const std::string tmp = fb::AtomicFile::TemporaryPath(path);
        const std::string elsewhere = folder.File("other.txt");
        WriteBytes(path, "old\n");
        WriteBytes(elsewhere, "someone else's\n");
        c.make(tmp, elsewhere);
        // Capture starts after the leftover is made, right before the write, so the lines taken
        // below belong to the write.
        fb::Log::StartCapture();
        std::string error;
        EXPECT_TRUE(fb::AtomicFile::Write(path, "new\n", error)) << error;
        const std::vector<std::string> lines = fb::Log::TakeCaptured();
        EXPECT_EQ(ReadBytes(path), "new\n");
        EXPECT_EQ(ReadBytes(elsewhere), "someone else's\n");  // never written through a link
        EXPECT_FALSE(Exists(tmp));
        if (c.said) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(tmp), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // The folder's files are kept where it went.
    TempFolder folder;
    const std::string path = folder.File("Li.dat");
    std::filesystem::create_directories(fb::AtomicFile::TemporaryPath(path));
    WriteBytes(fb::AtomicFile::TemporaryPath(path) + "/note", "mine");
    fb::Log::StartCapture();
    std::string error;
    ASSERT_TRUE(fb::AtomicFile::Write(path, "new\n", error)) << error;
    // The lines were checked in the loop, so here they are taken and dropped.
    fb::Log::TakeCaptured();
    // The folder gets the same ".corrupt" ending as a damaged record, added to the temporary name:
    // Li.dat.tmp.corrupt.
    EXPECT_EQ(ReadBytes(fb::AtomicFile::TemporaryPath(path) + ".corrupt/note"), "mine");
}

TEST(AtomicFile, FailureWhileWritingKeepsTheOldFileAndRemovesThePartOne) {
    // A file size limit makes write() fail part-way, as a full disk would; it binds root too.
    TempFolder folder;
    const std::string path = folder.File("data.dat");
    WriteBytes(path, "old\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // write() return an error instead, so this must come before the limit is lowered.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered. The hard one stays, so the old value can be set again
    // without root. Of the 100 bytes written below, 16 fit.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is stored and checked later, so that no assertion can leave the test while the
    // limit, which holds for the whole process, is still in force.
    const bool written = fb::AtomicFile::Write(path, std::string(100, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler comes back after the limit, since in the other order a write in between could
    // end the process.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), "old\n");
    EXPECT_FALSE(Exists(fb::AtomicFile::TemporaryPath(path)));
}

TEST(AtomicFile, FailureToRenameKeepsWhatIsThereAndRemovesTheTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("data.dat");
    // A folder stands at the target itself. The temporary file can be created and filled, and the
    // last step, renaming it over the folder, is what fails.
    std::filesystem::create_directories(path + "/inside");
    std::string error;
    EXPECT_FALSE(fb::AtomicFile::Write(path, "new\n", error));
    EXPECT_NE(error.find("cannot replace " + path), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_FALSE(Exists(fb::AtomicFile::TemporaryPath(path)));
}

TEST(AtomicFile, ReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the other failure tests cover it";
    TempFolder folder;
    const std::string path = folder.File("data.dat");
    WriteBytes(path, "old\n");
    // Without write permission on the folder no temporary file can be created in it. The execute
    // bit stays, so the old file can still be opened and compared.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(fb::AtomicFile::Write(path, "new\n", error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), "old\n");
}

TEST(GuardedFile, ReadFailuresGiveTheReason) {
    TempFolder folder;
    fb::FileBytes read = fb::GuardedFile::Read(folder.File("missing.dat"), 1024);
    // Missing is kept apart from Unreadable because callers act on it: a missing record may be
    // written fresh, an unreadable one must be left alone.
    EXPECT_EQ(read.status, fb::FileBytes::Status::Missing);
    EXPECT_NE(read.why.find("No such file"), std::string::npos) << read.why;
    read = fb::GuardedFile::Read(folder.Path(), 1024);
    EXPECT_EQ(read.status, fb::FileBytes::Status::Unreadable);
    EXPECT_NE(read.why.find("a folder, not a file"), std::string::npos) << read.why;
}

// Whatever is found at the path, the read ends at once with one reason: nothing blocks, nothing
// reads without end, and the size is known before a byte is read.
TEST(GuardedFile, OnlyRegularFilesAreReadAndNeverPastTheCap) {
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = folder.File("loop");
    // The link points at itself, so following it never reaches a file and the system gives up with
    // an error.
    std::filesystem::create_symlink(loop, loop);
    const std::string sparse = folder.File("sparse");
    {
        // The stream is a temporary and closes at the end of the statement, so the byte is in the
        // file before it is resized.
        std::ofstream(sparse) << "x";
        std::filesystem::resize_file(sparse, 2ull << 30);  // 2 GB of nothing
    }
    // The two /proc entries present themselves to stat as regular files, so checking the file type
    // alone would let them through. The sparse file must be refused by its size of 2147483648
    // bytes.
    const struct {
        std::string path;
        fb::FileBytes::Status status;
        const char* why;
    } cases[] = {
        {fifo, fb::FileBytes::Status::Unreadable, "not a regular file"},
        {"/dev/zero", fb::FileBytes::Status::Unreadable, "not a regular file"},
        {"/proc/self/mem", fb::FileBytes::Status::Unreadable, "not a regular file"},
        {"/proc/self/status", fb::FileBytes::Status::Unreadable, "not a regular file"},
        {loop, fb::FileBytes::Status::Unreadable, "Too many levels of symbolic links"},
        {sparse, fb::FileBytes::Status::TooLarge, "larger than 1 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fb::FileBytes read = fb::GuardedFile::Read(c.path, 1024);
        EXPECT_EQ(read.status, c.status);
        EXPECT_NE(read.why.find(c.why), std::string::npos) << read.why;
        EXPECT_LE(read.bytes.size(), 1024u);
    }
    // Too large keeps the first bytes, for a reader that can salvage them.
    WriteBytes(folder.File("long"), std::string(1000, 'a') + std::string(1000, 'b'));
    // The file has 2000 bytes and the cap is 1024, so the prefix is the 1000 'a' and the first 24
    // 'b'.
    const fb::FileBytes prefix = fb::GuardedFile::Read(folder.File("long"), 1024);
    EXPECT_EQ(prefix.status, fb::FileBytes::Status::TooLarge);
    EXPECT_EQ(prefix.bytes, std::string(1000, 'a') + std::string(24, 'b'));
}

TEST(GuardedFile, FoldersAreListedSortedOrRefusedWithTheirReason) {
    TempFolder folder;
    // The names are written out of order to show the sorting. ".json" has nothing before its
    // ending and must be left out, as must the other file type.
    for (const char* name : {"b.json", "a.json", "c.txt", ".json"}) WriteBytes(folder.File(name), "{}");
    fb::FolderEntries listed = fb::GuardedFile::List(folder.Path(), ".json");
    ASSERT_TRUE(listed.Ok()) << listed.why;
    EXPECT_EQ(listed.files, (std::vector<std::string>{folder.File("a.json"), folder.File("b.json")}));
    // With a cap of 1 and two matches, both are returned: one entry more than allowed tells the
    // caller that the cap was passed.
    EXPECT_EQ(fb::GuardedFile::List(folder.Path(), ".json", 1).files.size(), 2u);  // one past the cap

    EXPECT_EQ(fb::GuardedFile::List(folder.File("none"), ".json").status, fb::FolderEntries::Status::Missing);
    const std::string loop = folder.File("loop");
    std::filesystem::create_symlink(loop, loop);
    listed = fb::GuardedFile::List(loop, ".json");
    EXPECT_EQ(listed.status, fb::FolderEntries::Status::Unreadable);
    EXPECT_NE(listed.why.find("symbolic links"), std::string::npos) << listed.why;
    listed = fb::GuardedFile::List(folder.File("a.json"), ".json");
    EXPECT_EQ(listed.status, fb::FolderEntries::Status::Unreadable);
    EXPECT_EQ(listed.why, "not a folder");
}

TEST(DamagedFile, MovesAsideWithoutReplacingOlderCopies) {
    TempFolder folder;
    const std::string path = folder.File("Pi.dat");
    // The first copy has no number, and counting starts at 1 with the second.
    const std::string expectedNames[] = {path + ".corrupt", path + ".corrupt.1", path + ".corrupt.2"};
    for (int round = 0; round < 3; ++round) {
        WriteBytes(path, "damage " + std::to_string(round));
        std::string keptAs, error;
        ASSERT_TRUE(fb::DamagedFile::MoveAside(path, keptAs, error)) << error;
        EXPECT_EQ(keptAs, expectedNames[round]);
        EXPECT_FALSE(Exists(path));
    }
    // Read back after all the moves, so a later round that replaced an earlier copy would show
    // here.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(ReadBytes(expectedNames[round]), "damage " + std::to_string(round));

    std::string keptAs, error;
    // The last round moved the file away, so there is nothing at the path and the move must fail
    // with the system's reason.
    EXPECT_FALSE(fb::DamagedFile::MoveAside(path, keptAs, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Sets environment variables for one test and puts them back.
class EnvironmentGuard {
public:
    // Runs also when an ASSERT ends the test early. A variable that was not set before is removed,
    // not set to an empty text, because the two can mean different things.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // A null value unsets the variable. The old value is saved at the first call for a name alone;
    // saving it again at a second call would keep the test's own value as the one to restore.
    void Set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // The text is copied because the pointer from getenv may not outlast the next change
            // to the environment.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
    TempFolder folder;
    const std::string xdg = folder.File("xdg");
    const std::string home = folder.File("home");
    // The pointers refer to the string xdg above, which must outlive the table. A null pointer
    // stands for an unset variable.
    const struct {
        const char* xdg;
        std::string expected;
    } cases[] = {
        {xdg.c_str(), xdg + "/flingball"},
        {nullptr, home + "/.local/share/flingball"},
        {"", home + "/.local/share/flingball"},                // empty counts as unset
        {"relative/data", home + "/.local/share/flingball"},   // relative is invalid, ignored
    };
    EnvironmentGuard env;
    env.Set("HOME", home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        env.Set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(fb::DataFolder::DefaultPath(), c.expected);
        std::string resolved, error;
        // An empty override means the default path. Nothing in the test creates the expected
        // folder, so Resolve has to; the later cases under home find it already there, which must
        // work too.
        ASSERT_TRUE(fb::DataFolder::Resolve("", resolved, error)) << error;
        EXPECT_EQ(resolved, c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
}

TEST(DataFolder, OverrideIsCreatedWithParentsAndMustBeAFolder) {
    TempFolder folder;
    std::string resolved, error;
    // Neither "a" nor "b" exists yet. The trailing slash is dropped from the result, so file names
    // can be joined to it with a single slash.
    ASSERT_TRUE(fb::DataFolder::Resolve(folder.File("a/b/c/"), resolved, error)) << error;
    EXPECT_EQ(resolved, folder.File("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(resolved));

    WriteBytes(folder.File("plain-file"), "x");
    // A regular file in the way is an error that names the path.
    EXPECT_FALSE(fb::DataFolder::Resolve(folder.File("plain-file"), resolved, error));
    EXPECT_NE(error.find(folder.File("plain-file")), std::string::npos) << error;
}

}  // namespace
