#include <algorithm>

#include "exchange.h"
#include "pg_conn.h"
#include "rest_server/http_core.h"
#include "rest_server/rest_server.h"
#include "routes.h"
#include "support/sync/mutex.h"

namespace halvo::rest_server {

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return {};
}

struct RestServer::Impl {
  Options options;
  std::unique_ptr<PgLink> db;
  std::unique_ptr<HttpCore> http;
  int port = 0;

  mutable sync::Mutex mu;
  std::vector<RecordedRequest> recorded HALVO_GUARDED_BY(mu);
  std::vector<Fault> faults HALVO_GUARDED_BY(mu);

  Answer authenticate(const Exchange& ex) const {
    const std::string key = ex.header("apikey");
    if (!ex.has_header("apikey")) {
      Answer a;
      a.status = 401;
      a.body = R"({"message":"No API key found in request","hint":"No `apikey` request header or url param was found."})";
      return a;
    }
    const std::string auth = ex.header("Authorization");
    if (key != options.api_key || (ex.has_header("Authorization") && auth != "Bearer " + options.api_key)) {
      Answer a;
      a.status = 401;
      a.body = R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})";
      return a;
    }
    Answer ok;
    ok.status = 0;
    return ok;
  }

  static bool is_public(const std::string& path) { return path.rfind("/storage/v1/object/public/", 0) == 0; }

  Answer route(const Exchange& ex) {
    static const std::string kRest = "/rest/v1/";
    static const std::string kStorage = "/storage/v1/object/";
    if (!is_public(ex.path)) {
      Answer auth = authenticate(ex);
      if (auth.status != 0) return auth;
    }
    if (ex.path.rfind(kRest, 0) == 0) return handle_table(*db, ex, ex.path.substr(kRest.size()));
    if (ex.path.rfind(kStorage, 0) == 0) return handle_storage(*db, ex, ex.path.substr(kStorage.size()));
    return api_error(404, "PGRST125", "Invalid path specified in request URL");
  }

  static Exchange exchange_of(const HttpRequest& req) {
    Exchange ex;
    ex.method = req.method;
    ex.path = req.path;
    ex.raw_query = req.raw_query;
    ex.headers = req.headers;
    ex.body = req.body;
    return ex;
  }

  static void fill(HttpResponse& res, Answer&& answer) {
    res.status = answer.status;
    res.headers = answer.headers;
    if (!answer.content_type.empty()) {
      res.headers.emplace_back("Content-Type", answer.content_type);
    } else if (!answer.body.empty()) {
      res.headers.emplace_back("Content-Type", "application/octet-stream");
    }
    res.body = std::move(answer.body);
  }

  void record(const Exchange& ex, int status) {
    RecordedRequest rec;
    rec.method = ex.method;
    rec.path = ex.path;
    rec.raw_query = ex.raw_query;
    rec.headers = ex.headers;
    rec.body = ex.body;
    rec.status = status;
    sync::Lock lock(mu);
    recorded.push_back(std::move(rec));
  }

  // A request without the key is answered before its body is read.
  bool check_head(const HttpRequest& req, HttpResponse& res) {
    if (is_public(req.path)) return false;
    const Exchange ex = exchange_of(req);
    Answer auth = authenticate(ex);
    if (auth.status == 0) return false;
    const int status = auth.status;
    fill(res, std::move(auth));
    record(ex, status);
    return true;
  }

  void handle(const HttpRequest& req, HttpResponse& res) {
    const Exchange ex = exchange_of(req);
    std::optional<Fault> fault;
    {
      sync::Lock lock(mu);
      for (auto it = faults.begin(); it != faults.end(); ++it) {
        if ((it->method.empty() || it->method == ex.method) && ex.path.rfind(it->path_prefix, 0) == 0) {
          fault = *it;
          if (it->times > 0 && --it->times == 0) faults.erase(it);
          break;
        }
      }
    }
    Answer answer;
    if (fault) {
      if (fault->delay.count() > 0) http->pause(fault->delay);
      answer.status = fault->status;
      answer.body = fault->body;
    } else {
      try {
        answer = route(ex);
      } catch (const std::exception& e) {
        answer = api_error(500, "XX000", std::string("server fault: ") + e.what());
      }
    }
    const int status = answer.status;
    fill(res, std::move(answer));
    record(ex, status);
  }
};

RestServer::RestServer(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

RestServer::~RestServer() { stop(); }

std::string RestServer::start() {
  auto* impl = impl_.get();
  impl->db = std::make_unique<PgLink>(impl->options.database_url, impl->options.max_connections);
  if (auto e = impl->db->check(); !e.empty()) return "database: " + e;
  if (auto e = prepare_storage(*impl->db); !e.empty()) return "storage: " + e;

  impl->http = std::make_unique<HttpCore>([impl](const HttpRequest& req, HttpResponse& res) { impl->handle(req, res); },
                                          impl->options.limits);
  impl->http->set_head_check([impl](const HttpRequest& req, HttpResponse& res) { return impl->check_head(req, res); });
  if (auto e = impl->http->listen(impl->options.host, impl->options.port); !e.empty()) {
    return "cannot listen on " + impl->options.host + ":" + std::to_string(impl->options.port) + ": " + e;
  }
  impl->port = impl->http->port();
  return {};
}

void RestServer::stop() {
  if (impl_->http) impl_->http->stop();
}

int RestServer::port() const { return impl_->port; }

std::string RestServer::base_url() const {
  return "http://" + impl_->options.host + ":" + std::to_string(impl_->port);
}

const std::string& RestServer::api_key() const { return impl_->options.api_key; }

std::vector<RecordedRequest> RestServer::requests() const {
  sync::Lock lock(impl_->mu);
  return impl_->recorded;
}

void RestServer::clear_requests() {
  sync::Lock lock(impl_->mu);
  impl_->recorded.clear();
}

std::size_t RestServer::connections_accepted() const {
  return impl_->http ? impl_->http->connections_accepted() : 0;
}

void RestServer::fail(Fault fault) {
  sync::Lock lock(impl_->mu);
  if (fault.times != 0) impl_->faults.push_back(std::move(fault));
}

void RestServer::clear_faults() {
  sync::Lock lock(impl_->mu);
  impl_->faults.clear();
}

}  // namespace halvo::rest_server
