// A string as error texts show it, in its debug quoting (Unicode tables), and
// the text road's "invalid type" error that shows the value it found.
#include "support/json/errors.h"
#include "support/json/text_in.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::json {

// A long text is shown by its start: the error that names it stays short.
std::string found_string(std::string_view s) { return "string " + text::debug_quote(text::quoted_start(s)); }


ReadError TextIn::invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case 'n':
      eat();
      if (auto r = ident("ull"); !r) return r.error();
      found = "null";
      break;
    case 't':
      eat();
      if (auto r = ident("rue"); !r) return r.error();
      found = found_bool(true);
      break;
    case 'f':
      eat();
      if (auto r = ident("alse"); !r) return r.error();
      found = found_bool(false);
      break;
    case '-': {
      eat();
      auto n = number(false);
      if (!n) return n.error();
      found = found_number(*n);
      break;
    }
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      auto n = number(true);
      if (!n) return n.error();
      found = found_number(*n);
      break;
    }
    case '"': {
      eat();
      auto s = str(scratch_);
      if (!s) return s.error();
      found = found_string(*s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return peek_error(Syntax::expected_value);
  }
  ReadError e{json::invalid_type(found, expected)};
  fix(e);
  return e;
}

}  // namespace halvo::json
