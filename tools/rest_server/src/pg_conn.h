#pragma once
// The server's own small pool of libpq connections and a statement runner that
// keeps the server's error fields (SQLSTATE, message, detail, hint).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/sync/mutex.h"

typedef struct pg_conn PGconn;

namespace halvo::rest_server {

using SqlParams = std::vector<std::optional<std::string>>;

struct PgError {
  std::string sqlstate;  // "08006" for connection failures
  std::string message;
  std::optional<std::string> detail;
  std::optional<std::string> hint;
};

struct PgRows {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  long affected = 0;
  std::optional<PgError> error;  // set when the statement failed
  bool ok() const { return !error; }
};

class PgLink {
 public:
  PgLink(std::string url, std::size_t max_connections);
  ~PgLink();

  // Opens one connection to check the settings; the error text on failure.
  std::string check();

  // Runs one statement with text parameters. `binary_params` marks
  // parameters sent in binary form (bytea content); `binary_result` asks for
  // binary column values.
  PgRows run(const std::string& sql, const SqlParams& params = {}, const std::vector<bool>& binary_params = {},
             bool binary_result = false);

  // Runs one statement in a transaction of its own, committed only when
  // `keep` accepts its rows (else rolled back; the rows are still returned).
  PgRows run_kept(const std::string& sql, const SqlParams& params, const std::function<bool(const PgRows&)>& keep);

 private:
  PGconn* take(std::string& error);
  void give(PGconn* c);

  std::string url_;
  std::size_t max_;
  sync::Mutex mu_;
  sync::CondVar cv_;
  std::vector<PGconn*> idle_ HALVO_GUARDED_BY(mu_);
  std::size_t open_ HALVO_GUARDED_BY(mu_) = 0;
};

}  // namespace halvo::rest_server
