/*
 * Plays the cloud's side of the Tuya API on a local HTTP server, so client code can be tested
 * against real signed requests. The constructor registers four routes, and each handler first
 * passes the request to check(), which tests the headers and then recomputes the signature. A
 * refusal is logged and answered by refuse(); an accepted request gets the fixture set by the
 * *_answer and devices_* methods, and command bodies are kept for issued(). Tests change fixtures
 * while handlers may be running, so both sides take mutex_ around the shared state.
 */
#include "fake_tuya_cloud.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace halvo::test {
namespace {

constexpr std::string_view kThing = "/v2.0/cloud/thing/";

// The case matters: the lower-case body digest is itself part of the signed text, while the final
// sign is compared in upper case.
std::string hex(const unsigned char* p, unsigned n, bool upper) {
  std::string out;
  for (unsigned i = 0; i < n; ++i) out += upper ? fmt::format("{:02X}", p[i]) : fmt::format("{:02x}", p[i]);
  return out;
}

// The empty check is needed because find_first_not_of also returns npos for an empty string.
bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string FakeTuyaCloud::expected_sign(const std::string& access_id, const std::string& access_key,
                                         const std::string& token, const std::string& t, const std::string& method,
                                         const std::string& target, const std::string& body) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(body.data(), body.size(), md, &n, EVP_sha256(), nullptr);
  // The second of the two line breaks closes an empty signed-headers part, so a GET signs as
  // "GET", the digest, an empty line, then the target.
  std::string to_sign = method + "\n" + hex(md, n, false) + "\n\n" + signed_target(target);
  std::string message = access_id + token + t + to_sign;
  // md can be reused for the result because to_sign already holds the body digest as text.
  HMAC(EVP_sha256(), access_key.data(), static_cast<int>(access_key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), md, &n);
  return hex(md, n, true);
}

// Splits the query, sorts it by name and joins it again: "/p?b=2&a=1" becomes "/p?a=1&b=2".
// Nothing is decoded, so the signature covers the text as sent.
std::string FakeTuyaCloud::signed_target(const std::string& target) {
  const auto mark = target.find('?');
  if (mark == std::string::npos) return target;
  std::vector<std::pair<std::string, std::string>> params;
  std::string_view query = std::string_view(target).substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view param = query.substr(0, amp);
    const auto eq = param.find('=');
    // The second part keeps its "=", so "flag" and "flag=" are rebuilt differently, each as it was
    // sent.
    params.emplace_back(std::string(param.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(param.substr(eq)));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  // A stable sort leaves parameters with the same name in the order they were sent.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = target.substr(0, mark);
  for (std::size_t i = 0; i < params.size(); ++i) out += (i == 0 ? "?" : "&") + params[i].first + params[i].second;
  return out;
}

// The handlers capture this, so the object must stay at one address while the server can call
// them.
FakeTuyaCloud::FakeTuyaCloud(std::string access_id, std::string access_key, std::string token)
    : access_id_(std::move(access_id)), access_key_(std::move(access_key)), token_(std::move(token)) {
  // Doubled braces are fmt's escape for literal ones. Only the lone pair takes the token, so the
  // token handed out is the one check() later demands.
  token_body_ = fmt::format(
      R"({{"success":true,"t":1,"result":{{"access_token":"{}","refresh_token":"ref","uid":"u1","expire_time":7200}}}})",
      token_);
  server.on("GET", "/v1.0/token", [this](const RecordedRequest& req, Reply& reply) {
    // The check comes before the lock because refuse() takes mutex_ itself.
    if (auto why = check(req, false); !why.empty()) return refuse(why, reply);
    sync::Lock lock(mutex_);
    reply.status = token_status_;
    reply.body = token_body_;
  });
  server.on("GET", std::string(kThing) + "*", [this](const RecordedRequest& req, Reply& reply) {
    if (auto why = check(req, true); !why.empty()) return refuse(why, reply);
    std::string id = req.path.substr(kThing.size());
    constexpr std::string_view kSuffix = "/shadow/properties";
    sync::Lock lock(mutex_);
    if (!id.ends_with(kSuffix)) {
      reply.status = 404;
      return;
    }
    // Leaves the bare id: "dev1/shadow/properties" becomes "dev1".
    id.resize(id.size() - kSuffix.size());
    auto it = properties_.find(id);
    reply.body = it != properties_.end() ? it->second : R"({"success":false,"msg":"device not found"})";
  });
  server.on("GET", "/v2.0/cloud/thing/device", [this](const RecordedRequest& req, Reply& reply) {
    if (auto why = check(req, true); !why.empty()) return refuse(why, reply);
    const std::string last_id = req.param("last_id");
    sync::Lock lock(mutex_);
    // A pager replaces the stored pages entirely. It runs with mutex_ held, so it must not call
    // this object's setters or getters.
    if (pager_) {
      reply.body = pager_(last_id);
      return;
    }
    auto it = device_pages_.find(last_id);
    reply.body = it != device_pages_.end()
                     ? it->second
                     : R"({"code":1109,"msg":"param is illegal, please check it","success":false,"t":1677752774750})";
  });
  server.on("POST", std::string(kThing) + "*", [this](const RecordedRequest& req, Reply& reply) {
    if (auto why = check(req, true); !why.empty()) return refuse(why, reply);
    std::string id = req.path.substr(kThing.size());
    constexpr std::string_view kSuffix = "/shadow/properties/issue";
    if (id.ends_with(kSuffix)) id.resize(id.size() - kSuffix.size());
    sync::Lock lock(mutex_);
    // Recorded whatever issue_body_ says, so a test can make the cloud report failure and still
    // see what was sent.
    issued_.emplace_back(id, req.body);
    reply.body = issue_body_;
  });
}

// Returns the first mismatch found. The signature is compared last, so a wrong header is reported
// by its own name and not as a bad sign. It needs no lock, since it reads only members set in the
// constructor.
std::string FakeTuyaCloud::check(const RecordedRequest& req, bool business) const {
  const std::string t = req.header("t");
  if (req.header("client_id") != access_id_) return "client_id";
  if (req.header("sign_method") != "HMAC-SHA256") return "sign_method";
  if (req.header("Content-Type") != "application/json") return "Content-Type";
  if (t.size() != 13 || !all_digits(t)) return "t";
  if (business) {
    if (req.header("access_token") != token_) return "access_token";
    if (req.has_header("User-Agent")) return "User-Agent on a business request";
  } else {
    if (req.has_header("access_token")) return "access_token on the token request";
    if (req.header("User-Agent") != "Halvo/1.0") return "User-Agent";
  }
  // A token request is signed with an empty token, which leaves access id, t and the string to
  // sign.
  auto want = expected_sign(access_id_, access_key_, business ? token_ : "", t, req.method, req.target, req.body);
  if (req.header("sign") != want) return "sign";
  return "";
}

// The reason goes only into refusals(); the client sees the same envelope for each cause, and the
// reply's status is left as it was.
void FakeTuyaCloud::refuse(const std::string& why, Reply& reply) {
  sync::Lock lock(mutex_);
  refusals_.push_back(why);
  reply.body = R"({"success":false,"code":1004,"msg":"sign invalid","t":1})";
}

void FakeTuyaCloud::token_answer(std::string body, int status) {
  sync::Lock lock(mutex_);
  token_body_ = std::move(body);
  token_status_ = status;
}

void FakeTuyaCloud::devices_answer(std::string body) { devices_page("", std::move(body)); }

void FakeTuyaCloud::devices_page(const std::string& last_id, std::string body) {
  sync::Lock lock(mutex_);
  device_pages_[last_id] = std::move(body);
}

// Passing an empty function brings the stored pages back into use.
void FakeTuyaCloud::devices_pager(std::function<std::string(const std::string& last_id)> pager) {
  sync::Lock lock(mutex_);
  pager_ = std::move(pager);
}

void FakeTuyaCloud::properties_answer(const std::string& device_id, std::string body) {
  sync::Lock lock(mutex_);
  properties_[device_id] = std::move(body);
}

void FakeTuyaCloud::issue_answer(std::string body) {
  sync::Lock lock(mutex_);
  issue_body_ = std::move(body);
}

// Returns a copy made under the lock, so the caller can read it while the server goes on adding
// entries.
std::vector<std::string> FakeTuyaCloud::refusals() const {
  sync::Lock lock(mutex_);
  return refusals_;
}

std::vector<std::pair<std::string, std::string>> FakeTuyaCloud::issued() const {
  sync::Lock lock(mutex_);
  return issued_;
}

}  // namespace halvo::test
