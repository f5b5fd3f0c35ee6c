/*
 * Keeps the name and the display prefix of each error kind in one table, from which both the JSON
 * rejection and the readable text are built, so the two forms can't drift apart.
 */
#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"

#include "support/json/json.h"

namespace halvo::comment_density {
namespace {

// Both views point at string literals, which last for the whole program; that lets kind_name
// return one from a temporary.
struct Wording {
  std::string_view name;
  std::string_view prefix;
};

Wording wording(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::InvalidArgument: return {"InvalidInput", "Invalid input: "};
    case ErrorKind::NotFound: return {"NotFound", "Not found: "};
    case ErrorKind::Io: return {"IoError", "IO error: "};
    case ErrorKind::InvalidData: return {"SerializationError", "Serialization error: "};
    case ErrorKind::Unavailable: return {"NetworkError", "Network error: "};
    case ErrorKind::PermissionDenied: return {"PermissionError", "Permission error: "};
    default: return {"Generic", "Error: "};
  }
}

}  // namespace

std::string_view kind_name(ErrorKind kind) { return wording(kind).name; }

std::string display_text(const Error& e) { return std::string(wording(e.kind()).prefix) + e.text(); }

std::string rejection_text(const Error& e) {
  // Quoting escapes the message, so quotes or line breaks in it keep the object well formed.
  return "{" + json::quote(kind_name(e.kind())) + ":" + json::quote(e.text()) + "}";
}

}  // namespace halvo::comment_density
