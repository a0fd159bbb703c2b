/*
 * Wraps SQLite's C calls so that destructors release what was opened and failures arrive as
 * exceptions. A statement is prepared once, then bound, stepped and read, and reset before its
 * next use; Run steps and resets in one go. Fail and Exec throw StoreFull where DiskFull
 * recognises the error, else StoreError. The connection must outlive the statements and
 * transactions that use it.
 */
#include "server/SqliteDatabase.h"

#include <cerrno>
#include <cstring>

namespace fb::service {

namespace {

// A disk that is full (or a file at its size limit) is a failure that passes: told apart,
// so that callers hear "try again later" rather than "failed".
// A write the file system refused (no space, a size limit, a write error) counts too:
// nothing was kept, and trying again later is all a caller can do.
bool DiskFull(sqlite3* db) {
    if (!db) return false;
    const int extended = sqlite3_extended_errcode(db);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xFF gives 10, SQLITE_IOERR.
    if ((extended & 0xFF) == SQLITE_FULL || extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_SHMSIZE ||
        extended == SQLITE_IOERR_TRUNCATE) {
        return true;
    }
    if ((extended & 0xFF) != SQLITE_IOERR && (extended & 0xFF) != SQLITE_CANTOPEN) return false;
    // Other I/O and open errors can have many causes, so the operating system's error number
    // decides.
    const int error = sqlite3_system_errno(db);
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    std::string message = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (DiskFull(db)) throw StoreFull(message);
    throw StoreError(message);
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                           nullptr) != SQLITE_OK) {
        Fail(db, "prepare");
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go before Step.
    // Parameters count from 1, columns from 0.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(db_, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, std::size_t size) {
    if (sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(db_, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Resetting lets the statement be bound again, with its old bindings still in place.
    // sqlite3_reset repeats the step's error, so Fail still finds it.
    sqlite3_reset(stmt_);
    Fail(db_, "step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
    Reset();
}

void SqliteStatement::Reset() {
    // sqlite3_reset keeps the bindings, so they are cleared separately; a parameter left unbound
    // next time is then NULL, not an old value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    // NULL gives an empty string, which only IsNull can tell apart. The size is asked for after
    // the text, since converting to text can change it.
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : std::string();
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Digest SqliteStatement::DigestAt(int column) const {
    Digest d{};
    const void* blob = sqlite3_column_blob(stmt_, column);
    if (blob == nullptr || sqlite3_column_bytes(stmt_, column) != static_cast<int>(d.size())) {
        throw StoreError("a stored digest has the wrong size");
    }
    std::memcpy(d.data(), blob, d.size());
    return d;
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use it at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which owns the message. The text is copied
        // before closing, and closing happens here because the destructor does not run after a
        // throwing constructor.
        std::string message = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::Exec(std::string_view sql) {
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        if (DiskFull(db_)) throw StoreFull(message);
        throw StoreError(message);
    }
}

bool SqliteDatabase::SharedMemoryWorks(const std::string& path) {
    try {
        SqliteDatabase probe(path);
        probe.Exec("PRAGMA journal_mode = WAL");
        probe.Exec("SELECT count(*) FROM sqlite_master");
        return true;
    } catch (const StoreFull&) {
        return false;
    } catch (const StoreError&) {
        return true;  // some other fault, which the real opening reports
    }
}

// IMMEDIATE takes the write lock now, so waiting for another writer, up to the 5 s busy timeout,
// happens here and not at the first write.
SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        char* error = nullptr;
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, &error);
        sqlite3_free(error);
    }
}

void SqliteTransaction::Commit() {
    db_.Exec("COMMIT");
    // Reached only if COMMIT succeeded; when Exec throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace fb::service
