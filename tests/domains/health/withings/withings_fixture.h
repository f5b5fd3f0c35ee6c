#pragma once
// The Withings commands through the dispatcher, with store files, key file
// and credentials in a private data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domains/health/withings/commands.h"
#include "platform/shell/app.h"
#include "platform/shell/dispatcher.h"
#include "testkit/temp.h"

namespace halvo::test {

class WithingsCommands : public ::testing::Test {
 protected:
  WithingsCommands() { withings::register_withings_commands(dispatcher_); }

  Result<std::string> call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    return dispatcher_.invoke(name, shell::Payload::json(std::move(args)));
  }
  // The error text of a call that must fail (or "success <answer>").
  std::string error_of(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    auto r = call(name, std::move(args));
    return r ? "success " + *r : r.error();
  }
  std::filesystem::path data_file(const std::string& name) const { return dirs_.data() / name; }
  nlohmann::json store_json(const std::string& name) const {
    return nlohmann::json::parse(read_file(data_file(name)));
  }

  ScopedDataDirs dirs_;
  shell::App app_;
  shell::Dispatcher dispatcher_{app_};
};

}  // namespace halvo::test
