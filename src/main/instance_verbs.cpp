#include "main/instance_verbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/shell/bridge_frame.h"
#include "support/json/text_in.h"
#include "support/json/json.h"
#include "support/text/quoted_start.h"

namespace halvo::app {

namespace bridge = shell::bridge;

void print_line(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

Result<std::optional<bridge::Client>> find_running_instance() {
  auto socket = bridge::default_socket_path();
  if (!socket) return std::optional<bridge::Client>();
  return bridge::Client::find(*socket);
}

bool argument_from_stdin(const std::optional<std::string>& argument) { return argument == "-"; }

namespace {

// All of standard input, up to the bridge's argument limit.
Result<std::string> read_stdin_argument() {
  constexpr std::size_t kLimit = bridge::kMaxArgumentBytes;
  std::string text;
  // A file (the application reads the front's copy from one) tells its size:
  // room for all of it is taken at once instead of the text growing by copies.
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(std::min(static_cast<std::size_t>(st.st_size), kLimit));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return fail(std::string("cannot read the argument of `halvo invoke` from standard input: ") +
                  std::strerror(errno));
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > kLimit)
      return fail("the argument of `halvo invoke` on standard input is longer than " + std::to_string(kLimit) +
                  " bytes");
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

// JSON text checked as json::parse reads it (the same errors), without the
// value it would build: a text of 64 MiB can take a gigabyte as a tree.
Status check_json(std::string_view text) {
  json::TextIn in(text);
  auto r = in.any(nullptr);
  if (r) r = in.end();
  if (!r) return fail(json::with_position(r.error(), text));
  return {};
}

}  // namespace

std::optional<InvokeArgument> invoke_argument(const std::optional<std::string>& argument, bool as_bytes, bool parse) {
  std::optional<std::string> text = argument;
  if (argument_from_stdin(argument)) {
    auto read = read_stdin_argument();
    if (!read) {
      print_line(stderr, read.error().text());
      return std::nullopt;
    }
    text = std::move(*read);
  }
  if (as_bytes) return InvokeArgument{shell::Payload::bytes(std::move(text).value_or("")), std::nullopt};
  if (!text) return InvokeArgument{};
  auto not_json = [&](const std::string& error) {
    // One from standard input may be megabytes long: its error quotes its start.
    print_line(stderr, "the argument of `halvo invoke` is not JSON text: " + text::quoted_start(*text) + " (" + error + ")");
    return std::nullopt;
  };
  if (!parse) {
    if (auto checked = check_json(*text); !checked) return not_json(checked.error().text());
    return InvokeArgument{{}, std::move(text)};
  }
  auto v = json::parse(*text);
  if (!v) return not_json(v.error().text());
  return InvokeArgument{shell::Payload::json(std::move(*v)), std::move(text)};
}

int print_answer(const Result<std::string>& answer) {
  if (answer) {
    print_line(stdout, *answer);
    return 0;
  }
  print_line(stderr, answer.error().text());
  return 1;
}

int print_answer(bridge::Client& client, std::string_view command, InvokeArgument argument) {
  // Printed where it was received: a long answer is not copied first.
  auto print = [](std::string_view answer) { print_line(stdout, answer); };
  Status s;
  if (argument.text) {
    argument.payload = {};  // checked; the instance reads the text itself
    s = client.invoke_text_to(command, std::move(*argument.text), print);
  } else {
    s = client.invoke_to(command, argument.payload, print);
  }
  if (!s) {
    print_line(stderr, s.error().text());
    return 1;
  }
  return 0;
}

int follow_events(bridge::Client& client) {
  auto s = client.follow_events([](const shell::Event& e) {
    // The payload is shown as it was emitted, so its keys keep their order.
    const bool is_json = json::parse(e.payload).has_value();
    print_line(stdout, "{\"event\":" + json::quote(e.name) + ",\"payload\":" +
                           (is_json ? e.payload : json::quote(e.payload)) + "}");
    return true;
  }, [] { print_line(stderr, "Following the events of the running instance"); });
  if (!s) {
    print_line(stderr, s.error().text());
    return 1;
  }
  return 0;
}

int show_window(bridge::Client& client, const std::string& label) {
  auto w = client.window(label);
  if (!w) {
    print_line(stderr, w.error().text());
    return 1;
  }
  print_line(stdout, w->dump());
  return 0;
}

int request_exit(bridge::Client& client, int code) {
  if (auto s = client.request_exit(code); !s) {
    print_line(stderr, s.error().text());
    return 1;
  }
  return 0;
}

int no_running_instance() {
  print_line(stderr, "no running instance of halvo");
  return 1;
}

}  // namespace halvo::app
