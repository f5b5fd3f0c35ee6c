#pragma once
#include <string>

#include "exchange.h"
#include "pg_conn.h"

namespace halvo::rest_server {

// /rest/v1/<table>
Answer handle_table(PgLink& db, const Exchange& ex, const std::string& table);

// Creates storage.objects when missing; the error text, or "".
std::string prepare_storage(PgLink& db);

// /storage/v1/object/...: `rest` is the part after "/storage/v1/object/".
Answer handle_storage(PgLink& db, const Exchange& ex, const std::string& rest);

}  // namespace halvo::rest_server
