/*
 * Builds two scratch databases and four routes, then combines them into named targets, so one test
 * body can run over every pairing. The answer keeper makes the first target's answer the reference
 * for the rest, so the order of targets decides which answer is expected.
 */
#include "testkit/pooler_routes.h"

#include <gtest/gtest.h>

namespace halvo::test {

PoolerRoutes::PoolerRoutes()
    : defaults_(std::make_unique<ScratchDatabase>()), shifted_(std::make_unique<ScratchDatabase>()) {
  // Set before any target is handed out, because only sessions opened later take these defaults.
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
  // Told apart by address: any database other than defaults_ gets the second label.
  const std::string db_name = &db == defaults_.get() ? "server defaults" : "Kiritimati time, German dates";
  std::vector<Target> out;
  for (const auto& [name, bouncer] : routes_)
    out.push_back({name + " / " + db_name, bouncer ? bouncer->url_for(db.url()) : db.url(), db.url()});
  return out;
}

std::vector<PoolerRoutes::Target> PoolerRoutes::targets() const {
  auto out = to(*defaults_);
  // Four routes to each of two databases give eight targets.
  for (auto& t : to(*shifted_)) out.push_back(std::move(t));
  return out;
}

void SameAnswers::check(const std::string& name, const std::string& answer) {
  // emplace leaves an existing entry untouched, so a differing answer never replaces the
  // reference.
  auto [at, first] = expected_.emplace(name, answer);
  if (!first) {
    EXPECT_EQ(answer, at->second) << name;
  }
}

std::string SameAnswers::operator[](const std::string& name) const {
  auto at = expected_.find(name);
  return at == expected_.end() ? std::string() : at->second;
}

}  // namespace halvo::test
