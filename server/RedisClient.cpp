/*
 * Sends batches of commands over one hiredis connection and turns the replies into RedisValue
 * trees that own their data. Pipeline swaps script texts for digests and hands the batch to Send,
 * which connects first if there is no connection. Connect itself uses Send for its login commands,
 * which works because the context is already set by then. A transport failure drops the context
 * before throwing, so the next call starts with a fresh one. The pool lends whole clients to
 * threads, since a client has no lock of its own.
 */
#include "server/RedisClient.h"

#include <hiredis/hiredis.h>

#include <openssl/evp.h>

#include <stdexcept>
#include <unordered_map>

namespace fb::service {

namespace {

// Arrays are copied recursively, so nothing in the result points into the reply, which Send frees
// right after. Texts are taken by length and may hold zero bytes. Nil, and a reply type not listed
// here, comes out as Nil.
RedisValue Copy(const redisReply* r) {
    RedisValue v;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            v.type = RedisValue::Type::Integer;
            v.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            v.type = RedisValue::Type::String;
            v.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            v.type = RedisValue::Type::Status;
            v.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            v.type = RedisValue::Type::Error;
            v.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            v.type = RedisValue::Type::Array;
            for (std::size_t i = 0; i < r->elements; ++i) v.elements.push_back(Copy(r->element[i]));
            break;
        default:
            break;
    }
    return v;
}

}  // namespace

RedisAddress RedisAddress::Parse(const std::string& url) {
    RedisAddress a;
    const std::string unixScheme = "redis+unix://";
    const std::string tcpScheme = "redis://";
    if (url.rfind(unixScheme, 0) == 0) {
        a.unixPath = url.substr(unixScheme.size());
        if (a.unixPath.empty() || a.unixPath[0] != '/') throw std::invalid_argument("redis+unix:// needs an absolute socket path");
        return a;
    }
    if (url.rfind(tcpScheme, 0) != 0) throw std::invalid_argument("use redis://HOST:PORT/DB or redis+unix:///PATH");
    std::string rest = url.substr(tcpScheme.size());
    if (rest.find('@') != std::string::npos) {
        throw std::invalid_argument("no password in the address: give it in FB_REDIS_PASSWORD or a file");
    }
    const auto slash = rest.find('/');
    if (slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        if (!db.empty()) a.database = std::stoi(db);
        rest = rest.substr(0, slash);
    }
    const auto colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']') == std::string::npos) {
        a.port = std::stoi(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    a.host = rest.empty() ? "127.0.0.1" : rest;
    return a;
}

// Leaves the password out, so the text can go into logs and messages.
std::string RedisAddress::Shown() const {
    if (!unixPath.empty()) return "redis+unix://" + unixPath;
    return "redis://" + host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

RedisClient::RedisClient(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisClient::~RedisClient() { Drop(); }

void RedisClient::Drop() {
    if (context_) redisFree(context_);
    context_ = nullptr;
}

void RedisClient::Connect() {
    if (context_) return;
    // 1500 ms becomes 1 s and 500000 µs; timeval wants the fraction below one second.
    timeval tv{static_cast<time_t>(timeout_.count() / 1000), static_cast<suseconds_t>((timeout_.count() % 1000) * 1000)};
    context_ = address_.unixPath.empty() ? redisConnectWithTimeout(address_.host.c_str(), address_.port, tv)
                                         : redisConnectUnixWithTimeout(address_.unixPath.c_str(), tv);
    if (!context_ || context_->err) {
        // The message lives inside the context, so it is copied before Drop frees it.
        const std::string why = context_ ? context_->errstr : "out of memory";
        Drop();
        throw StoreUnavailable("Redis cannot be reached: " + why);
    }
    // The connect timeout covers connecting only; this one bounds each later read and write.
    redisSetTimeout(context_, tv);
    std::vector<std::vector<std::string>> hello;
    // AUTH goes first, because a server that wants a password refuses SELECT until it has it.
    if (!address_.password.empty()) hello.push_back({"AUTH", address_.password});
    if (address_.database != 0) hello.push_back({"SELECT", std::to_string(address_.database)});
    if (!hello.empty()) {
        for (const RedisValue& v : Send(hello)) {
            if (v.type == RedisValue::Type::Error) {
                Drop();
                throw StoreUnavailable("Redis refused the connection: " + v.text);
            }
        }
    }
}

namespace {

// Scripts go by their SHA-1 (EVALSHA): Redis then neither receives nor hashes the text
// again. The text follows only for a Redis that does not know it yet (NOSCRIPT).
std::string Sha1Hex(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fetched once per process and kept, as looking up the algorithm costs more than hashing a
    // short script.
    static EVP_MD* const kSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    if (!kSha1 || EVP_Digest(text.data(), text.size(), out, &length, kSha1, nullptr) != 1) return {};
    return ToHex(out, length);
}

// Each thread has its own map, so no lock is needed and a thread hashes a given script once.
// Entries stay until the thread ends: keep script texts constant and pass what varies as
// arguments.
std::string ScriptDigest(const std::string& text) {
    thread_local std::unordered_map<std::string, std::string> digests;  // a handful of scripts
    auto it = digests.find(text);
    if (it == digests.end()) it = digests.emplace(text, Sha1Hex(text)).first;
    return it->second;
}

}  // namespace

// Replies line up with commands by index. A script the server did not know is sent again after the
// whole first batch has run, so in that case it takes effect later than commands that stood behind
// it.
std::vector<RedisValue> RedisClient::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::vector<std::string>> bySha = commands;
    std::vector<bool> script(commands.size(), false);
    for (std::size_t i = 0; i < bySha.size(); ++i) {
        // Only the exact upper-case name is recognised; another spelling is sent as it is, with
        // its full text.
        if (bySha[i].size() >= 2 && bySha[i][0] == "EVAL") {
            bySha[i][0] = "EVALSHA";
            bySha[i][1] = ScriptDigest(commands[i][1]);
            script[i] = true;
        }
    }
    std::vector<RedisValue> replies = Send(bySha);
    std::vector<std::vector<std::string>> again;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (script[i] && replies[i].type == RedisValue::Type::Error && replies[i].text.rfind("NOSCRIPT", 0) == 0) {
            again.push_back(commands[i]);
            where.push_back(i);
        }
    }
    if (!again.empty()) {
        std::vector<RedisValue> second = Send(again);
        // Send returns one reply per command or throws, so second[k] answers again[k], whose place
        // in the batch is where[k].
        for (std::size_t k = 0; k < where.size(); ++k) replies[where[k]] = std::move(second[k]);
    }
    return replies;
}

// Appending only fills hiredis' output buffer; the first redisGetReply writes it out, which makes
// the batch one round trip. On any failure the connection has to go: replies still on their way
// would otherwise be taken for answers to the next batch. After a throw, some of the commands may
// already have run.
std::vector<RedisValue> RedisClient::Send(const std::vector<std::vector<std::string>>& commands) {
    Connect();
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            Drop();
            throw StoreUnavailable("Redis: cannot send");
        }
    }
    std::vector<RedisValue> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(context_, &reply) != REDIS_OK || !reply) {
            const std::string why = context_->errstr;
            Drop();
            throw StoreUnavailable("Redis connection lost: " + why);
        }
        replies.push_back(Copy(static_cast<redisReply*>(reply)));
        freeReplyObject(reply);
    }
    return replies;
}

RedisValue RedisClient::Command(const std::vector<std::string>& args) { return Pipeline({args}).front(); }

// The lock covers only taking and returning a client, not the network wait, so threads run their
// batches side by side. The pool grows to the largest number of calls that ran at once.
std::vector<RedisValue> RedisPool::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::unique_ptr<RedisClient> client;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            client = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!client) client = std::make_unique<RedisClient>(address_);
    auto replies = client->Pipeline(commands);  // a throw drops this connection
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(client));
    return replies;
}

}  // namespace fb::service
