#pragma once
// The PostgreSQL schema of the service, made or brought up to date by the first node to
// start (nodes starting together take turns under an advisory lock; each step runs once).
//
// fb_schema holds the oldest version of the service that can use the database (1 since
// the first): a node refuses a database whose version it does not know. Additive steps,
// which older nodes can live with, are named in fb_schema_steps instead, so that a
// cluster can be upgraded one node at a time and a node of the older version can still
// start during the upgrade.
//
// Step "change-stream": every raise of a best value and every change of a player's name
// or country takes a number from the sequence reached_seq while holding one advisory
// lock until its transaction ends, so numbers become visible in the order they were
// taken: a reader that has seen everything up to N will never see a later commit below
// N. Triggers take the numbers, so that writers of any version feed the stream, and wake
// the nodes listening on "fb_changes" after each statement.

#include <pqxx/connection>

namespace fb::service {

// Throws StoreError when the database was made by a newer service or cannot be prepared.
void PreparePostgresSchema(pqxx::connection& connection);

// The lock that orders the change stream (also taken by the triggers).
inline constexpr long kStreamLock = 0x46425331;

}  // namespace fb::service
