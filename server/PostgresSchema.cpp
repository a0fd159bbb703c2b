/*
 * Creates the tables, sequence and triggers of the service, or adds what a database still lacks,
 * in a single transaction. PreparePostgresSchema takes an advisory lock, reads the recorded
 * version, refuses one that is too new, runs the base script on a fresh database and then the
 * named steps not yet recorded. The order matters: the change-stream step alters tables and uses a
 * sequence that the base script creates. PostgreSQL rolls back schema changes too, so a failure
 * leaves the tables as they were.
 */
#include "server/PostgresSchema.h"

#include <pqxx/pqxx>

#include <string>

#include "server/ScoreStore.h"

namespace fb::service {

namespace {

constexpr int kSchemaVersion = 1;
constexpr long kMigrationLock = 0x46424D31;  // any number all nodes agree on

// Ends by recording version 1, so the next start reads 1 and does not run it again; its CREATE
// statements have no IF NOT EXISTS and would fail.
constexpr const char* kVersionOne =
    "CREATE TABLE players("
    "  id bigserial PRIMARY KEY,"
    "  device_hash text NOT NULL UNIQUE,"
    "  display_name text NOT NULL DEFAULT '',"
    "  country text,"
    "  created_at bigint NOT NULL);"
    "CREATE TABLE sessions("
    "  id bigserial PRIMARY KEY,"
    "  token_hash text NOT NULL UNIQUE,"
    "  player_id bigint NOT NULL REFERENCES players(id),"
    "  created_at bigint NOT NULL,"
    "  last_used_at bigint NOT NULL);"
    "CREATE INDEX sessions_by_player ON sessions(player_id, id);"
    "CREATE TABLE scores("
    "  board text NOT NULL,"
    "  player_id bigint NOT NULL REFERENCES players(id),"
    "  value bigint NOT NULL,"
    "  reached_seq bigint NOT NULL,"
    "  reached_at bigint NOT NULL,"
    "  PRIMARY KEY(board, player_id));"
    "CREATE SEQUENCE reached_seq;"
    "INSERT INTO fb_schema(version) VALUES (1);";

// The BEFORE triggers take a number only for an insert or a real change of value, name or country;
// an update that changes none of these takes no new one. IS DISTINCT FROM treats NULL as
// comparable, so a country going from NULL to set counts as a change. CREATE TRIGGER has no guard
// against running twice here; the record in fb_schema_steps keeps it to one run.
std::string ChangeStream() {
    const std::string lock = std::to_string(kStreamLock);
    return "ALTER TABLE players ADD COLUMN IF NOT EXISTS changed_seq bigint NOT NULL DEFAULT 0;"
           "CREATE INDEX IF NOT EXISTS scores_by_seq ON scores(reached_seq);"
           "CREATE INDEX IF NOT EXISTS players_by_seq ON players(changed_seq);"
           "CREATE OR REPLACE FUNCTION fb_stream_seq() RETURNS bigint LANGUAGE plpgsql AS $$ BEGIN"
           "  PERFORM pg_advisory_xact_lock(" + lock + ");"
           "  RETURN nextval('reached_seq');"
           " END $$;"
           "CREATE OR REPLACE FUNCTION fb_scores_stream() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
           "  IF TG_OP = 'INSERT' OR NEW.value IS DISTINCT FROM OLD.value THEN NEW.reached_seq := fb_stream_seq(); END IF;"
           "  RETURN NEW;"
           " END $$;"
           "CREATE OR REPLACE FUNCTION fb_players_stream() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
           "  IF TG_OP = 'INSERT' OR NEW.display_name IS DISTINCT FROM OLD.display_name"
           "     OR NEW.country IS DISTINCT FROM OLD.country THEN NEW.changed_seq := fb_stream_seq(); END IF;"
           "  RETURN NEW;"
           " END $$;"
           "CREATE OR REPLACE FUNCTION fb_stream_wake() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
           "  PERFORM pg_notify('fb_changes', '');"
           "  RETURN NULL;"
           " END $$;"
           "CREATE TRIGGER fb_scores_stream BEFORE INSERT OR UPDATE ON scores"
           "  FOR EACH ROW EXECUTE FUNCTION fb_scores_stream();"
           "CREATE TRIGGER fb_players_stream BEFORE INSERT OR UPDATE ON players"
           "  FOR EACH ROW EXECUTE FUNCTION fb_players_stream();"
           "CREATE TRIGGER fb_scores_wake AFTER INSERT OR UPDATE ON scores"
           "  FOR EACH STATEMENT EXECUTE FUNCTION fb_stream_wake();"
           "CREATE TRIGGER fb_players_wake AFTER INSERT OR UPDATE ON players"
           "  FOR EACH STATEMENT EXECUTE FUNCTION fb_stream_wake();";
}

}  // namespace

void PreparePostgresSchema(pqxx::connection& connection) {
    try {
        pqxx::work tx(connection);
        // Nodes starting together take turns here; the lock goes with the transaction.
        tx.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        tx.exec("CREATE TABLE IF NOT EXISTS fb_schema(version integer NOT NULL)");
        // An empty table gives 0, which means a fresh database.
        const int version = tx.exec1("SELECT coalesce(max(version), 0) FROM fb_schema")[0].as<int>();
        if (version > kSchemaVersion) {
            throw StoreError("the database was made by a newer service (schema " + std::to_string(version) + ")");
        }
        if (version < 1) tx.exec(kVersionOne);
        tx.exec("CREATE TABLE IF NOT EXISTS fb_schema_steps(step text PRIMARY KEY, done_at timestamptz NOT NULL)");
        const struct {
            const char* name;
            std::string sql;
        } steps[] = {{"change-stream", ChangeStream()}};
        for (const auto& step : steps) {
            // A step already recorded, by an earlier start or by a node that held the lock just
            // before, is skipped.
            if (!tx.exec_params("SELECT 1 FROM fb_schema_steps WHERE step = $1", step.name).empty()) continue;
            tx.exec(step.sql);
            // Recorded in the same transaction as the step's SQL, so neither can be kept without
            // the other.
            tx.exec_params("INSERT INTO fb_schema_steps(step, done_at) VALUES($1, now())", step.name);
        }
        tx.commit();
    } catch (const StoreError&) {
        // Passed on unchanged, so that the refusal above keeps its own message.
        throw;
    } catch (const pqxx::broken_connection& e) {
        throw StoreUnavailable(std::string("PostgreSQL cannot be reached: ") + e.what());
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot prepare the PostgreSQL schema: ") + e.what());
    }
}

}  // namespace fb::service
