/*
 * Serves canned JSON over HTTP from one map of bodies, with a numbered bearer token standing
 * between the caller and the data. A login mints the next token and makes it the current one, so a
 * read sent before a login, or with an older token, gets 401. The read routes share one lookup
 * that checks the header first and then picks the body by key. Setters and handlers take the same
 * mutex, so a replaced body applies to requests handled after the call.
 */
#include "domains/health/yazio/fake_yazio.h"

#include <fmt/format.h>

namespace halvo::test {

std::string summary_body(double b, double l, double d, double s, double goal, double protein_b, double protein_l) {
  // Doubled braces are literal braces to fmt; single pairs take the values. Carbs 1.5 and fat 2
  // are fixed per meal, so the four meals of a day add up to 6 and 8.
  auto meal = [](double energy, double protein) {
    return fmt::format(R"({{"energy_goal":500,"nutrients":{{"energy.energy":{},"nutrient.carb":1.5,"nutrient.protein":{},"nutrient.fat":2}}}})",
                       energy, protein);
  };
  // Dinner and snack carry no protein, so the day's protein is the two given values: 10 + 20 = 30
  // by default.
  return fmt::format(
      R"({{"activity_energy":120,"consume_activity_energy":false,"steps":8000,"water_intake":1500,)"
      R"("goals":{{"energy.energy":{},"water":2500,"activity.step":10000,"nutrient.protein":120,"nutrient.fat":70,"nutrient.carb":250,"bodyvalue.weight":75.5}},)"
      R"("units":{{"unit_mass":"kg","unit_energy":"kcal","unit_serving":"g","unit_length":"cm"}},)"
      R"("meals":{{"breakfast":{},"lunch":{},"dinner":{},"snack":{}}},)"
      R"("user":{{"start_weight":80,"current_weight":null,"goal":"lose","sex":"female"}},"active_fasting_countdown_template_key":null}})",
      goal, meal(b, protein_b), meal(l, protein_l), meal(d, 0), meal(s, 0));
}

FakeYazio::FakeYazio() {
  token_answer_ = R"({"token_type":"bearer","access_token":"%TOKEN%","refresh_token":"r","expires_in":3600,"scope":"x"})";
  bodies_["/user/widgets/daily-summary"] = summary_body(450, 700, 0, 120.5, 2000);
  bodies_["/user/goals/unmodified"] =
      R"({"water":2500,"energy.energy":2000,"nutrient.protein":120,"nutrient.fat":70,"nutrient.carb":250,"activity.step":10000,"bodyvalue.weight":75.5,"extra":{"a":[1]}})";
  bodies_["/user/consumed-items"] = R"({"products":[],"recipe_portions":[],"simple_products":[]})";
  server.on("POST", "/v15/oauth/token", [this](const RecordedRequest&, Reply& reply) {
    sync::Lock lock(mutex_);
    current_token_ = "token-" + std::to_string(++token_counter_);
    std::string body = token_answer_;
    // 7 is the length of the placeholder. An answer without it goes out unchanged, but the current
    // token has moved on all the same.
    if (auto at = body.find("%TOKEN%"); at != std::string::npos) body.replace(at, 7, current_token_);
    reply.body = body;
  });
  // Each handler holds its own copy of the path, because the loop variable is gone by the time a
  // request arrives.
  for (std::string path : {"/user/widgets/daily-summary", "/user/goals/unmodified", "/user/consumed-items"})
    server.on("GET", "/v15" + path, [this, path](const RecordedRequest& req, Reply& r) { reply(path, req, r); });
  server.on("GET", "/v15/products/*", [this](const RecordedRequest& req, Reply& r) {
    // The prefix keeps product ids apart from paths in the shared map: /v15/products/abc looks up
    // product:abc, the key set_product("abc", ...) writes.
    reply("product:" + req.path.substr(std::string("/v15/products/").size()), req, r);
  });
}

void FakeYazio::reply(const std::string& key, const RecordedRequest& req, Reply& reply) {
  sync::Lock lock(mutex_);
  // Until a login the current token is empty, and a header of just the scheme and a space would
  // equal the expected text; the empty check refuses that.
  if (current_token_.empty() || req.header("Authorization") != "Bearer " + current_token_) {
    reply.status = 401;
    reply.body = R"({"error":"invalid_token"})";
    return;
  }
  auto it = bodies_.find(key);
  if (it == bodies_.end()) {
    reply.status = 404;
    reply.body = R"({"error":"not found"})";
    return;
  }
  reply.body = it->second;
}

int FakeYazio::logins() const {
  sync::Lock lock(mutex_);
  return token_counter_;
}

std::vector<RecordedRequest> FakeYazio::login_requests() const { return server.requests_to("/v15/oauth/token"); }

std::vector<RecordedRequest> FakeYazio::reads() const {
  std::vector<RecordedRequest> out;
  for (auto& r : server.requests())
    if (r.path != "/v15/oauth/token") out.push_back(r);
  return out;
}

void FakeYazio::set_token_answer(std::string body) {
  sync::Lock lock(mutex_);
  token_answer_ = std::move(body);
}

void FakeYazio::set(const std::string& path, std::string body) {
  sync::Lock lock(mutex_);
  bodies_[path] = std::move(body);
}

void FakeYazio::set_product(const std::string& id, std::string body) {
  sync::Lock lock(mutex_);
  bodies_["product:" + id] = std::move(body);
}

}  // namespace halvo::test
