#pragma once
// For a Result a test goes on with:
//   ASSERT_OK_AND_ASSIGN(auto entries, store.list());
//   ASSERT_OK_AND_ASSIGN(const std::string answer, harness.invoke("ping", {}));
// evaluates the expression once; on an error the test fails at once, naming the
// expression and showing the error; else the declaration (or an existing variable)
// takes the value. As Abseil's macro of that name; usable where ASSERT_* is (a
// function returning void).
#include <utility>

#include <gtest/gtest.h>

#include "testkit/result_text.h"

#define HALVO_TEST_JOIN_INNER_(a, b) a##b
#define HALVO_TEST_JOIN_(a, b) HALVO_TEST_JOIN_INNER_(a, b)

#define ASSERT_OK_AND_ASSIGN(lhs, expression) \
  HALVO_TEST_ASSIGN_OR_FAIL_(HALVO_TEST_JOIN_(halvo_test_result_, __LINE__), lhs, expression)

#define HALVO_TEST_ASSIGN_OR_FAIL_(result, lhs, expression)                                              \
  auto result = (expression);                                                                           \
  ASSERT_TRUE(result.has_value()) << #expression << " gave " << ::halvo::test::error_text(result); \
  lhs = std::move(*result)
