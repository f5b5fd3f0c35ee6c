/*
 * Builds the POST requests for the two chat services and reads their answers into one shape.
 * Address and time limit come from the Outside under the service's name, while the caller supplies
 * the key and the finished JSON body and does the sending. The answer then goes to
 * read_chat_reply, which checks the status first, then parses the JSON and looks for the stop
 * reason, the text and a declining message in the places each service uses. Members are reached
 * through small lookups that return a null pointer for anything absent, so an unexpected shape
 * does not throw.
 */
#include "domains/admin/git/commit/ai/chat_endpoints.h"

#include <fmt/format.h>

#include <utility>

#include "platform/outside/outside.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::commit {
namespace {

std::string_view service_name(ChatService service) {
  return service == ChatService::openai ? "OpenAI" : "Anthropic";
}

// The member `path` (names joined by dots, "message.content") below `at`; none
// when a step is missing or `at` is no object on the way.
const json::Value* member_at(const json::Value& at, std::string_view path) {
  // Each round takes one name off the path: "message.content" looks up "message", then "content"
  // inside it. The object check is inside the loop because every step needs an object to search.
  // The result points into `at` and lives no longer than it does.
  const json::Value* v = &at;
  for (;;) {
    const auto dot = path.find('.');
    if (!v->is_object()) return nullptr;
    auto member = v->find(path.substr(0, dot));
    if (member == v->end()) return nullptr;
    v = &*member;
    if (dot == std::string_view::npos) return v;
    path.remove_prefix(dot + 1);
  }
}

// The first element of the list `reply[list_key]`, none when it is no list or empty.
const json::Value* first_of(const json::Value& reply, std::string_view list_key) {
  // A missing key gives a null pointer here, so the test below covers absent, wrong-typed and
  // empty lists alike.
  const json::Value* list = member_at(reply, list_key);
  if (!list || !list->is_array() || list->empty()) return nullptr;
  return &list->front();
}

// A member that holds a non-empty text.
const std::string* text_at(const json::Value* at, std::string_view path) {
  // Accepts a null `at`, so the result of first_of can be passed on unchecked.
  const json::Value* v = at ? member_at(*at, path) : nullptr;
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return nullptr;
  return &v->get_ref<const std::string&>();
}

// The status line is built first and the detail added after a colon. An answer with an empty or
// blank body therefore ends after the status and the optional wait, without a colon.
std::string refusal_text(const http::Response& response, ChatService service) {
  std::string said = fmt::format("{} answered {}", service_name(service), response.status);
  if (auto reason = http::canonical_reason(response.status); !reason.empty()) said.append(" ").append(reason);
  if (auto wait = response.header("Retry-After")) said += " (Retry-After: " + text::quoted_start(*wait) + ")";
  // The body is held only as a view that may rest on this string, so the string has to outlive
  // each use of the view.
  std::string scratch;
  const std::string_view body = response.text_view(scratch);
  auto envelope = json::parse(body);
  if (auto message = envelope ? text_at(&*envelope, "error.message") : nullptr) return said + ": " + text::quoted_start(*message);
  if (auto rest = text::trim(body); !rest.empty()) said += ": " + text::quoted_start(rest);
  return said;
}

}  // namespace

// The path already carries /v1, so the configured base address must come without it.
std::string openai_chat_url(const Outside& outside) { return outside.base_url("openai") + "/v1/chat/completions"; }

http::Request openai_chat_request(const Outside& outside, std::string_view api_key, std::string body) {
  http::Request r;
  r.method = "POST";
  r.url = openai_chat_url(outside);
  // The same service name selects the base address and the time limit.
  r.timeout = outside.timeout("openai");
  r.header("Authorization", "Bearer " + std::string(api_key)).header("Content-Type", "application/json");
  r.body = std::move(body);
  return r;
}

std::string anthropic_messages_url(const Outside& outside) { return outside.base_url("anthropic") + "/v1/messages"; }

http::Request anthropic_messages_request(const Outside& outside, std::string_view api_key, std::string body) {
  http::Request r;
  r.method = "POST";
  r.url = anthropic_messages_url(outside);
  r.timeout = outside.timeout("anthropic");
  // Anthropic takes the key in x-api-key instead of a bearer token, and requires the version
  // header on each request.
  r.header("x-api-key", std::string(api_key))
      .header("Content-Type", "application/json")
      .header("anthropic-version", "2023-06-01");
  r.body = std::move(body);
  return r;
}

ChatReply read_chat_reply(const http::Response& response, ChatService service) {
  using Outcome = ChatReply::Outcome;
  ChatReply r;
  if (!response.success()) {
    r.outcome = Outcome::refused;
    r.error = refusal_text(response, service);
    return r;
  }
  std::string scratch;
  auto body = json::parse(response.text_view(scratch));
  if (!body) {
    r.outcome = Outcome::unreadable;
    r.error = std::move(body.error()).text();
    return r;
  }
  const bool openai = service == ChatService::openai;
  const json::Value* first = first_of(*body, openai ? "choices" : "content");
  // OpenAI puts the stop reason inside the choice, Anthropic at the top level. With an empty list
  // the OpenAI reason is therefore absent, while Anthropic's can still be read.
  const json::Value* stop = openai ? (first ? member_at(*first, "finish_reason") : nullptr) : member_at(*body, "stop_reason");
  // Set ahead of the returns below, so that a caller can learn of a cut even when no text was
  // found.
  r.cut = stop && *stop == (openai ? "length" : "max_tokens");

  // Asked before the text is looked for, so text that came ahead of an Anthropic refusal is not
  // taken as the answer.
  if (!openai && stop && *stop == "refusal") {
    r.outcome = Outcome::declined;
    r.error = "Anthropic declined the request";
    if (auto why = text_at(&*body, "stop_details.explanation")) r.error += ": " + text::quoted_start(*why);
    return r;
  }
  const json::Value* text = first ? member_at(*first, openai ? "message.content" : "text") : nullptr;
  if (text && text->is_string()) {
    r.outcome = Outcome::text;
    r.text = text->get<std::string>();
    return r;
  }
  // A null content is no string and so gets past the text step, which is how a declined OpenAI
  // request arrives here.
  if (auto why = openai ? text_at(first, "message.refusal") : nullptr) {
    r.outcome = Outcome::declined;
    r.error = "OpenAI declined the request: " + text::quoted_start(*why);
    return r;
  }
  r.error = "Invalid response format";
  return r;
}

std::string cut_answer_error(ChatService service, std::uint64_t max_tokens) {
  return fmt::format("{}'s answer was cut at max_tokens ({})", service_name(service), max_tokens);
}

}  // namespace halvo::commit
