#pragma once
// What a storage request names and carries: the bucket and object name of a
// path, and the file of a multipart/form-data upload.
#include <optional>
#include <string>

namespace halvo::rest_server {

// A bucket name that cannot climb out of the store: not "." or "..", no NUL, no "/".
bool valid_bucket(const std::string& bucket);

// "<bucket>/<name>" split at the first slash; both parts must be present and
// the name may not climb with "." or ".." segments.
bool split_object(const std::string& rest, std::string& bucket, std::string& name);

// The file of a multipart/form-data upload: the part that carries a file
// name, else the unnamed part the published storage client sends ("");
// its bytes and its own Content-Type. None when the form holds no file.
struct FilePart {
  std::string content;
  std::string content_type;
};
std::optional<FilePart> form_file(const std::string& body, const std::string& boundary);

// The value of `name=` in a header's parameters (quotes removed), or "".
std::string header_param(const std::string& value, const std::string& name);

// ASCII letters in lower case.
std::string lower(std::string s);

}  // namespace halvo::rest_server
