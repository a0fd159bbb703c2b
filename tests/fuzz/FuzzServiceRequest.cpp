// The score service's request handling through its public API: any body, any authorization,
// answered with one object and a status, never a crash. The first line of the input is the
// authorization, the rest the body.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "server/GameService.h"
#include "server/SqliteScoreStore.h"

namespace {

std::unique_ptr<fb::service::SqliteScoreStore> g_store;
std::unique_ptr<fb::service::GameService> g_service;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = std::filesystem::temp_directory_path() / ("fuzz-service-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fb::service::SqliteScoreStore::Options options;
    options.syncEveryCommit = false;
    g_store = std::make_unique<fb::service::SqliteScoreStore>(folder + "/service.db", options);
    fb::service::ServiceOptions serviceOptions;
    serviceOptions.limits = fb::service::ServiceLimits::None();
    g_service = std::make_unique<fb::service::GameService>(*g_store, serviceOptions);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view authorization = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    std::string_view body = newline == std::string_view::npos ? input : input.substr(newline + 1);
    fb::service::ServiceRequest request{body, authorization, "192.0.2.7"};
    fb::service::ServiceReply reply = g_service->Handle(request);
    if (!reply.body.is_object() || reply.status < 200 || reply.status > 599) __builtin_trap();
    return 0;
}
