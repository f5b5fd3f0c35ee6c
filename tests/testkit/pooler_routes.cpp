#include "testkit/pooler_routes.h"

namespace halvo::test {

PoolerRoutes::PoolerRoutes()
    : defaults_(std::make_unique<ScratchDatabase>()), shifted_(std::make_unique<ScratchDatabase>()) {
  shifted_->set("timezone", "Pacific/Kiritimati");
  shifted_->set("DateStyle", "German, DMY");
  routes_.emplace_back("direct", nullptr);
  routes_.emplace_back("transaction pooling", std::make_unique<PgBouncer>(PgBouncerOptions{.pool_mode = "transaction"}));
  routes_.emplace_back("session pooling", std::make_unique<PgBouncer>(PgBouncerOptions{.pool_mode = "session"}));
  routes_.emplace_back("transaction pooling, options dropped",
                       std::make_unique<PgBouncer>(
                           PgBouncerOptions{.pool_mode = "transaction", .ignore_startup_parameters = "options"}));
}

// The poolers end before the databases are dropped.
PoolerRoutes::~PoolerRoutes() { routes_.clear(); }

std::vector<PoolerRoutes::Target> PoolerRoutes::to(const ScratchDatabase& db) const {
  const std::string db_name = &db == defaults_.get() ? "server defaults" : "Kiritimati time, German dates";
  std::vector<Target> out;
  for (const auto& [name, bouncer] : routes_)
    out.push_back({name + " / " + db_name, bouncer ? bouncer->url_for(db.url()) : db.url(), db.url()});
  return out;
}

std::vector<PoolerRoutes::Target> PoolerRoutes::targets() const {
  auto out = to(*defaults_);
  for (auto& t : to(*shifted_)) out.push_back(std::move(t));
  return out;
}

}  // namespace halvo::test
