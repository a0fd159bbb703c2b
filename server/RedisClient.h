#pragma once
// A small Redis client over hiredis: one connection, commands sent in one round trip,
// replies copied into plain values. Any failure to reach Redis throws StoreUnavailable;
// the connection is then dropped and made again on the next use.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ScoreStore.h"

struct redisContext;

namespace fb::service {

struct RedisAddress {
    std::string unixPath;  // redis+unix:///path/to/socket
    std::string host;      // redis://host:port/db
    int port = 6379;
    int database = 0;
    std::string password;  // never from the address itself

    // Throws std::invalid_argument for anything else, and for an address with a password in it.
    static RedisAddress Parse(const std::string& url);
    std::string Shown() const;
};

struct RedisValue {
    enum class Type { Nil, Integer, String, Array, Status, Error } type = Type::Nil;
    long long integer = 0;
    std::string text;
    std::vector<RedisValue> elements;
};

class RedisClient {
public:
    explicit RedisClient(RedisAddress address, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~RedisClient();

    // All commands in one round trip; one value each (errors as Error values).
    std::vector<RedisValue> Pipeline(const std::vector<std::vector<std::string>>& commands);
    RedisValue Command(const std::vector<std::string>& args);

private:
    std::vector<RedisValue> Send(const std::vector<std::vector<std::string>>& commands);
    void Connect();
    void Drop();

    RedisAddress address_;
    std::chrono::milliseconds timeout_;
    redisContext* context_ = nullptr;
};

// Connections shared by many threads: each call takes one, or makes one.
class RedisPool {
public:
    explicit RedisPool(RedisAddress address) : address_(std::move(address)) {}
    std::vector<RedisValue> Pipeline(const std::vector<std::vector<std::string>>& commands);
    RedisValue Command(const std::vector<std::string>& args) { return Pipeline({args}).front(); }
    const RedisAddress& Address() const { return address_; }

private:
    RedisAddress address_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<RedisClient>> idle_;
};

}  // namespace fb::service
