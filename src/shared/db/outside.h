#pragma once
// The outside world of a room that keeps data in the database: the
// platform's parts (halvo::Outside: HTTP client, process runner, settings,
// clock) and the cell of the database pool the room's statements go to. The
// pool is of this layer, not of the platform's, so it is added here; a room
// reaches PostgreSQL only through the cell it was built with. The
// application hands every such room the process's cell (pg_pool_cell()), a
// test a cell of its own or the process's one with its test pool in it.
#include <memory>

#include "platform/outside/outside.h"

namespace halvo::db {

class PoolCell;

struct Outside : halvo::Outside {
 public:
  Outside(const halvo::Outside& parts, const PoolCell& pool) : halvo::Outside(parts), pool_(&pool) {}

  const PoolCell& pool() const { return *pool_; }

  // The same parts with another one in place, the pool kept.
  Outside with_clock(const time::Clock& c) const { return {halvo::Outside::with_clock(c), *pool_}; }
  Outside with_http(std::shared_ptr<http::Client> client) const {
    return {halvo::Outside::with_http(std::move(client)), *pool_};
  }
  Outside with_settings(const env::Settings& s) const { return {halvo::Outside::with_settings(s), *pool_}; }
  Outside with_runner(process::Runner& r) const { return {halvo::Outside::with_runner(r), *pool_}; }
  Outside with_pool(const PoolCell& pool) const { return {*this, pool}; }

 private:
  const PoolCell* pool_;
};

}  // namespace halvo::db
