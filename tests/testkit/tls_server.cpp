#include "testkit/tls_server.h"

#include <httplib.h>

#include <stdexcept>

#include "platform/process/process.h"

namespace halvo::test {
namespace {

void openssl(const std::filesystem::path& dir, std::vector<std::string> args) {
  process::Command c;
  c.program = "openssl";
  c.args = std::move(args);
  c.cwd = dir;
  c.timeout = std::chrono::seconds(60);
  auto r = process::system_runner().run(c);
  if (!r) throw std::runtime_error("openssl: " + r.error().text());
  if (!r->success()) throw std::runtime_error("openssl " + c.args.front() + ": " + r->describe() + ": " + r->err);
}

}  // namespace

TestAuthority::TestAuthority(const std::filesystem::path& dir, const std::string& name)
    : ca_(dir / "ca.pem"), cert_(dir / "server.pem"), key_(dir / "server.key"), ca_dir_(dir / "ca-dir") {
  std::filesystem::create_directories(ca_dir_);
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca_args = {"req", "-x509", "-days", "3", "-subj", "/CN=" + name, "-keyout", "ca.key",
                                      "-out", "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE",
                                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"};
  ca_args.insert(ca_args.begin() + 1, ec.begin(), ec.end());
  openssl(dir, ca_args);
  std::vector<std::string> csr_args = {"req", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"};
  csr_args.insert(csr_args.begin() + 1, ec.begin(), ec.end());
  openssl(dir, csr_args);
  {
    std::FILE* f = std::fopen((dir / "server.ext").c_str(), "w");
    if (!f) throw std::runtime_error("cannot write server.ext");
    std::fputs("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
               "subjectAltName=IP:127.0.0.1,DNS:localhost\n",
               f);
    std::fclose(f);
  }
  openssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-days", "3", "-extfile", "server.ext", "-out", "server.pem"});
  std::filesystem::copy_file(ca_, ca_dir_ / "ca.pem");
  openssl(dir, {"rehash", ca_dir_.string()});
}

TestAuthority TestAuthority::made_in(const std::filesystem::path& dir) {
  TestAuthority a;
  a.ca_ = dir / "ca.pem";
  a.cert_ = dir / "server.pem";
  a.key_ = dir / "server.key";
  a.ca_dir_ = dir / "ca-dir";
  return a;
}

struct TlsServer::Impl {
  httplib::SSLServer server;
  std::thread thread;
  Impl(const TestAuthority& a) : server(a.cert_file().c_str(), a.key_file().c_str()) {}
};

TlsServer::TlsServer(const TestAuthority& authority, int threads) : impl_(std::make_unique<Impl>(authority)) {
  auto& server = impl_->server;
  if (!server.is_valid()) throw std::runtime_error("test TLS server: the certificate or key was not accepted");
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    requests_.fetch_add(1);
    res.set_content("ok", "text/plain");
  });
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test TLS server: cannot listen on loopback");
  // The socket listens already: connections wait in its backlog until the loop runs.
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
}

TlsServer::~TlsServer() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string TlsServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

}  // namespace halvo::test
