// The local REST server's storage readers: the object path (bucket and name)
// and the multipart/form-data upload. The first line of the input is the
// Content-Type (its boundary) and the object path, the rest the body. No
// crash; a path that splits never climbs out of its bucket.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "storage_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rs = halvo::rest_server;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto eol = text.find('\n');
  std::string head = text.substr(0, eol);
  std::string body = eol == std::string::npos ? "" : text.substr(eol + 1);

  std::string bucket, name;
  if (rs::split_object(head, bucket, name)) {
    if (!rs::valid_bucket(bucket) || name.empty() || name.find('\0') != std::string::npos) std::abort();
    if (name == ".." || name.starts_with("../") || name.find("/../") != std::string::npos || name.ends_with("/..") ||
        name.front() == '/')
      std::abort();
  }
  std::string boundary = rs::header_param(head, "boundary");
  (void)rs::lower(head);
  if (!boundary.empty()) (void)rs::form_file(body, boundary);
  (void)rs::form_file(body, head);
  return 0;
}
