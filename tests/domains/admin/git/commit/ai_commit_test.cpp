// The AI commit analysis: the rule set, the message text, the settings check,
// both cloud providers against a loopback server, and the commit made with it.
#include <algorithm>
#include <fstream>

#include "domains/admin/git/commit/ai/ai_commit_service.h"
#include "domains/admin/git/git_sandbox.h"
#include "message_fixture.h"
#include "platform/process/process.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::commit {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::chat_reply;
using testing::Json;

// Valid settings with no key and both switches on; tests copy them and alter fields. The
// initialiser is positional, so a change in the order of AiServiceConfig's fields must be followed
// here.
AiServiceConfig local_config() { return AiServiceConfig{AiProvider::Local, std::nullopt, "m", 100, 1.0f, "English", true, true}; }

// Without a key the field is left out, not sent as null, which is how the tests of an absent key
// get there. German shows up in the prompt check below, and the 100 in the errors about a cut
// answer.
Json ai_json(std::string provider, std::optional<std::string> key = std::nullopt) {
  Json j{{"provider", provider}, {"model", "gpt-4"},       {"max_tokens", 100},
         {"temperature", 0.5},   {"language", "German"},   {"include_scope", true},
         {"include_breaking_change", true}};
  if (key) j["api_key"] = *key;
  return j;
}

// The messages expected below carry no emoji although include_emojis is true:
// format_ai_commit_message is given only the analysis and the AI settings. Files named in a call
// are staged although auto_stage is false.
const Json kCommitConfig = Json::parse(
    R"({"model":"m","input_language":"German","output_language":"English","commit_style":"conventional",)"
    R"("max_length":72,"include_emojis":true,"auto_stage":false,"confirm_before_push":true,)"
    R"("auto_detect_scope":true,"auto_detect_commit_type":true})");

// The rows pin precedence and plain substring matching. A docs path beside src/fix_parser.rs still
// gives `fix`, tests/docs_test.rs gives `test`, and README.md falls to `chore`. The diff counts
// too: `non-breaking` contains `breaking`, so a stylesheet tweak is reported as BREAKING.
TEST(AiRuleSet, TypesFromPathsAndDiff) {
  struct Case {
    std::vector<std::string> files;
    std::string diff;
    std::string type;
  } cases[] = {
      {{"docs/intro.md", "src/fix_parser.rs"}, "plain", "fix"},
      {{"tests/docs_test.rs"}, "", "test"},
      {{"README.md"}, "", "chore"},
      {{"src/feature/panel.ts", "notes.txt"}, "", "feat"},
      {{"a.css"}, "a non-breaking tweak", "BREAKING"},
      {{}, "BREAKING CHANGE: x", "BREAKING"},
  };
  for (const auto& c : cases) {
    auto a = heuristic_commit_analysis(c.files, c.diff);
    EXPECT_EQ(a.commit_type, c.type) << c.files.size();
    EXPECT_EQ(a.breaking_change, c.type == "BREAKING");
    EXPECT_EQ(a.description, "Update " + std::to_string(c.files.size()) + " files");
    EXPECT_EQ(a.confidence, 0.7f);
  }
}

TEST(AiMessage, Formatting) {
  auto local = local_config();
  // An unset scope prints no parentheses, even with include_scope on. 0.7f lies just below 0.7, so
  // the two decimals must be rounded to give 0.70; cutting them off would print 0.69.
  EXPECT_EQ(format_ai_commit_message(heuristic_commit_analysis({}, ""), local),
            "chore: Update 0 files\n\n# AI Analysis: Rule-based analysis based on file names and content\n"
            "# Confidence: 0.70\n# Suggestions: Consider adding more specific details");
  // A scope that is set but empty keeps its parentheses, giving `feat()`. With the optional after
  // the breaking flag unset, the footer repeats the description, and an empty suggestion list
  // leaves out its line altogether.
  AiCommitAnalysis a{"feat", "", "X", true, std::nullopt, 1.0f, {}, "why"};
  EXPECT_EQ(format_ai_commit_message(a, local), "feat(): X\n\nBREAKING CHANGE: X\n\n# AI Analysis: why\n# Confidence: 1.00");
  // The switches win over the analysis: it still says breaking and names the scope `ui`, yet
  // neither reaches the message.
  local.include_breaking_change = false;
  local.include_scope = false;
  a.scope = "ui";
  a.confidence = 0.95f;
  EXPECT_EQ(format_ai_commit_message(a, local), "feat: X\n\n# AI Analysis: why\n# Confidence: 0.95");
}

TEST(AiSettingsCheck, FirstFailingTest) {
  auto c = local_config();
  EXPECT_TRUE(check_ai_service_config(c));
  // Key, temperature and tokens are now all wrong, and are put right one at a time so that the
  // next message shows. The checks run in that order and the first failure is the answer. An empty
  // key counts as present, and the upper temperature bound is inclusive: 2.0 passes, 2.01 does
  // not.
  c.provider = AiProvider::OpenAI;
  c.temperature = 5;
  c.max_tokens = 0;
  EXPECT_EQ(check_ai_service_config(c).error().text(), "API key required for cloud AI providers");
  c.api_key = "";
  EXPECT_EQ(check_ai_service_config(c).error().text(), "Temperature must be between 0.0 and 2.0");
  c.temperature = 2.0f;
  EXPECT_EQ(check_ai_service_config(c).error().text(), "Max tokens must be greater than 0");
  c.max_tokens = 1;
  EXPECT_TRUE(check_ai_service_config(c));
  c.temperature = 2.01f;
  EXPECT_FALSE(check_ai_service_config(c));
}

class AiCommands : public ::testing::Test, public testing::MessageCommands {};

TEST_F(AiCommands, SmallCommands) {
  // A rejected setting is an ordinary answer: the call succeeds and the envelope carries success
  // false and the reason. Arguments that cannot be decoded, such as the lower-case `openai` or a
  // config without `language`, fail the call itself, which is why those checks use commands.error.
  EXPECT_EQ(commands.ok("validate_ai_config", {{"aiConfig", ai_json("Local")}}),
            R"({"success":true,"data":true,"error":null})");
  EXPECT_EQ(commands.ok("validate_ai_config", {{"aiConfig", ai_json("OpenAI")}}),
            R"({"success":false,"data":null,"error":"API key required for cloud AI providers"})");
  EXPECT_EQ(commands.ok("get_available_ai_models", {{"provider", "Local"}}),
            R"({"success":true,"data":["llama-2","mistral"],"error":null})");
  EXPECT_EQ(commands.ok_json("get_available_ai_models", {{"provider", "Anthropic"}})["data"],
            Json({"claude-3-sonnet", "claude-3-opus", "claude-3-haiku"}));
  EXPECT_NE(commands.error("get_available_ai_models", {{"provider", "openai"}}).find("unknown variant `openai`"),
            std::string::npos);
  // For the Custom provider the message is just `feat: ` and the file names joined by commas; no
  // key is given and none is asked for. An empty list leaves the prefix with its trailing space.
  EXPECT_EQ(commands.ok("generate_ai_commit_message", {{"files", {"a.rs", "b.rs"}}, {"aiConfig", ai_json("Custom")}}),
            R"({"success":true,"data":"feat: a.rs, b.rs","error":null})");
  EXPECT_EQ(commands.ok_json("generate_ai_commit_message",
                             {{"files", Json::array()}, {"aiConfig", ai_json("Custom")}})["data"],
            "feat: ");
  auto lacking = ai_json("Local");
  lacking.erase("language");
  EXPECT_NE(commands.error("validate_ai_config", {{"aiConfig", lacking}}).find("missing field `language`"),
            std::string::npos);
}

TEST_F(AiCommands, CloudProviders) {
  // `Feature` comes back as `feat` below: the type is normalised when the answer is read.
  const std::string analysis =
      R"({"commit_type":"Feature","scope":"api","description":"add login","breaking_change":false,)"
      R"("confidence":0.9,"suggestions":[],"reasoning":"new endpoint"})";
  server.on("POST", "/v1/chat/completions", 200, chat_reply(analysis));
  // This route answers 200 only if both headers are right, so a successful call proves them
  // without a separate check; the wrong key used later gets its 401 from the same handler.
  server.on("POST", "/v1/messages", [&](const auto& req, auto& reply) {
    const bool ok = req.header("x-api-key") == "ak-1" && req.header("anthropic-version") == "2023-06-01";
    reply.status = ok ? 200 : 401;
    reply.body = ok ? Json{{"content", Json::array({Json{{"type", "text"}, {"text", analysis}}})}}.dump()
                    : R"({"type":"error"})";
  });
  auto cfg = *halvo::json::from_value<AiServiceConfig>(ai_json("OpenAI", "sk-2"));
  auto a = request_ai_commit_analysis({"api.rs"}, "=== api.rs\n+x\n", cfg, test::process_outside());
  ASSERT_THAT(a, IsOk());
  EXPECT_EQ(a->commit_type, "feat");
  EXPECT_EQ(format_ai_commit_message(*a, cfg), "feat(api): add login\n\n# AI Analysis: new endpoint\n# Confidence: 0.90");
  auto sent = server.requests_to("/v1/chat/completions").back();
  EXPECT_EQ(sent.header("Authorization"), "Bearer sk-2");
  auto body = Json::parse(sent.body);
  EXPECT_EQ(body["response_format"], Json({{"type", "json_object"}}));
  // The two services take the system text in different places: OpenAI as the first message, ahead
  // of the prompt, Anthropic in a top-level `system` field, which leaves a single message. Only
  // the OpenAI body asks for a JSON object through response_format.
  EXPECT_EQ(body["messages"][0], Json({{"role", "system"}, {"content", std::string(kAiSystemInstruction)}}));
  EXPECT_EQ(body["messages"][1]["content"], build_ai_commit_prompt({"api.rs"}, "=== api.rs\n+x\n", cfg));
  EXPECT_TRUE(build_ai_commit_prompt({"a", "b"}, "D", cfg)
                  .starts_with("Analyze the following git changes and generate a conventional commit message.\n\n"
                               "Files changed:\na\nb\n\nGit diff:\nD\n\nPlease return a JSON response"));
  EXPECT_TRUE(build_ai_commit_prompt({}, "", cfg).ends_with("- Use appropriate commit type\n- Language: German\n\nResponse (JSON only):"));

  cfg.provider = AiProvider::Anthropic;
  cfg.api_key = "ak-1";
  ASSERT_TRUE(request_ai_commit_analysis({}, "", cfg, test::process_outside()));
  auto body2 = Json::parse(server.requests_to("/v1/messages").back().body);
  EXPECT_EQ(body2["system"], std::string(kAiSystemInstruction));
  EXPECT_EQ(body2["messages"].size(), 1u);
  EXPECT_FALSE(body2.contains("response_format"));
  cfg.api_key = "wrong";
  // A JSON body with no error message inside is quoted whole after the status. Compare the 401
  // from OpenAI further down, where error.message is found and only `no` is shown.
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), R"(Anthropic answered 401 Unauthorized: {"type":"error"})");
  cfg.api_key.reset();
  // An unset key is refused before anything is sent: the count of requests is the same after both
  // calls. An unset key and an empty one differ, since the empty key set below does go out.
  const auto count = server.request_count();
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), "Anthropic API key not provided");
  cfg.provider = AiProvider::OpenAI;
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), "OpenAI API key not provided");
  EXPECT_EQ(server.request_count(), count);

  // Answers that do not hold a readable analysis.
  cfg.api_key = "";
  // Three contents that cannot be read: valid JSON inside a Markdown fence, which is not
  // unwrapped; an object with only a type; and one without `reasoning`, which is required, whereas
  // other tests get by without a scope. Registering a path again replaces its answer, so each pass
  // sees its own content.
  for (std::string content : {"```json\n" + analysis + "\n```", std::string(R"({"commit_type":"FEAT"})"),
                              std::string(R"({"commit_type":"feat","description":"d","breaking_change":false,"confidence":1,"suggestions":[]})")}) {
    server.on("POST", "/v1/chat/completions", 200, chat_reply(content));
    auto r = request_ai_commit_analysis({}, "", cfg, test::process_outside());
    ASSERT_FALSE(r) << content;
    // `Invalid response format` is kept for an envelope without text in the expected place, as in
    // the last check of this test. Here the text was found but could not be read, so another error
    // must come.
    EXPECT_NE(r.error().text(), "Invalid response format");
  }
  // The empty key leaves nothing after `Bearer `, and the trailing space is gone when the server
  // reads the header.
  EXPECT_EQ(server.requests_to("/v1/chat/completions").back().header("Authorization"), "Bearer");
  // A declined request answers the model's reason.
  server.on("POST", "/v1/chat/completions", 200, testing::kDocumentedRefusal);
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(),
            "OpenAI declined the request: I'm sorry, I cannot assist with that request.");
  server.on("POST", "/v1/chat/completions", 401, R"({"error":{"message":"no"}})");
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), "OpenAI answered 401 Unauthorized: no");
  // A 2xx answer without the text where the service puts it.
  server.on("POST", "/v1/chat/completions", 200, R"({"choices":[]})");
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), "Invalid response format");
}

// Anthropic's error envelope as its errors page prints it, with the type and
// message an account meets for each status.
std::string anthropic_error(std::string type, std::string message) {
  return Json{{"type", "error"},
              {"error", {{"type", type}, {"message", message}}},
              {"request_id", "req_011CSHoEeqs5C35K2UUqR7Fy"}}
      .dump(2);
}

// OpenAI's error object: message, type, param, code.
std::string openai_error(std::string message, std::string type, Json code) {
  return Json{{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}}.dump(4);
}

// A Messages answer as the API reference prints it, with the given text and stop reason.
std::string anthropic_message(std::string text, std::string stop_reason) {
  return Json{{"id", "msg_013Zva2CMHLNnXjNJJKqJ2EF"},
              {"type", "message"},
              {"role", "assistant"},
              {"model", "claude-sonnet-4-20250514"},
              {"content", Json::array({Json{{"type", "text"}, {"text", text}}})},
              {"stop_reason", stop_reason},
              {"stop_sequence", nullptr},
              {"usage", {{"input_tokens", 2095}, {"output_tokens", 100}}}}
      .dump(2);
}

// The chat completion of the API reference whose content stopped at the reply limit.
std::string openai_completion_cut(std::string content) {
  // Starting from the full documented reply keeps its other fields in place. The limit is
  // signalled by finish_reason `length`; Anthropic says the same with stop_reason `max_tokens`.
  auto reply = Json::parse(testing::kDocumentedChatCompletion);
  reply["choices"][0]["message"]["content"] = content;
  reply["choices"][0]["finish_reason"] = "length";
  return reply.dump(2);
}

// An analysis as the prompt asks for it, stopped after `bytes` bytes.
std::string analysis_cut_after(std::size_t bytes) {
  // The whole text is 205 bytes. 90 bytes end inside the description, at `add the login endpoin`,
  // and 120 end inside the value `false`, at `fal`, so neither parses as JSON. substr clamps the
  // length, so asking for 1000 returns everything.
  return std::string(
             "{\n    \"commit_type\": \"feat\",\n    \"scope\": \"api\",\n    \"description\": \"add the login endpoint\",\n"
             "    \"breaking_change\": false,\n    \"confidence\": 0.9,\n    \"suggestions\": [],\n"
             "    \"reasoning\": \"a new endpoint\"\n}")
      .substr(0, bytes);
}

// What each service documents for a refused, declined or cut request is named
// as such: its status and message, the wait it asks for, that the model
// declined, that the answer stopped at max_tokens; each of the kind a caller
// decides on.
TEST_F(AiCommands, CloudRefusalsNameWhatTheServiceAnswered) {
  // Longer than 200 characters: the expected error keeps the first 200 and adds an ellipsis. The
  // text is plain ASCII, so counting bytes in substr and counting characters end at the same
  // place.
  const std::string rate_limited =
      "Number of request tokens has exceeded your per-minute rate limit (https://docs.anthropic.com/en/api/rate-limits); "
      "see the response headers for current usage. Please reduce the prompt length or the maximum tokens requested, "
      "or try again later. You may also contact sales at https://www.anthropic.com/contact-sales to discuss your "
      "options for a rate limit increase.";
  // The reply also holds ordinary text, `Hello..`, so the stop reason has to be looked at before
  // that text is read as an analysis. The explanation in stop_details becomes the reason shown;
  // without it the error ends after the bare sentence, with no colon.
  const Json refusal_body = {
      {"role", "assistant"},
      {"content", Json::array({Json{{"type", "text"}, {"text", "Hello.."}}})},
      {"stop_reason", "refusal"},
      {"stop_details",
       {{"type", "refusal"}, {"category", "cyber"}, {"explanation", "This request was declined because it could enable cyber harm."}}}};
  Json refusal_unexplained = refusal_body;
  refusal_unexplained.erase("stop_details");
  // Each row is one reply and the exact error it must become. Status rows read as service, code,
  // reason phrase, an optional Retry-After, then the message; 529 has no standard phrase, so its
  // row goes straight from the number to the colon. An error body that is no JSON is quoted as
  // received. The kinds group the rows: 401 and a declined request are PermissionDenied, 404 is
  // NotFound, 429, 502, 503 and 529 are Unavailable, and a 200 whose text is cut or unreadable is
  // InvalidData.
  struct Case {
    AiProvider provider;
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string error;
    ErrorKind kind;  // what a caller decides on: the status's kind, a declined request, an answer without its text
  } cases[] = {
      {AiProvider::Anthropic, 401, {}, anthropic_error("authentication_error", "invalid x-api-key"),
       "Anthropic answered 401 Unauthorized: invalid x-api-key", ErrorKind::PermissionDenied},
      {AiProvider::Anthropic, 429, {{"retry-after", "30"}}, anthropic_error("rate_limit_error", rate_limited),
       "Anthropic answered 429 Too Many Requests (Retry-After: 30): " + rate_limited.substr(0, 200) + "\u2026",
       ErrorKind::Unavailable},
      {AiProvider::Anthropic, 529, {}, anthropic_error("overloaded_error", "Overloaded"), "Anthropic answered 529: Overloaded",
       ErrorKind::Unavailable},
      {AiProvider::Anthropic, 404, {}, anthropic_error("not_found_error", "The requested resource could not be found."),
       "Anthropic answered 404 Not Found: The requested resource could not be found.", ErrorKind::NotFound},
      {AiProvider::Anthropic, 200, {}, anthropic_message(analysis_cut_after(90), "max_tokens"),
       "Anthropic's answer was cut at max_tokens (100)", ErrorKind::InvalidData},
      {AiProvider::Anthropic, 200, {}, refusal_body.dump(2),
       "Anthropic declined the request: This request was declined because it could enable cyber harm.",
       ErrorKind::PermissionDenied},
      {AiProvider::Anthropic, 200, {}, refusal_unexplained.dump(2), "Anthropic declined the request",
       ErrorKind::PermissionDenied},
      // A gateway in front of the service that sends no envelope: the start of what it sent.
      {AiProvider::Anthropic, 502, {}, "<html><body>502 Bad Gateway</body></html>",
       "Anthropic answered 502 Bad Gateway: <html><body>502 Bad Gateway</body></html>", ErrorKind::Unavailable},
      {AiProvider::OpenAI, 401, {},
       openai_error("Incorrect API key provided: sk-abc. You can find your API key at "
                    "https://platform.openai.com/account/api-keys.",
                    "invalid_request_error", "invalid_api_key"),
       "OpenAI answered 401 Unauthorized: Incorrect API key provided: sk-abc. You can find your API key at "
       "https://platform.openai.com/account/api-keys.",
       ErrorKind::PermissionDenied},
      {AiProvider::OpenAI, 429, {},
       openai_error("You exceeded your current quota, please check your plan and billing details.", "insufficient_quota",
                    "insufficient_quota"),
       "OpenAI answered 429 Too Many Requests: You exceeded your current quota, please check your plan and billing "
       "details.",
       ErrorKind::Unavailable},
      {AiProvider::OpenAI, 429, {{"retry-after", "20"}},
       openai_error("Rate limit reached for requests", "requests", "rate_limit_exceeded"),
       "OpenAI answered 429 Too Many Requests (Retry-After: 20): Rate limit reached for requests", ErrorKind::Unavailable},
      {AiProvider::OpenAI, 503, {},
       openai_error("The engine is currently overloaded, please try again later", "server_error", nullptr),
       "OpenAI answered 503 Service Unavailable: The engine is currently overloaded, please try again later",
       ErrorKind::Unavailable},
      {AiProvider::OpenAI, 200, {}, openai_completion_cut(analysis_cut_after(120)), "OpenAI's answer was cut at max_tokens (100)",
       ErrorKind::InvalidData},
      // A 2xx body that is no JSON.
      {AiProvider::OpenAI, 200, {}, "<html><body>maintenance</body></html>",
       "expected value at line 1 column 1", ErrorKind::InvalidData},
  };
  for (const auto& c : cases) {
    const std::string path = c.provider == AiProvider::OpenAI ? "/v1/chat/completions" : "/v1/messages";
    // The handler keeps its own copy of the row, because the route stays registered after this
    // pass of the loop. HTML bodies are also labelled as HTML, as a gateway would send them.
    server.on("POST", path, [c](const auto&, auto& reply) {
      reply.status = c.status;
      reply.body = c.body;
      reply.headers = c.headers;
      if (c.body.starts_with("<html>")) reply.content_type = "text/html";
    });
    auto cfg = *halvo::json::from_value<AiServiceConfig>(ai_json(c.provider == AiProvider::OpenAI ? "OpenAI" : "Anthropic", "k"));
    auto r = request_ai_commit_analysis({"api.rs"}, "+x\n", cfg, test::process_outside());
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().text(), c.error) << c.body;
    EXPECT_EQ(r.error().kind(), c.kind) << c.error;
  }

  // An answer that stopped at the limit but reads whole is taken.
  server.on("POST", "/v1/messages", 200, anthropic_message(analysis_cut_after(1000), "max_tokens"));
  auto cfg = *halvo::json::from_value<AiServiceConfig>(ai_json("Anthropic", "k"));
  auto whole = request_ai_commit_analysis({}, "", cfg, test::process_outside());
  // stop_reason says max_tokens, but all 205 bytes are there and parse. So reaching the limit is
  // no error by itself; it is named only when the text cannot be read.
  ASSERT_THAT(whole, IsOk());
  EXPECT_EQ(whole->description, "add the login endpoint");
  // A cut that leaves no text at all is named as cut too.
  auto empty = Json::parse(anthropic_message("", "max_tokens"));
  // Even the text block is gone here, so the stop reason must be consulted before the reply is
  // written off as having no text.
  empty["content"] = Json::array();
  server.on("POST", "/v1/messages", 200, empty.dump());
  EXPECT_EQ(request_ai_commit_analysis({}, "", cfg, test::process_outside()).error().text(), "Anthropic's answer was cut at max_tokens (100)");
}

// Adds a real repository to the fixture and works inside it, so create_commit_with_ai runs git for
// real. cwd is declared after repo because it needs repo.work(), and is therefore destroyed first,
// before the sandbox goes away.
class AiCommit : public AiCommands {
 protected:
  // Paths are taken from the top of the work tree whatever the current folder is. The temporary
  // stream is closed at the end of its statement, so a git started afterwards sees the full text.
  void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((repo.work() / path).parent_path());
    std::ofstream(repo.work() / path) << text;
  }
  Json commit_args(std::vector<std::string> files, Json ai = ai_json("Local")) {
    return {{"files", files}, {"config", kCommitConfig}, {"aiConfig", ai}};
  }
  std::string last_message() { return repo.git_ok({"log", "-1", "--format=%B"}); }
  // git needs an author to commit, so the identity is set in the sandbox's own configuration and
  // the result does not hang on the machine's.
  void SetUp() override {
    repo.git_ok({"config", "user.name", "Ada Tester"});
    repo.git_ok({"config", "user.email", "ada@example.invalid"});
  }
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
};

TEST_F(AiCommit, LocalProviderWritesTheAnalysis) {
  put("src/fix_parser.rs", "fn f() {}\n");
  put("docs/intro.md", "intro\n");
  std::filesystem::create_directories(repo.work() / "sub");
  ScopedCwd below(repo.work() / "sub");  // root-relative paths resolve from a subfolder too
  auto e = commands.ok_json("create_commit_with_ai", commit_args({"docs/intro.md", "src/fix_parser.rs"}));
  ASSERT_TRUE(e["success"].get<bool>()) << e;
  const std::string message =
      "fix: Update 2 files\n\n# AI Analysis: Rule-based analysis based on file names and content\n"
      "# Confidence: 0.70\n# Suggestions: Consider adding more specific details";
  EXPECT_TRUE(e["data"]["success"].get<bool>()) << e;
  EXPECT_EQ(e["data"]["error"], nullptr);
  EXPECT_EQ(e["data"]["command"], "git commit -m \"" + message + "\"");
  EXPECT_TRUE(e["data"]["duration_ms"].is_number_unsigned());
  // git stores the message with a final newline and log adds another, hence two. The lines
  // starting with # survive because a message given with -m is not stripped of comments by
  // default.
  EXPECT_EQ(last_message(), message + "\n\n");
  EXPECT_EQ(repo.git_ok({"show", "--stat", "--format=", "HEAD"}).find("intro.md") != std::string::npos, true);
}

TEST_F(AiCommit, DiffTextReachesTheProvider) {
  put("a.rs", "a\n");
  put("b.rs", "b\n");
  server.on("POST", "/v1/chat/completions", 200,
            chat_reply(R"({"commit_type":"fix","description":"d","breaking_change":false,"confidence":1,"suggestions":[],"reasoning":"r"})"));
  auto e = commands.ok_json("create_commit_with_ai", commit_args({"a.rs", "b.rs"}, ai_json("OpenAI", "sk-3")));
  ASSERT_TRUE(e["success"].get<bool>()) << e;
  auto prompt = Json::parse(server.requests_to("/v1/chat/completions").back().body)["messages"][1]["content"].get<std::string>();
  // Both files were untracked, so the staged diff shows them only because staging came first. The
  // sections follow the order of the call.
  EXPECT_NE(prompt.find("Git diff:\n=== a.rs\ndiff --git a/a.rs b/a.rs\n"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("+a\n\n=== b.rs\ndiff --git a/b.rs b/b.rs\n"), std::string::npos) << prompt;
  EXPECT_TRUE(last_message().starts_with("fix: d\n\n"));
}

// A project folder inside a repository git is told not to look into
// (GIT_CEILING_DIRECTORIES): git's words are the answer, and nothing of the
// outer repository is staged or committed.
TEST_F(AiCommit, ARepositoryGitDoesNotSeeIsNeverUsed) {
  repo.commit("first", 10);
  put("proj/app.rs", "fn app() {}\n");
  put("other-secret.rs", "secret\n");
  const auto head = repo.git_ok({"rev-parse", "HEAD"});
  const auto listing = repo.git_ok({"status", "--porcelain"});
  // The ceiling stops git from climbing out of proj into the top folder of the work tree. It does
  // not hide a repository from a git started in that top folder itself, so the closing checks can
  // still read the sandbox.
  test::ScopedEnv ceiling{"GIT_CEILING_DIRECTORIES", repo.work().string()};
  ScopedCwd proj(repo.work() / "proj");
  auto said = repo.git({"rev-parse", "--show-toplevel"}, repo.work() / "proj");
  ASSERT_FALSE(said.success());
  // The empty list matters as much as the named file: it commits what the index already holds, so
  // it too must find out first whether git sees a repository.
  for (const auto& files : {std::vector<std::string>{"other-secret.rs"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(files.empty() ? "the index as it is" : "a file to stage");
    auto e = commands.ok_json("create_commit_with_ai", commit_args(files));
    EXPECT_EQ(e, (Json{{"success", false}, {"data", nullptr}, {"error", said.err}}));
  }
  EXPECT_EQ(repo.git_ok({"rev-parse", "HEAD"}), head);
  EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), listing);
}

TEST_F(AiCommit, Failures) {
  auto e = commands.ok_json("create_commit_with_ai", commit_args({"missing.rs"}));
  EXPECT_EQ(e, Json::parse(R"({"success":false,"data":null,"error":"Failed to add files to staging"})"));
  put("a.rs", "a\n");
  // The absent key is noticed only when the provider is asked, after staging. The error therefore
  // leaves a.rs in the index, as the next check confirms; nothing is rolled back.
  e = commands.ok_json("create_commit_with_ai", commit_args({"a.rs"}, ai_json("OpenAI")));
  EXPECT_EQ(e["error"], "OpenAI API key not provided");
  EXPECT_NE(repo.git_ok({"diff", "--cached", "--name-only"}).find("a.rs"), std::string::npos) << "staging stays";
  // Nothing to commit: git's refusal is the result, not a failure of the command.
  repo.git_ok({"reset", "-q"});
  // With an empty list nothing is staged on the caller's behalf. The outer success says the
  // command ran; the inner one says whether git made the commit, with its complaint as the error.
  e = commands.ok_json("create_commit_with_ai", commit_args({}));
  ASSERT_TRUE(e["success"].get<bool>()) << e;
  EXPECT_FALSE(e["data"]["success"].get<bool>());
  EXPECT_TRUE(e["data"]["error"].is_string());
}

// The room asks the chat service its own settings name (no environment
// override) and runs git through its own runner, which here records what it
// starts and hands it to the system's.
TEST(AiCommitRoom, AsksTheServiceAndRunsGitThroughWhatTheRoomWasBuiltWith) {
  test::ScopedDataDirs dirs;
  test::HttpServer server;
  const std::string analysis =
      R"({"commit_type":"Feature","scope":"api","description":"add login","breaking_change":false,)"
      R"("confidence":0.9,"suggestions":[],"reasoning":"new endpoint"})";
  server.on("POST", "/v1/chat/completions", 200, chat_reply(analysis));
  server.on("POST", "/v1/messages", 200,
            Json{{"content", Json::array({Json{{"type", "text"}, {"text", analysis}}})}}.dump());
  test::FixedSettings settings{{"HALVO_OPENAI_BASE_URL", server.base_url()},
                               {"HALVO_ANTHROPIC_BASE_URL", server.base_url()}};
  process::FakeRunner runner([](const process::Command& c) { return process::system_runner().run(c); });
  test::CommandHarness commands{[&](shell::Dispatcher& d) {
    register_commit_message_commands(d, test::process_outside().with_settings(settings).with_runner(runner));
  }};
  GitSandbox repo;
  repo.git_ok({"config", "user.name", "Ada Tester"});
  repo.git_ok({"config", "user.email", "ada@example.invalid"});
  ScopedCwd cwd{repo.work()};

  struct Case {
    std::string provider, file, path;
  };
  for (const Case& c : {Case{"OpenAI", "a.rs", "/v1/chat/completions"}, Case{"Anthropic", "b.rs", "/v1/messages"}}) {
    std::ofstream(repo.work() / c.file) << "fn f() {}\n";
    const auto before = runner.calls().size();
    auto e = commands.ok_json("create_commit_with_ai",
                              {{"files", {c.file}}, {"config", kCommitConfig}, {"aiConfig", ai_json(c.provider, "k")}});
    ASSERT_EQ(e["success"], true) << c.provider << ": " << e;
    EXPECT_EQ(repo.git_ok({"log", "-1", "--format=%s"}), "feat(api): add login\n") << c.provider;
    EXPECT_EQ(server.requests_to(c.path).size(), 1u) << c.provider;
    // Every git of the commit went through the room's runner.
    std::vector<std::string> asked;
    const auto calls = runner.calls();
    for (std::size_t i = before; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].program, "git");
      // Each call is labelled by looking for a known subcommand anywhere in its arguments, so
      // options placed ahead of it do not matter. A git run with none of the four would leave no
      // label.
      for (const char* sub : {"rev-parse", "add", "diff", "commit"})
        if (std::find(calls[i].args.begin(), calls[i].args.end(), sub) != calls[i].args.end()) asked.emplace_back(sub);
    }
    // The listing of both sides (deletions and renames to stage), add, the
    // staged diff, commit.
    EXPECT_EQ(asked, (std::vector<std::string>{"rev-parse", "diff", "diff", "add", "diff", "commit"})) << c.provider;
  }
}


// Many paths, folders and a deletion among them: each path's section of the
// diff text is what `git diff --cached -- PATH` prints for it alone, and the
// whole commit takes a few git runs, not one per path.
TEST(AiCommitRuns, EachPathsDiffFromAFewGitRuns) {
  test::ScopedDataDirs dirs;
  test::HttpServer server;
  server.on("POST", "/v1/chat/completions", 200,
            chat_reply(R"({"commit_type":"fix","description":"d","breaking_change":false,"confidence":1,"suggestions":[],"reasoning":"r"})"));
  test::FixedSettings settings{{"HALVO_OPENAI_BASE_URL", server.base_url()}};
  process::FakeRunner runner([](const process::Command& c) { return process::system_runner().run(c); });
  test::CommandHarness commands{[&](shell::Dispatcher& d) {
    register_commit_message_commands(d, test::process_outside().with_settings(settings).with_runner(runner));
  }};
  GitSandbox repo;
  repo.git_ok({"config", "user.name", "Ada Tester"});
  repo.git_ok({"config", "user.email", "ada@example.invalid"});
  auto put = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((repo.work() / path).parent_path());
    std::ofstream(repo.work() / path, std::ios::binary) << text;
  };
  std::vector<std::string> files;
  for (int i = 0; i < 120; ++i) files.push_back("src/m" + std::to_string(i) + ".rs");
  for (const auto& f : files) put(f, "fn a() {}\n");
  put("sub dir/one.txt", "1\n");
  put("sub dir/deeper/two.txt", "2\n");
  put("gone.rs", "bye\n");
  put("bin.dat", std::string("\0\1", 2));
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "base"});
  // Everything is changed after the base commit, so the sections show modifications, a binary
  // change and a deletion, not new files.
  for (const auto& f : files) put(f, "fn b() {}\n");
  put("sub dir/one.txt", "one\n");
  put("sub dir/deeper/two.txt", "two\n");
  put("bin.dat", std::string("\0\2", 2));
  std::filesystem::remove(repo.work() / "gone.rs");
  repo.git_ok({"add", "-A"});
  std::vector<std::string> entries = files;
  // These entries overlap: src/m7.rs is already in the list and `src` covers all 120 files again.
  // Each entry must still get its own full section, headed by the spelling used in the call, as
  // with `./bin.dat`.
  entries.insert(entries.end(), {"sub dir", "./bin.dat", "gone.rs", "src/m7.rs", "src"});
  std::string expected;
  // The reference is made the slow way, with one git run for each of the 125 entries, and before
  // the command runs, because its commit empties the staged diff.
  for (const auto& e : entries) expected += "=== " + e + "\n" + repo.git_ok({"diff", "--cached", "--", e}) + "\n";

  ScopedCwd cwd{repo.work()};
  const auto before = runner.calls().size();
  auto e = commands.ok_json("create_commit_with_ai",
                            {{"files", entries}, {"config", kCommitConfig}, {"aiConfig", ai_json("OpenAI", "k")}});
  ASSERT_EQ(e["success"], true) << e;
  EXPECT_EQ(e["data"]["success"], true) << e;
  auto prompt = Json::parse(server.requests_to("/v1/chat/completions").back().body)["messages"][1]["content"].get<std::string>();
  // 10 is the length of `Git diff:` and its line feed. The end marker is tied to the word
  // `Please`, so the line feeds closing the last section remain part of the comparison.
  const auto from = prompt.find("Git diff:\n") + 10;
  const auto to = prompt.find("\n\nPlease return a JSON response");
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(prompt.substr(from, to - from), expected);
  std::size_t runs = 0;
  const auto calls = runner.calls();
  for (std::size_t i = before; i < calls.size(); ++i) ++runs;
  EXPECT_LE(runs, 6u) << "the top folder, two listings, add, the diff, commit";
  EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), "");
}

}  // namespace
}  // namespace halvo::commit
