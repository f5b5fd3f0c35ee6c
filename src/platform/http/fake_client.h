/*
 * Stands in for a real Client: send() stores each request, then asks the current handler for the
 * answer. The inherited send_all() goes through send() one request at a time, so its requests are
 * recorded too. One mutex guards the handler and the list, so threads may share a fake and change
 * its handler between calls.
 */
#pragma once
// A Client for tests: answers each request through a handler and records
// every request it received.
#include <functional>
#include <vector>

#include "platform/http/http.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"

namespace halvo::http {

class FakeClient : public Client {
 public:
  using Handler = std::function<Result<Response>(const Request&)>;

  explicit FakeClient(Handler handler = {}) : handler_(std::move(handler)) {}

  void set_handler(Handler handler) {
    sync::Lock lock(mutex_);
    handler_ = std::move(handler);
  }

  Result<Response> send(const Request& request) override {
    Handler handler;
    {
      // The request is recorded even when no handler answers it. The handler is copied here and
      // called after the lock is released, so it may itself call requests() or set_handler()
      // without a deadlock.
      sync::Lock lock(mutex_);
      requests_.push_back(request);
      handler = handler_;
    }
    if (!handler) return fail("error sending request for url (" + text::quoted_start(request.url) + "): no fake answer");
    return handler(request);
  }

  std::vector<Request> requests() const {
    sync::Lock lock(mutex_);
    return requests_;
  }

  // A response with the given status, body and optional Content-Type.
  static Response reply(int status, std::string body, std::string content_type = "application/json") {
    Response r;
    r.status = status;
    r.reason = std::string(canonical_reason(status));
    r.body = std::move(body);
    if (!content_type.empty()) r.headers.emplace_back("content-type", std::move(content_type));
    return r;
  }

 private:
  mutable sync::Mutex mutex_;
  Handler handler_ HALVO_GUARDED_BY(mutex_);
  std::vector<Request> requests_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::http
