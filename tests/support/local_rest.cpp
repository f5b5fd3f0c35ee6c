/*
 * Runs the REST server on a fresh database for as long as the object lives, and can write its
 * address and key to a store file.
 */
#include "support/local_rest.h"

#include <stdexcept>

#include "platform/store/store.h"
#include "support/pg.h"

namespace halvo::test {

LocalRest::LocalRest(std::string api_key)
    : database_url_(fresh_database_url()),
      server_(rest_server::Options{.database_url = database_url_, .api_key = std::move(api_key)}) {
  // An empty string from start() means success; anything else is the reason, and throwing it
  // leaves no half-made object.
  if (auto e = server_.start(); !e.empty()) throw std::runtime_error("local REST server: " + e);
}

LocalRest::~LocalRest() { server_.stop(); }

void LocalRest::write_supabase_store() const {
  auto store = store::Store::open("halvo_supabase_store.json");
  if (!store) throw std::runtime_error("store: " + store.error());
  (*store)->set("SUPABASE_URL", base_url());
  (*store)->set("SUPABASE_KEY", api_key());
  if (auto s = (*store)->save(); !s) throw std::runtime_error("store: " + s.error());
}

}  // namespace halvo::test
