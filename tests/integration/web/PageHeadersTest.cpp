// What the real server sends with its pages and files: the strict content policy and its
// companions, a tag and a date on every one, how long each may be kept, HEAD as GET
// without the body, and "not modified" for a copy that is still good.

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

TEST(PageHeaders, EveryPageAndFileIsTaggedAndLockedDown) {
    TempDir folder;
    fb::service::ServerProcess server(folder / "service.db");
    httplib::Client http("127.0.0.1", server.Port());
    const auto home = http.Get("/");
    ASSERT_TRUE(home);
    const std::string css = [&] {
        const auto at = home->body.find("/static/board.css?v=");
        return home->body.substr(at, home->body.find('"', at) - at);
    }();
    const std::vector<std::string> paths = {"/", "/boards/distance", "/boards/smash?page=1", css, "/flags/de.png",
                                            "/static/unknown-flag.png", "/static/icon.png"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto got = http.Get(path);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, 200);
        EXPECT_EQ(got->get_header_value("Content-Security-Policy"),
                  "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
                  "frame-ancestors 'none'");
        EXPECT_EQ(got->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(got->get_header_value("X-Frame-Options"), "DENY");
        EXPECT_EQ(got->get_header_value("Referrer-Policy"), "no-referrer");
        const std::string etag = got->get_header_value("ETag");
        ASSERT_FALSE(etag.empty());
        const bool page = path.rfind("/boards", 0) == 0 || path == "/";
        EXPECT_EQ(got->get_header_value("Content-Type").rfind(page ? "text/html" : path.find(".css") != std::string::npos ? "text/css" : "image/png", 0), 0u);
        if (page) {
            EXPECT_EQ(got->get_header_value("Cache-Control"), "no-cache");
            EXPECT_FALSE(got->get_header_value("Last-Modified").empty());
            EXPECT_EQ(got->body.find("<script"), std::string::npos);
            EXPECT_EQ(got->body.find(" style="), std::string::npos) << "no inline style either";
        } else {
            EXPECT_EQ(got->get_header_value("Cache-Control"), path.find("?v=") != std::string::npos
                                                                   ? "public, max-age=31536000, immutable"
                                                                   : "public, max-age=3600");
        }
        // HEAD: the same headers, no body.
        const auto head = http.Head(path);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, 200);
        EXPECT_EQ(head->get_header_value("ETag"), etag);
        EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(got->body.size()));
        EXPECT_TRUE(head->body.empty());
        // A copy still good: 304, no body; another tag: the whole answer again.
        const auto same = http.Get(path, {{"If-None-Match", etag}});
        ASSERT_TRUE(same);
        EXPECT_EQ(same->status, 304);
        EXPECT_TRUE(same->body.empty());
        EXPECT_EQ(same->get_header_value("ETag"), etag);
        EXPECT_EQ(http.Get(path, {{"If-None-Match", "\"other\""}})->status, 200);
        if (page) {
            EXPECT_EQ(http.Get(path, {{"If-Modified-Since", got->get_header_value("Last-Modified")}})->status, 304);
        }
    }
    // Pages are read only: any other method is not one of them.
    EXPECT_EQ(http.Post("/boards/distance", "x", "text/plain")->status, 404);
    EXPECT_EQ(http.Delete("/static/board.css")->status, 404);
}

}  // namespace
}  // namespace fbtest
