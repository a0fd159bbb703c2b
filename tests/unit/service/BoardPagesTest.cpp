// The board pages on a real store: the rows of a page are the store's slice, links go
// where they say, names are text only, a search finds a player whatever the case and
// lists the namesakes, bad addresses are refused plainly, and tags change with the data.
// With them the files the pages link to, and when a copy a browser holds is still good.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/base/NameRule.h"
#include "server/BoardPages.h"
#include "server/GameService.h"
#include "server/SqliteScoreStore.h"
#include "server/StaticFiles.h"
#include "tests/support/TempDir.h"

namespace fb::service {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One table row as read back from the HTML. The found flag is true when the row carried the
// class="found" attribute.
struct PageRow {
    std::string rank, name, score;
    bool found;
};

std::vector<PageRow> RowsOf(const std::string& html) {
    // The groups are 1 the optional found attribute, 2 the rank, 3 the name still escaped, 4 the
    // score. The dot does not match a line break, so a row must stand on one line. A row of
    // another shape is skipped without an error, which is why the tests check the number of rows
    // before they trust them.
    static const std::regex row(
        R"(<tr( class="found"[^>]*)?><td class="rank">(\d+)</td>.*?<bdi>(.*?)</bdi>.*?<td class="score">([^<]*)</td></tr>)");
    std::vector<PageRow> rows;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
        rows.push_back({(*it)[2], (*it)[3], (*it)[4], (*it)[1].matched});
    }
    return rows;
}

// Members are destroyed in reverse order of declaration, so the pages go before the store and the
// files they were built from, and the folder goes last. Keep that order when adding a member.
class BoardPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before StaticFiles is given the folder.
        std::ofstream(folder / "de.png") << "not really a png, but bytes";
        std::ofstream(folder / "readme.txt") << "not a flag";
        files = std::make_unique<StaticFiles>(folder.Path());
        SqliteScoreStore::Options options;
        options.syncEveryCommit = false;
        store = std::make_unique<SqliteScoreStore>(folder / "service.db", options);
        // 120 players, "Player 1" best; three namesakes at ranks 5, 60 and 110.
        std::vector<SqliteScoreStore::ImportedPlayer> batch;
        // Values fall by 10 from 99990 for i = 1 to 98800 for i = 120, all different, so a
        // player's rank equals i. Odd ranks have a country and even ones none, which puts both
        // kinds on every page. The second value is left out, so board 1 stays empty.
        for (int i = 1; i <= 120; ++i) {
            SqliteScoreStore::ImportedPlayer p;
            p.deviceHash = Sha256("pages-" + std::to_string(i));
            p.displayName = (i == 5 || i == 60 || i == 110) ? "Sam" : "Player " + std::to_string(i);
            p.country = i % 2 ? std::optional<std::string>("DE") : std::nullopt;
            p.values = {100000 - i * 10, std::nullopt};
            batch.push_back(std::move(p));
        }
        // The tests count on the ids coming back in batch order: ids[rank - 1] is the player of
        // that rank until a test posts a new value.
        ids = store->Import(batch);
        pages = std::make_unique<BoardPages>(*store, *files);
    }
    // An empty answer fails the test but still returns a default WebAnswer, so the caller never
    // dereferences nothing. Tests that expect no answer call pages->Answer themselves.
    WebAnswer Get(const std::string& path, const std::string& query = {}) {
        auto a = pages->Answer(path, query);
        EXPECT_TRUE(a) << path;
        return a ? *a : WebAnswer{};
    }

    fbtest::TempDir folder;
    std::unique_ptr<StaticFiles> files;
    std::unique_ptr<SqliteScoreStore> store;
    std::unique_ptr<BoardPages> pages;
    std::vector<std::int64_t> ids;
};

TEST(BoardPagesText, ScoresAreWrittenAsTheGameWritesThem) {
    const struct {
        BoardId board;
        std::int64_t value;
        const char* shown;
    } cases[] = {{0, 457, "45.7"}, {0, 5, "00.5"}, {0, 1234, "123.4"}, {0, 0, "00.0"},
                 {0, 9007199254740991, "900719925474099.1"}, {1, 38, "38"}, {1, 0, "0"}};
    for (const auto& c : cases) EXPECT_EQ(BoardPages::ScoreText(c.board, c.value), c.shown) << c.value;
}

TEST(BoardPagesText, TextIsEscapedAndWhatCannotBeShownIsReplaced) {
    // U+FFFD in UTF-8. Bad input gets one for each byte, not one for each sequence: the three
    // bytes of a surrogate give three, and the two bytes of a C1 control give two although they
    // are well-formed UTF-8.
    const std::string kReplacement = "\xEF\xBF\xBD";
    const struct {
        std::string text, html;
    } cases[] = {
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
        {"&amp;", "&amp;amp;"},
        {"Zoë 山田 محمد \xF0\x9F\x99\x82", "Zoë 山田 محمد \xF0\x9F\x99\x82"},
        {"\xE2\x80\xAE" "evil", "\xE2\x80\xAE" "evil"},  // shown as it is; the page isolates it
        {std::string("a\0b", 3), "a" + kReplacement + "b"},
        {"tab\there", "tab" + kReplacement + "here"},
        {"cut \xC3", "cut " + kReplacement},
        {"overlong \xC0\xAF", "overlong " + kReplacement + kReplacement},
        {"surrogate \xED\xA0\x80", "surrogate " + kReplacement + kReplacement + kReplacement},
        {"C1 \xC2\x85", "C1 " + kReplacement + kReplacement},
    };
    for (const auto& c : cases) {
        // AppendText adds to what the string already holds, so each case starts with an empty one.
        std::string html;
        BoardPages::AppendText(html, c.text);
        EXPECT_EQ(html, c.html) << c.text;
    }
}

// The search form is what two names are compared by. A precomposed letter and a letter followed by
// U+0308 must give the same form, and the ideographic space U+3000 counts as a blank to trim.
TEST(BoardPagesText, SearchFormIgnoresCaseBlanksAndComposition) {
    const std::string same = NameRule::SearchForm("ärger");
    for (const char* typed : {"Ärger", " ÄRGER ", "A\xCC\x88rger", "\xE3\x80\x80" "ärger"}) {
        EXPECT_EQ(NameRule::SearchForm(typed), same) << typed;
    }
    EXPECT_EQ(NameRule::SearchForm("  Ann  "), "ann");
    EXPECT_NE(NameRule::SearchForm("Anne"), NameRule::SearchForm("Ann"));
    // Text that is not valid UTF-8 has the empty form, not the form of its readable part.
    EXPECT_EQ(NameRule::SearchForm("bad \xC3"), "");
}

TEST_F(BoardPagesTest, APageIsTheStoresSliceWithLinksEitherSide) {
    const WebAnswer second = Get("/boards/distance", "page=2");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.kind, RequestKind::Page);
    EXPECT_EQ(second.contentType, "text/html; charset=utf-8");
    const auto rows = RowsOf(second.body);
    // Page 2 starts after 1 * 50 rows, so the slice has offset 50 and length 50, which is ranks 51
    // to 100.
    const auto slice = store->Slice(0, 50, 50);
    ASSERT_EQ(rows.size(), 50u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rank, std::to_string(slice[i].rank));
        // The names can be compared without unescaping because "Player N" and "Sam" hold no
        // character that is escaped.
        EXPECT_EQ(rows[i].name, slice[i].userName);
        EXPECT_EQ(rows[i].score, BoardPages::ScoreText(0, slice[i].value));
    }
    // The link back to the first page has no page parameter, so the top of the board keeps a
    // single address.
    EXPECT_THAT(second.body, HasSubstr("<a rel=\"prev\" href=\"/boards/distance\">"));
    EXPECT_THAT(second.body, HasSubstr("<a rel=\"next\" href=\"/boards/distance?page=3\">"));
    EXPECT_THAT(second.body, HasSubstr("<caption>Ranks 51 to 100 of 120</caption>"));
    EXPECT_THAT(Get("/boards/distance").body, Not(HasSubstr("rel=\"prev\"")));
    // A parameter the page does not know is ignored. Page 3 holds the 120 - 100 = 20 rows that are
    // left.
    const WebAnswer last = Get("/boards/distance", "page=3&unknown=1");
    EXPECT_EQ(RowsOf(last.body).size(), 20u);
    EXPECT_THAT(last.body, Not(HasSubstr("rel=\"next\"")));
    // Flags: the package's where it has one, the unknown flag for the rest.
    EXPECT_THAT(last.body, HasSubstr("<img src=\"" + files->FlagLink(std::string("DE")) + "\" alt=\"DE\""));
    EXPECT_THAT(files->FlagLink(std::string("DE")), ::testing::StartsWith("/flags/de.png?v="));
    EXPECT_THAT(last.body, HasSubstr("<img src=\"" + files->FlagLink(std::nullopt) + "\" alt=\"no country\""));

    // The home page: the top ten of each board.
    const WebAnswer home = Get("/");
    // All ten rows come from the distance board. The other board has no values and shows its
    // sentence instead of rows.
    EXPECT_EQ(RowsOf(home.body).size(), 10u);
    EXPECT_THAT(home.body, HasSubstr("No one is on this board yet."));
}

TEST_F(BoardPagesTest, BadAddressesAreRefusedPlainly) {
    // 400 is for what cannot be read: a page that is not a positive whole number, a broken percent
    // escape, an id that is not hex. 404 is for what reads well but does not exist: 120 rows fill
    // three pages, so page 4 is missing, and no player has the last id.
    const struct {
        const char* query;
        int status;
    } cases[] = {{"page=0", 400}, {"page=-1", 400}, {"page=two", 400}, {"page=1.5", 400},
                 {"page=4", 404}, {"page=%zz", 400}, {"name=%E", 400}, {"player=nothex", 400},
                 {"player=00000000000003e7", 404}};
    for (const auto& c : cases) {
        const WebAnswer a = Get("/boards/distance", c.query);
        EXPECT_EQ(a.status, c.status) << c.query;
        EXPECT_EQ(a.cacheControl, "no-store") << c.query;
        EXPECT_TRUE(a.etag.empty());
        EXPECT_THAT(a.body, HasSubstr("To the top of the board"));
    }
    EXPECT_EQ(Get("/boards/distance", "name=" + std::string(101, 'a')).status, 400);
    // For these paths Answer returns nothing at all, not an error page. Paths match exactly, so
    // case and a trailing slash matter.
    for (const char* path : {"/boards/", "/boards/distance/", "/boards/Distance", "/index.html", "/boards/../"}) {
        EXPECT_FALSE(pages->Answer(path, "")) << path;
    }
}

TEST_F(BoardPagesTest, ASearchFindsTheBestPlacedNamesakeAndListsTheOthers) {
    // A plus in the query stands for a space, so the typed name is " sAM ". It is matched by its
    // search form, but the heading and the search box repeat it with its blanks and case.
    const WebAnswer found = Get("/boards/distance", "name=+sAM+");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.kind, RequestKind::Search);
    const auto rows = RowsOf(found.body);
    // Ranks 1 to 21: ten above rank 5 do not exist, so the window slides down.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front().rank, "1");
    int marked = 0;
    for (const auto& r : rows) {
        if (!r.found) continue;
        ++marked;
        EXPECT_EQ(r.rank, "5");
        EXPECT_EQ(r.name, "Sam");
    }
    EXPECT_EQ(marked, 1);
    EXPECT_THAT(found.body, HasSubstr("3 players are named <bdi> sAM </bdi>"));
    for (int rank : {60, 110}) {
        // The id sits at rank - 1, since ids follow the import order. The fragment leads the
        // browser to the marked row.
        EXPECT_THAT(found.body, HasSubstr("?player=" + GameService::FormatUserId(ids[static_cast<std::size_t>(rank - 1)]) +
                                          "#found\">Rank " + std::to_string(rank) + "</a>"));
    }
    EXPECT_THAT(found.body, HasSubstr("value=\" sAM \""));

    // One of them by id: 21 rows around rank 60, that one marked.
    const WebAnswer one = Get("/boards/distance", "player=" + GameService::FormatUserId(ids[59]));
    const auto around = RowsOf(one.body);
    ASSERT_EQ(around.size(), 21u);
    EXPECT_EQ(around[10].rank, "60");
    EXPECT_TRUE(around[10].found);
    EXPECT_THAT(one.body, HasSubstr("Page 2 of the board"));

    // A search without a match is still a 200: it shows the first 50 rows below the message. The
    // typed name is percent-decoded first and escaped afterwards.
    const WebAnswer none = Get("/boards/distance", "name=%3Cb%3ENobody");
    EXPECT_EQ(none.status, 200);
    EXPECT_THAT(none.body, HasSubstr("No player named <bdi>&lt;b&gt;Nobody</bdi> is on this board."));
    EXPECT_EQ(RowsOf(none.body).size(), 50u);
    // On the other board nobody of that name has a value.
    EXPECT_THAT(Get("/boards/smash", "name=Sam").body, HasSubstr("No player named <bdi>Sam</bdi>"));
}

TEST_F(BoardPagesTest, NamesNeverBecomeMarkupAndTagsFollowTheData) {
    // The name goes straight into the store. At 26 characters it would not pass the service's
    // limit of 20, so this shows that the page escapes whatever is stored.
    store->SetDisplayName(ids[0], "</bdi><script>x()</script>");
    const WebAnswer page = Get("/boards/distance");
    EXPECT_THAT(page.body, Not(HasSubstr("<script")));
    EXPECT_THAT(page.body, HasSubstr("<bdi>&lt;/bdi&gt;&lt;script&gt;x()&lt;/script&gt;</bdi>"));
    EXPECT_EQ(page.cacheControl, "no-cache");
    // Without this check, the comparison of tags below could succeed on two empty strings.
    ASSERT_FALSE(page.etag.empty());
    ASSERT_FALSE(page.lastModified.empty());

    // The same data, the same tag; a raise changes it.
    EXPECT_EQ(Get("/boards/distance").etag, page.etag);
    EXPECT_EQ(Get("/boards/smash").etag, Get("/boards/smash").etag);
    // The last player goes from 98800 to 200000 and takes first place, so the content of the first
    // page must change.
    store->PostValue(0, ids[119], 200000);
    const WebAnswer raised = Get("/boards/distance");
    EXPECT_NE(raised.etag, page.etag);
    // HTTP dates hold whole seconds, so both answers may carry the same one. Hence greater or
    // equal, not greater.
    EXPECT_GE(ParseHttpDate(raised.lastModified), ParseHttpDate(page.lastModified));
    EXPECT_EQ(RowsOf(raised.body).front().name, "Player 120");
}

TEST(WebAnswerTest, AConditionalRequestIsAnsweredNotModifiedOnlyWhenTheCopyIsGood) {
    WebAnswer a;
    a.etag = "\"0123456789abcdef\"";
    // HttpDate takes milliseconds and ParseHttpDate gives seconds, so the last three digits drop
    // out.
    a.lastModified = HttpDate(1799000000000);
    EXPECT_EQ(ParseHttpDate(a.lastModified), 1799000000);
    const struct {
        const char* ifNoneMatch;
        std::string ifModifiedSince;
        bool fresh;
    } cases[] = {
        {"\"0123456789abcdef\"", "", true},
        {"W/\"0123456789abcdef\"", "", true},
        {"\"other\", \"0123456789abcdef\"", "", true},
        {"*", "", true},
        {"\"other\"", a.lastModified, false},  // the tag decides when there is one
        {"", a.lastModified, true},
        {"", HttpDate(1799000000000 - 1000), false},
        {"", "yesterday", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StillFresh(a, c.ifNoneMatch, c.ifModifiedSince), c.fresh) << c.ifNoneMatch << " " << c.ifModifiedSince;
    }
    // Only the status has changed, yet even "*" no longer counts as a good copy.
    a.status = 404;
    EXPECT_FALSE(StillFresh(a, "*", ""));
    EXPECT_EQ(EntityTagOf("same"), EntityTagOf("same"));
    EXPECT_NE(EntityTagOf("same"), EntityTagOf("Same"));
}

TEST(StaticFilesTest, ServesItsOwnFilesAndTheFlagsForGoodWhenAskedByVersion) {
    fbtest::TempDir flags;
    // Of the three files only se.png counts as a flag: the name before the extension must be a
    // two-letter code.
    std::ofstream(flags / "se.png") << "se";
    std::ofstream(flags / "SE2.png") << "not a country";
    std::ofstream(flags / "toolong.png") << "not a country";
    const StaticFiles files(flags.Path());
    EXPECT_EQ(files.FlagCount(), 1u);
    const std::string link = files.FlagLink(std::string("se"));
    ASSERT_THAT(link, ::testing::StartsWith("/flags/se.png?v="));
    // The part after the question mark is the query, "v=" and the version. With the current
    // version the copy may be kept for 31536000 seconds, a year of 365 days; with another one the
    // file is still served, but for an hour only.
    const auto versioned = files.Answer("/flags/se.png", link.substr(link.find('?') + 1));
    ASSERT_TRUE(versioned);
    EXPECT_EQ(versioned->body, "se");
    EXPECT_EQ(versioned->contentType, "image/png");
    EXPECT_EQ(versioned->kind, RequestKind::Static);
    EXPECT_EQ(versioned->cacheControl, "public, max-age=31536000, immutable");
    EXPECT_EQ(files.Answer("/flags/se.png", "v=old")->cacheControl, "public, max-age=3600");
    // A code without a file, no country and a code of the wrong length all end at the same
    // picture.
    for (const auto& country : {std::optional<std::string>("ZZ"), std::optional<std::string>(), std::optional<std::string>("S")}) {
        EXPECT_THAT(files.FlagLink(country), ::testing::StartsWith("/static/unknown-flag.png?v="));
    }
    for (const char* path : {"/flags/toolong.png", "/flags/SE2.png", "/flags/", "/static/", "/static/../server"}) {
        EXPECT_FALSE(files.Answer(path, "")) << path;
    }
    const auto css = files.Answer("/static/board.css", "");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->contentType, "text/css; charset=utf-8");
    EXPECT_THAT(css->body, HasSubstr("prefers-color-scheme: dark"));
    const auto unknown = files.Answer("/static/unknown-flag.png", "");
    ASSERT_TRUE(unknown);
    // A PNG starts with a byte that is not text, followed by the letters PNG, so the check begins
    // at index 1.
    EXPECT_EQ(unknown->body.substr(1, 3), "PNG");
    // No flags at all: every country shows the unknown flag.
    const StaticFiles none((flags / "missing"));
    EXPECT_EQ(none.FlagCount(), 0u);
    EXPECT_THAT(none.FlagLink(std::string("SE")), ::testing::StartsWith("/static/unknown-flag.png"));
}

}  // namespace
}  // namespace fb::service
