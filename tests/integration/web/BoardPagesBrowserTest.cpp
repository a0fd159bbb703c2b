// The board pages in a real browser (Debian's chromium, headless) from a real server:
// pictures at phone and desktop widths in both colour schemes, the page read back (the
// rows of the game's own queries in order, the player looked for marked, nothing made
// from a name, the text direction untouched), a search done with the keyboard, and what a
// first load and a reload ask of the server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/scores/LeaderBoardItemData.h"
#include "tests/integration/web/WebBoardFixture.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/PictureCompare.h"

namespace fbtest {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The rows of the page as the browser has them, and what the page says of itself.
constexpr const char* kReadPage = R"JS((() => {
  const cell = (tr, c) => tr.querySelector('td.' + c);
  const rows = [...document.querySelectorAll('tbody tr')].map(tr => {
    const bdi = cell(tr, 'name').querySelector('bdi');
    return {
      rank: cell(tr, 'rank').textContent, name: bdi.textContent, score: cell(tr, 'score').textContent,
      nameElements: bdi.querySelectorAll('*').length, flag: cell(tr, 'flag').querySelector('img').getAttribute('src'),
      found: tr.classList.contains('found'), current: tr.getAttribute('aria-current'),
      rankRight: cell(tr, 'rank').getBoundingClientRect().right, nameLeft: cell(tr, 'name').getBoundingClientRect().left,
      nameRight: cell(tr, 'name').getBoundingClientRect().right, scoreLeft: cell(tr, 'score').getBoundingClientRect().left,
    };
  });
  const strays = [...document.querySelectorAll('img')].filter(i => !i.closest('td.flag') && !i.closest('header')).length +
                 document.querySelectorAll('script, iframe, object, embed, b, i, u, font, style').length;
  const caption = document.querySelector('caption');
  const captionName = caption && caption.querySelector('bdi');
  let after = null;
  if (captionName && captionName.nextSibling) {
    const range = document.createRange();
    range.selectNodeContents(captionName.nextSibling);
    after = range.getBoundingClientRect().left;
  }
  return {
    rows, strays, dir: document.documentElement.getAttribute('dir'), direction: getComputedStyle(document.body).direction,
    h1: document.querySelector('h1').textContent, label: !!document.querySelector('label[for="name"]'),
    headers: document.querySelectorAll('thead th[scope="col"]').length, caption: caption ? caption.textContent : '',
    captionNameRight: captionName ? captionName.getBoundingClientRect().right : null, captionAfterLeft: after,
    next: (document.querySelector('a[rel="next"]') || {}).href || '', prev: (document.querySelector('a[rel="prev"]') || {}).href || '',
    width: document.documentElement.scrollWidth, viewport: window.innerWidth,
  };
})())JS";

// A row cut down to the three texts a reader sees, so that rows read from the page and rows from a
// query's answer compare with a plain ==.
struct ShownRow {
    std::string rank, name, score;
    bool operator==(const ShownRow&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints "rank name
// score" for each row instead of raw bytes.
void PrintTo(const ShownRow& r, std::ostream* os) { *os << r.rank << " " << r.name << " " << r.score; }

// Puts the rows of a query's answer into the form the page shows. The score goes through the
// game's own ScoreFormat, so the test holds no second copy of the format that could drift from it.
template <class Rows>
std::vector<ShownRow> AsShown(const Rows& rows) {
    std::vector<ShownRow> shown;
    for (const auto& row : rows) {
        game::LeaderBoardItemData item(true);
        // A missing distance, like a missing rank below, becomes -1 instead of throwing, so that
        // it turns up as a differing row in the comparison.
        item.Score = row.DIST().value_or(-1);
        shown.push_back({std::to_string(row.Rank().value_or(-1)), row.UserName(), item.ScoreFormat()});
    }
    return shown;
}

// The same for the rows kReadPage returns. Given JSON, overload resolution prefers this plain
// function to the template above. Each of the three fields has to be a JSON string; the conversion
// throws on any other type.
std::vector<ShownRow> AsShown(const json& pageRows) {
    std::vector<ShownRow> shown;
    for (const json& r : pageRows) shown.push_back({r["rank"], r["name"], r["score"]});
    return shown;
}

// Adds a browser to the server of the base fixture. Tests load a page in a tab and then call Read,
// which checks the layout rules common to all board pages before handing the reading back.
class BoardPagesInABrowser : public WebBoardFixture {
protected:
    void SetUp() override {
        WebBoardFixture::SetUp();
        // A fatal assertion in the base's SetUp returns only from that function, so without this
        // test a browser would be started although the server's setup had failed.
        if (HasFatalFailure()) return;
        browser = std::make_unique<HeadlessChromium>();
    }
    // The page's reading, with every row checked to be text only and laid out left to right.
    json Read(const HeadlessChromium::Tab& tab) {
        const json page = browser->Evaluate(tab, kReadPage);
        EXPECT_EQ(page["strays"], 0) << "an element made from a name";
        EXPECT_EQ(page["dir"], "ltr");
        // `dir` above is the attribute as written in the page, this is the direction the browser
        // computed for the body; a stylesheet could change the second without the first.
        EXPECT_EQ(page["direction"], "ltr");
        EXPECT_LE(page["width"].get<double>(), page["viewport"].get<double>()) << "the page is wider than the window";
        for (const json& r : page["rows"]) {
            EXPECT_EQ(r["nameElements"], 0) << r["name"];
            // The cells have to stand in the order rank, name, score without overlapping. A name
            // whose direction leaked out of its cell could swap them while the text content stayed
            // the same.
            EXPECT_LE(r["rankRight"].get<double>(), r["nameLeft"].get<double>()) << r["name"];
            EXPECT_LE(r["nameRight"].get<double>(), r["scoreLeft"].get<double>()) << r["name"];
        }
        return page;
    }
    // Reads one series from the metrics listener: -1 if the server does not answer, 0 if the
    // series is not in the text, so a counter that has never moved reads as zero.
    std::int64_t Metric(const std::string& series) {
        httplib::Client http("127.0.0.1", metricsPort);
        auto res = http.Get("/metrics");
        if (!res) return -1;
        std::istringstream lines(res->body);
        std::string line;
        while (std::getline(lines, line)) {
            // The added space makes the whole series match, not just a prefix of a longer name.
            // stoll stops at the first character that is no digit, so this suits counters written
            // as plain whole numbers.
            if (line.rfind(series + " ", 0) == 0) return std::stoll(line.substr(series.size() + 1));
        }
        return 0;
    }

    std::unique_ptr<HeadlessChromium> browser;
};

// Takes each picture in a tab of its own, because size and colour scheme are given when the tab is
// made, and compares it with the fixture of the same name.
TEST_F(BoardPagesInABrowser, LooksAsCheckedInAtPhoneAndDesktopWidthsInBothSchemes) {
    struct Picture {
        const char* name;
        const char* path;
        int width, height;
        bool dark;
    };
    const Picture pictures[] = {
        {"distance-1280x800-light", "/boards/distance", 1280, 800, false},
        {"distance-360x740-light", "/boards/distance", 360, 740, false},
        // Around the name that reverses text: every hostile name in view.
        {"search-1280x800-light", "/boards/distance?name=%E2%80%AEevil+name", 1280, 800, false},
        {"search-360x740-dark", "/boards/distance?name=%D1%8F%D1%80%D0%BE%D1%81%D0%BB%D0%B0%D0%B2%D0%B0#found", 360, 740, true},
        {"home-1280x800-dark", "/", 1280, 800, true},
    };
    const fs::path kept = fs::path(FB_BINARY_DIR) / "web-pictures";
    fs::create_directories(kept);
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const auto tab = browser->NewTab(p.width, p.height, p.dark);
        browser->Navigate(tab, Url(p.path));
        // The reading itself is not needed here; the call is for its checks, above all that the
        // page is no wider than the window at 360 pixels.
        Read(tab);
        // Past the header on the desktop, so that the rows fill the picture.
        if (std::string(p.name).starts_with("search-1280")) browser->Evaluate(tab, "window.scrollTo(0, 230)");
        // The one thing that differs from run to run: when the data changed.
        browser->Evaluate(tab, "document.querySelectorAll('time').forEach(t => t.textContent = '2027-01-01 12:00:00 UTC')");
        const std::string actual = (kept / (std::string(p.name) + ".png")).string();
        std::ofstream(actual, std::ios::binary) << browser->Screenshot(tab);
        // Not a fatal check, so one differing picture does not keep the others from being taken
        // and compared.
        EXPECT_TRUE(LooksAsCheckedIn(actual, std::string(FB_SOURCE_DIR) + "/tests/fixtures/web/" + p.name + ".png", kept));
        browser->CloseTab(tab);
    }
}

TEST_F(BoardPagesInABrowser, ShowsTheGamesRowsAsTextOnlyAndFindsAPlayerByKeyboard) {
    const auto tab = browser->NewTab(1280, 800, false);
    // Every page of the board is the game's query for the same rows.
    std::string url = Url("/boards/distance");
    // Moves on by 50 with each page, in step with the page's own next link: 0, 50, 100. If the
    // page size changes, the entry count asked for below has to change with it.
    std::int64_t offset = 0;
    int pages = 0;
    while (!url.empty()) {
        SCOPED_TRACE(url);
        browser->Navigate(tab, url);
        const json page = Read(tab);
        const auto answer = Ask(fb::LeaderboardDataRequest_LDR_END_DIST().SetEntryCount(50).SetOffset(offset));
        ASSERT_FALSE(answer.HasError());
        EXPECT_EQ(AsShown(page["rows"]), AsShown(answer.Data_LDR_END_DIST()));
        EXPECT_EQ(page["h1"], "Endless distance");
        EXPECT_TRUE(page["label"]);
        EXPECT_EQ(page["headers"], 4);
        // The link back has to be missing on the first page and present on every later one.
        EXPECT_EQ(page["prev"].get<std::string>().empty(), offset == 0);
        offset += 50;
        ++pages;
        // kReadPage gives an empty string when there is no next link, which ends the loop after
        // the last page.
        url = page["next"];
    }
    // 123 players at 50 a page make pages of 50, 50 and 23 rows.
    EXPECT_EQ(pages, 3);

    // Tab to the search field, type the name in other letters' case, Enter.
    browser->Navigate(tab, Url("/boards/distance"));
    bool focused = false;
    // Eight presses at most, so a field that cannot be reached fails the test instead of looping
    // for ever.
    for (int presses = 0; presses < 8 && !focused; ++presses) {
        browser->Press(tab, "Tab", 9);
        focused = browser->Evaluate(tab, "document.activeElement.id") == "name";
    }
    ASSERT_TRUE(focused) << "the search field is not reached with Tab";
    // Takes away the events of the load before; otherwise the wait below could be met by that
    // page's load event and the old page be read.
    browser->TakeEvents(tab.session);
    // The spaces around the name and its capitals have to be ignored by the search: the row marked
    // below must still be kPlayerName.
    browser->Type(tab, "  ЯРОСЛАВА ");
    browser->Press(tab, "Enter", 13, "\r");
    browser->WaitForEvent("Page.loadEventFired", tab.session);
    json found = Read(tab);
    const auto around = Ask(fb::AroundMeLeaderboardRequest_LDR_END_DIST().SetEntryCount(10));
    ASSERT_FALSE(around.HasError());
    EXPECT_EQ(AsShown(found["rows"]), AsShown(around.Data_LDR_END_DIST()));
    int marked = 0;
    for (const json& r : found["rows"]) {
        // `found` is only a class for the eye; the aria-current checked below is what tells
        // assistive software which row is meant.
        if (!r["found"]) continue;
        ++marked;
        EXPECT_EQ(r["name"], kPlayerName);
        EXPECT_EQ(r["current"], "true");
    }
    EXPECT_EQ(marked, 1);

    // A name that turns text around still leaves the caption's own words after it.
    for (const std::size_t index : {14u, 15u, 16u}) {
        // The seeded players are expected in rank order, counted from zero here and from one on
        // the page: index 14 has to end the caption with ", rank 15 of 123".
        const SeededPlayer hostile = SeededPlayers()[index];
        SCOPED_TRACE(hostile.name);
        httplib::Params params{{"name", hostile.name}};
        browser->Navigate(tab, Url("/boards/distance?" + httplib::detail::params_to_query_str(params)));
        found = Read(tab);
        // Null means that the caption has no name element; reading it as a number below would
        // throw, so the test stops here first.
        ASSERT_FALSE(found["captionNameRight"].is_null()) << found["caption"];
        EXPECT_LE(found["captionNameRight"].get<double>(), found["captionAfterLeft"].get<double>());
        EXPECT_THAT(found["caption"].get<std::string>(), ::testing::EndsWith(", rank " + std::to_string(index + 1) + " of 123"));
    }
}

// What one load asked for, by request: its address, kind, and whether it left the browser.
struct Fetch {
    std::string url, type;
    bool fromCache = false;
};
// Joins the events of one load by request id, since the address, the cache mark and the response
// arrive as separate events. Indexing makes the entry when needed, so their order does not matter.
std::map<std::string, Fetch> Fetches(const std::vector<json>& events) {
    std::map<std::string, Fetch> fetches;
    for (const json& e : events) {
        const json& p = e["params"];
        if (e["method"] == "Network.requestWillBeSent") {
            fetches[p["requestId"]].url = p["request"]["url"];
            fetches[p["requestId"]].type = p.value("type", "");
        }
        // A cached answer is reported in one of two ways: by this event, or by a response marked
        // as coming from the disk cache. Either one sets the mark.
        if (e["method"] == "Network.requestServedFromCache") fetches[p["requestId"]].fromCache = true;
        if (e["method"] == "Network.responseReceived" && p["response"].value("fromDiskCache", false)) {
            fetches[p["requestId"]].fromCache = true;
        }
    }
    return fetches;
}

TEST_F(BoardPagesInABrowser, LoadsWithOneRequestForTheHtmlAndTheFilesFromTheCacheOnReload) {
    const auto tab = browser->NewTab(1280, 800, false);
    // The baseline for the difference below, so static files served before this load do not count.
    const std::int64_t staticBefore = Metric("flingball_requests_total{kind=\"static\",code=\"200\"}");
    browser->Navigate(tab, Url("/boards/distance"), true);
    std::map<std::string, int> byType;
    std::set<std::string> urls;
    for (const auto& [id, f] : Fetches(browser->TakeEvents(tab.session))) {
        EXPECT_FALSE(f.fromCache) << f.url;
        ++byType[f.type];
        EXPECT_TRUE(urls.insert(f.url).second) << f.url << " asked for twice";
    }
    EXPECT_EQ(byType["Document"], 1);
    EXPECT_EQ(byType["Stylesheet"], 1);
    // Indexing a kind that never occurred gives 0, so the sum is zero only if none of the four was
    // asked for.
    EXPECT_EQ(byType["Script"] + byType["Font"] + byType["XHR"] + byType["Fetch"], 0);
    EXPECT_GE(byType["Image"], 20);  // the flags, each once however many rows show it
    EXPECT_EQ(Metric("flingball_requests_total{kind=\"page\",code=\"200\"}"), 1);
    const std::int64_t staticAfter = Metric("flingball_requests_total{kind=\"static\",code=\"200\"}");
    // All addresses but the page itself are static files. With one page, one stylesheet and 20
    // flags there would be 22 addresses and the counter would move by 21.
    EXPECT_EQ(staticAfter - staticBefore, static_cast<std::int64_t>(urls.size()) - 1);

    // Has to be the same tab as the first load, whose files are expected in the cache.
    browser->Reload(tab, true);
    int fromNetwork = 0, fromCache = 0;
    for (const auto& [id, f] : Fetches(browser->TakeEvents(tab.session))) {
        if (f.fromCache) {
            ++fromCache;
        } else {
            ++fromNetwork;
            EXPECT_EQ(f.type, "Document") << f.url;
        }
    }
    EXPECT_EQ(fromNetwork, 1) << "only the page is asked for again";
    EXPECT_EQ(fromCache, static_cast<int>(urls.size()) - 1);
    // The page came back "not modified": the same data, the same tag.
    EXPECT_EQ(Metric("flingball_requests_total{kind=\"page\",code=\"304\"}"), 1);
    EXPECT_EQ(Metric("flingball_requests_total{kind=\"page\",code=\"200\"}"), 1);
    // Together with the 304 count below this shows that the files were not even asked about again:
    // neither sent anew nor confirmed as unchanged.
    EXPECT_EQ(Metric("flingball_requests_total{kind=\"static\",code=\"200\"}"), staticAfter);
    EXPECT_EQ(Metric("flingball_requests_total{kind=\"static\",code=\"304\"}"), 0);
}

}  // namespace
}  // namespace fbtest
