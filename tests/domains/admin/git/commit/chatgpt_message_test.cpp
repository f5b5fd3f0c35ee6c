// The chat-model commit message and the connection test against a loopback
// chat-completions service.
#include <fstream>

#include "domains/admin/git/commit/ai/chatgpt_service.h"
#include "domains/admin/git/git_sandbox.h"
#include "message_fixture.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::commit {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::chat_reply;
using testing::Json;

// Runs the chat commands against a loopback server: each test sets the reply for this path, calls
// a command, and checks the resulting message or error and, where it matters, the request the
// server recorded. The fixture saves usable settings and stages one file first, because generation
// needs a key, the enabled flag and a staged change. The last two tests call the answer parser and
// the prompt builder directly, with no server or repository.
constexpr const char* kPath = "/v1/chat/completions";

class ChatMessage : public ::testing::Test, public testing::MessageCommands {
 protected:
  // Tests that need other settings save over these later; the command picks up the saved values on
  // its next call.
  void SetUp() override {
    commands.ok("save_chatgpt_config", {{"config",
                                         {{"apiKey", "sk-test-key"},
                                          {"model", "gpt-4"},
                                          {"maxTokens", 150},
                                          {"temperature", 0.3},
                                          {"enabled", true}}}});
    std::ofstream(repo.work() / "core.rs") << "fn a() {}\n";
    repo.git_ok({"add", "core.rs"});
  }
  // force_body decides both how the prompt ends and whether a body in the reply survives into the
  // message.
  Json args(bool force_body) {
    return {{"selectedFiles", {"core.rs"}},
            {"availableCommitTypes", {"feat", "fix"}},
            {"availableScopes", {"core"}},
            {"forceBody", force_body}};
  }
  // Must stay declared before cwd: members are built in this order, so repo.work() exists when cwd
  // needs it, and they are destroyed in reverse.
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
};

TEST_F(ChatMessage, SubjectAndBodyFromTheModel) {
  // Answers 401 for any other Authorization header, so a wrong or missing key turns into a command
  // error and fails the test.
  server.on("POST", kPath, [](const auto& req, auto& reply) {
    reply.status = req.header("Authorization") == "Bearer sk-test-key" ? 200 : 401;
    reply.body = chat_reply("  SUBJECT: fix(core): x\nBODY: first\nsecond\n");
  });
  EXPECT_EQ(commands.ok_json("generate_chatgpt_commit_message", args(true)), "fix(core): x\n\nfirst\nsecond");
  // Same reply as above, but without force_body the BODY part is dropped.
  EXPECT_EQ(commands.ok_json("generate_chatgpt_commit_message", args(false)), "fix(core): x");

  // Requests are kept in order of arrival: the first was sent with force_body, the second without.
  auto seen = server.requests_to(kPath);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  // Checked as text because the exact digits matter: the setting is a 32-bit float, and 0.3
  // widened to a double prints as 0.30000001192092896.
  EXPECT_NE(seen[0].body.find(R"("temperature":0.30000001192092896)"), std::string::npos) << seen[0].body;
  auto body = Json::parse(seen[0].body);
  EXPECT_EQ(body["model"], "gpt-4");
  EXPECT_EQ(body["max_tokens"], 150);
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  // Collects the context again from the same staged file, so the expected prompt is built from the
  // input the command saw. The equality proves the command passes its arguments on unchanged; the
  // text checks after it pin the wording, which the equality alone could not.
  auto context = release::get_diff_context_for_prompt(test::real_git(), {"core.rs"});
  ASSERT_THAT(context, IsOk());
  const std::string prompt = body["messages"][0]["content"];
  EXPECT_EQ(prompt, build_chatgpt_commit_prompt(*context, {"feat", "fix"}, {"core"}, true));
  EXPECT_TRUE(prompt.starts_with("You are a Git commit expert."));
  EXPECT_NE(prompt.find("AVAILABLE COMMIT TYPES: feat, fix\nAVAILABLE SCOPES: core\n\nFILES CHANGED:\nA core.rs (1 lines)\n\n"
                        "ACTUAL CODE CHANGES:\n--- core.rs\n"),
            std::string::npos)
      << prompt;
  EXPECT_NE(prompt.find("\n- Choose the BEST commit type from: feat, fix\n- Choose the BEST scope from: core\n- Format:"),
            std::string::npos);
  EXPECT_TRUE(prompt.ends_with("Do not skip the body.\n\nRespond only with the commit message, no additional explanations."));
  EXPECT_EQ(Json::parse(seen[1].body)["messages"][0]["content"],
            build_chatgpt_commit_prompt(*context, {"feat", "fix"}, {"core"}, false));
}

TEST_F(ChatMessage, Failures) {
  // Each new reply for the path takes the place of the one before, so the steps here depend on
  // their order.
  server.on("POST", kPath, 401, R"({"error":"bad key"})");
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)), R"(OpenAI API error: {"error":"bad key"})");
  server.on("POST", kPath, 200, R"({"choices":[]})");
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)), "No response from OpenAI API");
  server.on("POST", kPath, 200, R"({"choices":[{"message":{"content":null}}]})");
  EXPECT_TRUE(
      commands.error("generate_chatgpt_commit_message", args(false)).starts_with("error decoding response body: "));
  // With several choices the first one is used.
  server.on("POST", kPath, 200, R"({"choices":[{"message":{"content":"a"}},{"message":{"content":"b"}}]})");
  EXPECT_EQ(commands.ok_json("generate_chatgpt_commit_message", args(false)), "a");

  {
    // The client gives up after 200 ms while the server waits 2000 ms, which leaves a wide margin
    // on a slow machine. The delay applies to one request only.
    env::ScopedOverride stalled("HALVO_OPENAI_TIMEOUT_MS", "200");
    server.fail({.path = kPath, .delay = std::chrono::milliseconds(2000), .times = 1});
    auto e = commands.error("generate_chatgpt_commit_message", args(false));
    EXPECT_NE(e.find("timed out"), std::string::npos) << e;
    // The error text must not carry the key that went out in the request header.
    EXPECT_EQ(e.find("sk-test-key"), std::string::npos);
  }
  // Taken after the requests above, so the final comparison shows that the two refusals below came
  // from the settings alone and sent nothing.
  const auto sent = server.request_count();

  commands.ok("save_chatgpt_config",
              {{"config", {{"apiKey", ""}, {"model", "m"}, {"maxTokens", 1}, {"temperature", 0}, {"enabled", true}}}});
  // An empty key with the flag on gets this longer text; a present key with the flag off gets the
  // shorter one below.
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)),
            "ChatGPT integration is disabled or API key is missing");
  commands.ok(
      "save_chatgpt_config",
      {{"config", {{"apiKey", "k"}, {"model", "m"}, {"maxTokens", 1}, {"temperature", 0}, {"enabled", false}}}});
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)), "ChatGPT integration is disabled");
  EXPECT_EQ(server.request_count(), sent);
}

// The replies the service documents, served as they are printed: the
// reference object gives its content; a refusal is answered with its reason,
// not as a reply that could not be decoded.
TEST_F(ChatMessage, DocumentedRepliesAndRefusals) {
  server.on("POST", kPath, 200, testing::kDocumentedChatCompletion);
  EXPECT_EQ(commands.ok_json("generate_chatgpt_commit_message", args(false)),
            "The image shows a wooden boardwalk path running through a lush green field or meadow. The sky is bright "
            "blue with some scattered clouds, giving the scene a serene and peaceful atmosphere. Trees and shrubs are "
            "visible in the background.");

  const std::string reason = "I'm sorry, I cannot assist with that request.";
  // One body is built around the reason and the other is a fixed text; both must lead to the same
  // error.
  for (const std::string& body : {testing::documented_completion_refusing(reason), std::string(testing::kDocumentedRefusal)}) {
    server.on("POST", kPath, 200, body);
    EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)), "OpenAI declined the request: " + reason)
        << body;
  }

  // A long reason is quoted by its start; a null content without a reason stays a decoding error.
  server.on("POST", kPath, 200, testing::documented_completion_refusing(std::string(5000, 'r')));
  // 5000 characters come back as the first 200 and an ellipsis, which keeps a long reply from
  // flooding the error.
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)),
            "OpenAI declined the request: " + std::string(200, 'r') + "\u2026");
  // An empty reason counts as no reason, so the null content is reported as a decoding error.
  server.on("POST", kPath, 200, testing::documented_completion_refusing(""));
  EXPECT_TRUE(
      commands.error("generate_chatgpt_commit_message", args(false)).starts_with("error decoding response body: "));

  // An error status quotes the start of the body the service sent.
  server.on("POST", kPath, 500, std::string(5000, 'x'));
  EXPECT_EQ(commands.error("generate_chatgpt_commit_message", args(false)),
            "OpenAI API error: " + std::string(200, 'x') + "\u2026");
}

TEST_F(ChatMessage, ConnectionTest) {
  // Disabled, with 5 tokens and temperature 1.5: the connection test runs all the same and sends
  // its own fixed 10 tokens and 0.0, so these values must not appear in the request.
  auto cfg = [](std::string key) {
    return Json{{"config", {{"apiKey", key}, {"model", ""}, {"maxTokens", 5}, {"temperature", 1.5}, {"enabled", false}}}};
  };
  // A failed test is still a successful command: the outcome is in the success field, which is why
  // ok() is used even for failures.
  EXPECT_EQ(commands.ok("test_chatgpt_connection", cfg("")), R"({"success":false,"message":"API key is empty"})");
  EXPECT_EQ(server.request_count(), 0u);

  server.on("POST", kPath, 200, "not json");
  // The status alone decides: a 200 with a body that is not JSON counts as connected. Two blanks
  // are not an empty key, so this one is sent.
  EXPECT_EQ(commands.ok("test_chatgpt_connection", cfg("  ")), R"({"success":true,"message":"Connection successful"})");
  auto seen = server.requests_to(kPath).back();
  EXPECT_EQ(seen.header("Authorization"), "Bearer") << "a key of blanks is sent (the server trims header values)";
  EXPECT_EQ(seen.body,
            R"({"max_tokens":10,"messages":[{"content":"Hello, this is a test message.","role":"user"}],"model":"","temperature":0.0})");

  server.on("POST", kPath, 401, R"({"error":{"message":"Incorrect API key"}})");
  EXPECT_EQ(commands.ok_json("test_chatgpt_connection", cfg("sk-1"))["message"],
            R"(API error: {"error":{"message":"Incorrect API key"}})");

  // Has to come last, since nothing after it could reach the server.
  server.stop();
  auto failed = commands.ok_json("test_chatgpt_connection", cfg("sk-1"));
  EXPECT_FALSE(failed["success"].get<bool>());
  EXPECT_TRUE(failed["message"].get<std::string>().starts_with("Connection failed: error sending request")) << failed;
}

// Without markers the first non-blank line is the message, even when a body is forced. With
// markers, text before them is ignored and a later SUBJECT replaces an earlier one, so "one" then
// "two" gives "two". Body lines are trimmed and blank ones dropped; a BODY without a SUBJECT
// leaves the subject empty, so that message starts with the two line breaks.
TEST(ChatAnswerSplit, Cases) {
  struct Case {
    const char* answer;
    bool force_body;
    const char* message;
  } cases[] = {
      {"SUBJECT: fix(core): x\nBODY: first\nsecond", true, "fix(core): x\n\nfirst\nsecond"},
      {"SUBJECT: fix(core): x\nBODY: first\nsecond", false, "fix(core): x"},
      {"feat: plain\nmore text", true, "feat: plain"},
      {"\n\nfeat: plain\r\nmore", false, "feat: plain"},
      {"BODY:\n  indented\n\n  lines  ", true, "\n\nindented\nlines"},
      {"early\nSUBJECT: one\nSUBJECT: two", false, "two"},
      {"SUBJECT: s\nBODY: b", false, "s"},
      {"   ", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_commit_answer(c.answer, c.force_body), c.message) << c.answer;
}

TEST(ChatPrompt, EmptyListsAndCounts) {
  release::PromptDiffContext context;
  // The third value is the line count: 1 prints as "(1 lines)", and a missing count prints as "(0
  // lines)".
  context.relevant_files = {{"a.rs", "M", 1, std::nullopt, std::nullopt, true},
                            {"b.txt", "A", std::nullopt, std::nullopt, std::nullopt, false}};
  // This name is not among the relevant files, which shows that the code section is filled from
  // file_diffs alone. An empty diff still gets its heading.
  context.file_diffs["x.rs"] = "";
  auto p = build_chatgpt_commit_prompt(context, {}, {}, false);
  // Empty lists keep their labels, each followed by a blank and nothing else.
  EXPECT_NE(p.find("AVAILABLE COMMIT TYPES: \nAVAILABLE SCOPES: \n"), std::string::npos);
  EXPECT_NE(p.find("FILES CHANGED:\nM a.rs (1 lines)\nA b.txt (0 lines)\n\nACTUAL CODE CHANGES:\n--- x.rs\n\n\n\n\nBased on"),
            std::string::npos)
      << p;
  EXPECT_NE(p.find("- Choose the BEST commit type from: \n- Choose the BEST scope from: \n"), std::string::npos);
  EXPECT_TRUE(p.ends_with("based on the actual changes.\n\nRespond only with the commit message, no additional explanations."));
  EXPECT_NE(p.find("\u2192 \"feat(ui): add new interactive components\"\n\nIMPORTANT:"), std::string::npos);
}

}  // namespace
}  // namespace halvo::commit
