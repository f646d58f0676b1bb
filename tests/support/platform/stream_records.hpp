#pragma once
// Stream bodies as the platform writes them, seeded streams, and the records
// a stream's preview hands out.

#include <string>

#include "core/time.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

// The keys a create request sets and an update may change.
bool IsWritableStreamKey(const std::string& key);

// A full stream: the keys of `fields` in record order, times of a stream
// created at `now` for those it lacks, empty keys left out.
Json CanonicalStream(const Json& fields, const core::Time& now);

// Seeded stream number n (from 1): a v2 schema for even n, the flat schema
// for odd n; times are fixed.
Json SeedStream(int n, const std::string& id);

// The records every stream holds until it is cleared, as the JSON text of a
// list: kept as text, so that numbers reach the client as written. They hold
// what a client must print exactly: integers beyond 53 and 64 bits, -0, 1.0,
// 1e21, 1e-7, HTML characters, JavaScript line breaks, invalid UTF-8, records
// with and without a key, values that are not objects.
std::string DefaultPreviewRecords();

}  // namespace velquarin::testing
