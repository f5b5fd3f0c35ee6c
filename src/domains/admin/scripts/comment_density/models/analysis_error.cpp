/*
 * Puts an analysis error into words in two forms: a prefixed sentence for display, and a one-entry
 * JSON object that keeps the kind machine-readable. Both take the message unchanged from the error
 * and differ in how they name its kind.
 */
#include "domains/admin/scripts/comment_density/models/analysis_error.h"

#include "support/json/json.h"

namespace halvo::comment_density {

std::string_view kind_name(AnalysisErrorKind kind) {
  switch (kind) {
    case AnalysisErrorKind::InvalidInput: return "InvalidInput";
    case AnalysisErrorKind::NotFound: return "NotFound";
    case AnalysisErrorKind::IoError: return "IoError";
    case AnalysisErrorKind::SerializationError: return "SerializationError";
    case AnalysisErrorKind::DatabaseError: return "DatabaseError";
    case AnalysisErrorKind::NetworkError: return "NetworkError";
    case AnalysisErrorKind::AuthError: return "AuthError";
    case AnalysisErrorKind::PermissionError: return "PermissionError";
    case AnalysisErrorKind::Generic: return "Generic";
  }
  // Reached only by a value outside the listed enumerators. Without a default label, compilers can
  // warn when a new kind is left out of the switch.
  return "Generic";
}

std::string display_text(const AnalysisError& e) {
  // The starting value serves a kind that no case matches.
  std::string_view prefix = "Error: ";
  switch (e.kind) {
    case AnalysisErrorKind::InvalidInput: prefix = "Invalid input: "; break;
    case AnalysisErrorKind::NotFound: prefix = "Not found: "; break;
    case AnalysisErrorKind::IoError: prefix = "IO error: "; break;
    case AnalysisErrorKind::SerializationError: prefix = "Serialization error: "; break;
    case AnalysisErrorKind::DatabaseError: prefix = "Database error: "; break;
    case AnalysisErrorKind::NetworkError: prefix = "Network error: "; break;
    case AnalysisErrorKind::AuthError: prefix = "Authentication error: "; break;
    case AnalysisErrorKind::PermissionError: prefix = "Permission error: "; break;
    case AnalysisErrorKind::Generic: prefix = "Error: "; break;
  }
  return std::string(prefix) + e.message;
}

// NotFound with the message "a.txt" becomes {"NotFound":"a.txt"}, where display_text gives "Not
// found: a.txt". The quotation marks come from json::quote, so the pieces joined here must not add
// their own. The kind is the key, so renaming one in kind_name changes what receivers have to look
// for.
std::string rejection_text(const AnalysisError& e) {
  return "{" + json::quote(kind_name(e.kind)) + ":" + json::quote(e.message) + "}";
}

}  // namespace halvo::comment_density
