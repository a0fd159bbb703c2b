#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every failure
// throws StoreError with SQLite's message; values only ever reach SQL as bound parameters.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "server/ScoreStore.h"

namespace fb::service {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& BindBlob(int index, const void* data, std::size_t size);
    SqliteStatement& BindNull(int index);

    // True while there is a row to read.
    bool Step();
    // Runs to the end and resets, for statements that return nothing.
    void Run();
    void Reset();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;
    Digest DigestAt(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void Exec(std::string_view sql);
    sqlite3* Handle() const { return db_; }

    // Whether WAL's shared-memory file can be made beside the file (not on a full disk).
    static bool SharedMemoryWorks(const std::string& path);

private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless Commit() was reached.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    void Commit();

private:
    SqliteDatabase& db_;
    bool done_ = false;
};

}  // namespace fb::service
