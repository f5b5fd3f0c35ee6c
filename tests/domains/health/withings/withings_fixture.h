#pragma once
// The Withings commands through the dispatcher, with store files, key file
// and credentials in a private data folder.
#include <gtest/gtest.h>

#include "domains/health/withings/commands.h"
#include "domains/health/withings/register.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::test {

class WithingsCommands : public ::testing::Test {
 protected:
  std::filesystem::path data_file(const std::string& name) const { return dirs_.data() / name; }
  json::Value store_json(const std::string& name) const {
    return json::Value::parse(read_file(data_file(name)));
  }

  ScopedDataDirs dirs_;
  CommandHarness commands_{halvo::test::process_outside(), {withings::register_withings_commands}};
};

}  // namespace halvo::test
