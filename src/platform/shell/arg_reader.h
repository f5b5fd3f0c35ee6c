#pragma once
// Reads one command argument from its parsed JSON value with the JSON record
// layer; the failure text is the reader's own ("invalid type: null, expected
// a string"), without position. Specialise ArgReader<T> for an argument that
// needs a reader of its own. Call names the argument before the text, and the
// failure is InvalidArgument whatever kind the reader gave.
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::shell {

template <class T>
struct ArgReader {
  static Result<T> read(const json::Value& v) { return json::from_value<T>(v); }
};

}  // namespace halvo::shell
