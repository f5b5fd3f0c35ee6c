// The id index against a plain set, with hashes chosen to collide so that runs wrap around the
// table and erasing has to move later members back.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "domains/logging/services/id_index.h"

namespace halvo::log {
namespace {

TEST(IdIndex, AgreesWithASetUnderCollidingInsertsAndErases) {
  std::vector<std::string> ids;
  for (int i = 0; i < 400; ++i) ids.push_back("id-" + std::to_string(i));
  // Few homes, all just before the end of the table at every size it grows to.
  auto hash = [](std::size_t i) { return std::size_t{1023} - (i % 5) * 3; };
  IdIndex index;
  std::set<std::size_t> held;
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    const std::size_t i = rng() % ids.size();
    if (rng() % 2) {
      EXPECT_EQ(index.insert(ids[i], hash(i)), held.insert(i).second) << step;
    } else {
      index.erase(ids[i], hash(i));
      held.erase(i);
    }
    ASSERT_EQ(index.size(), held.size()) << step;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(index.insert(ids[i], hash(i)), !held.count(i)) << i;
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(index.insert(ids[0], hash(0)));
}

}  // namespace
}  // namespace halvo::log
