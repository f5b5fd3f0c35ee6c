/*
 * Checks how the signing key and password are stored, read back and armed for the bundler. A value
 * goes through three places: the set commands write it protected to the build store, the get
 * commands return it, and `setup_vessa_signing_environment` copies both into the variables meant
 * for the bundler's command. Storing does not arm anything, and arming needs both values. The
 * armed variables belong to the process, so BuildCommands clears them before and after each test.
 */
#include "domains/admin/git/build/signing/bundler_signing.h"
#include "domains/admin/git/build/signing/signing_store.h"
#include "domains/admin/git/build/build_fixture.h"
#include "platform/process/process.h"
#include "platform/store/store.h"

namespace halvo::build::testing {
namespace {

class SigningCommands : public ::testing::Test {
 protected:
  // Reads the file directly, past the store, to see what is really on disk.
  std::string store_text() const { return test::read_file(project.data.data() / std::string(kBuildStoreFile)); }
  // A store file written before this process opened it.
  void seed_store(const std::string& content) const { project.data.root().write("data/halvo_build_store.json", content); }

  Project project;
  BuildCommands commands;
};

TEST_F(SigningCommands, WithoutStoreFileEverythingIsAbsent) {
  EXPECT_EQ(commands.ok_json("check_signing_keys_configured"), false);
  EXPECT_TRUE(commands.ok_json("get_vessa_signing_password").is_null());
  EXPECT_TRUE(commands.ok_json("get_vessa_signing_private_key").is_null());
  EXPECT_EQ(commands.ok_json("setup_vessa_signing_environment"), false);
  EXPECT_TRUE(bundler_signing_variables().empty());
  // Looking for values must not create the store file as a side effect.
  EXPECT_FALSE(fs::exists(project.data.data() / std::string(kBuildStoreFile)));
}

TEST_F(SigningCommands, ValuesAreStoredProtectedAndReadBack) {
  EXPECT_TRUE(commands.ok_json("set_vessa_signing_password", {{"password", "s3cr3t"}}).is_null());
  EXPECT_TRUE(
      commands.ok_json("set_vessa_signing_private_key", {{"privateKey", "dW11buIrkLDhVJIhiT4golC="}}).is_null());
  // Neither value may appear in the file as plain text, and the marker shows that the protected
  // form was written.
  const auto on_disk = store_text();
  EXPECT_EQ(on_disk.find("s3cr3t"), std::string::npos) << on_disk;
  EXPECT_EQ(on_disk.find("dW11buIrkLDhVJIhiT4golC="), std::string::npos) << on_disk;
  EXPECT_NE(on_disk.find("halvo-protected:v1:"), std::string::npos) << on_disk;
  EXPECT_EQ(commands.ok_json("get_vessa_signing_password"), "s3cr3t");
  EXPECT_EQ(commands.ok_json("get_vessa_signing_private_key"), "dW11buIrkLDhVJIhiT4golC=");
  EXPECT_EQ(commands.ok_json("check_signing_keys_configured"), true);

  // As after a restart: the file alone holds them.
  ASSERT_TRUE((*store::Store::open(kBuildStoreFile))->reload());
  EXPECT_EQ(commands.ok_json("get_vessa_signing_password"), "s3cr3t");
}

// Presence is decided by whether a value exists, not by its length: an empty text reads back as ""
// rather than null, counts as configured and can be armed.
TEST_F(SigningCommands, EmptyTextsAreValuesLikeAnyOther) {
  commands.ok_json("set_vessa_signing_private_key", {{"privateKey", ""}});
  commands.ok_json("set_vessa_signing_password", {{"password", ""}});
  EXPECT_EQ(commands.ok_json("get_vessa_signing_private_key"), "");
  EXPECT_EQ(commands.ok_json("check_signing_keys_configured"), true);
  EXPECT_EQ(commands.ok_json("setup_vessa_signing_environment"), true);
  EXPECT_EQ(bundler_signing_variables(),
            (std::map<std::string, std::string>{{kSigningKeyVariable, ""}, {kSigningPasswordVariable, ""}}));
}

TEST_F(SigningCommands, PlainValuesOfEarlierVersionsAreReadAndOtherTypesAreAbsent) {
  // A text without the protection marker is returned as it is. The number 42 is not a text, so the
  // password counts as absent without an error, and the key alone is not enough to arm.
  seed_store(R"({"vessa_signing_private_key":"plain-key","vessa_signing_password":42})");
  EXPECT_EQ(commands.ok_json("get_vessa_signing_private_key"), "plain-key");
  EXPECT_TRUE(commands.ok_json("get_vessa_signing_password").is_null());
  EXPECT_EQ(commands.ok_json("check_signing_keys_configured"), false);
  EXPECT_EQ(commands.ok_json("setup_vessa_signing_environment"), false);
  EXPECT_TRUE(bundler_signing_variables().empty());
}

// A password without a key arms nothing, so the bundler is not given half a pair.
TEST_F(SigningCommands, OnlyThePasswordArmsNothing) {
  commands.ok_json("set_vessa_signing_password", {{"password", "pw"}});
  EXPECT_EQ(commands.ok_json("check_signing_keys_configured"), false);
  EXPECT_EQ(commands.ok_json("setup_vessa_signing_environment"), false);
  EXPECT_TRUE(bundler_signing_variables().empty());
}

// The values reach the bundler's command, never the process environment
// that every child inherits.
TEST_F(SigningCommands, ArmedValuesStayOutOfTheProcessEnvironment) {
  commands.ok_json("set_vessa_signing_private_key", {{"privateKey", "key-text"}});
  commands.ok_json("set_vessa_signing_password", {{"password", "pw-text"}});
  EXPECT_EQ(commands.ok_json("setup_vessa_signing_environment"), true);
  EXPECT_EQ(bundler_signing_variables().at(kSigningKeyVariable), "key-text");
  EXPECT_EQ(bundler_signing_variables().at(kSigningPasswordVariable), "pw-text");
  EXPECT_FALSE(env::get(kSigningKeyVariable));
  EXPECT_FALSE(env::get(kSigningPasswordVariable));
  // Looks at what a child would really receive when its command adds no variables. The shared part
  // of the name covers both key and password.
  for (const auto& entry : process::child_environment({.program = "env"}))
    EXPECT_EQ(entry.find("VESSA_SIGNING"), std::string::npos) << entry;
}

TEST_F(SigningCommands, ADamagedStoreIsAnErrorAndStaysAsItWas) {
  seed_store("{not json");
  // A damaged file differs from a missing one: reading it reports an error instead of null or
  // false, so lost values are not mistaken for values that were never set.
  for (auto name : {"check_signing_keys_configured", "get_vessa_signing_password", "get_vessa_signing_private_key",
                    "setup_vessa_signing_environment"})
    EXPECT_TRUE(commands.error(name).starts_with("Store Build Error: ")) << name;
  // Writing must fail as well; starting from an empty store would replace the damaged file and
  // what could still be recovered from it.
  EXPECT_TRUE(commands.error("set_vessa_signing_password", {{"password", "x"}}).starts_with("Store Build Error: "));
  EXPECT_EQ(store_text(), "{not json");
}

TEST_F(SigningCommands, ArgumentsAreChecked) {
  // The number 5 is refused, not converted to "5".
  EXPECT_EQ(commands.error("set_vessa_signing_password", {{"password", 5}}),
            "invalid args `password` for command `set_vessa_signing_password`: invalid type: integer `5`, expected "
            "a string");
  EXPECT_NE(commands.error("set_vessa_signing_private_key").find("privateKey"), std::string::npos);
}

}  // namespace
}  // namespace halvo::build::testing
