#include "storage_request.h"

#include <cctype>

namespace halvo::rest_server {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool valid_bucket(const std::string& bucket) {
  return !bucket.empty() && bucket != "." && bucket != ".." && bucket.find('\0') == std::string::npos &&
         bucket.find('/') == std::string::npos;
}

// "<bucket>/<name>" split at the first slash; both parts must be present and
// the name may not climb with "." or ".." segments.
bool split_object(const std::string& rest, std::string& bucket, std::string& name) {
  const auto slash = rest.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) return false;
  bucket = rest.substr(0, slash);
  name = rest.substr(slash + 1);
  if (!valid_bucket(bucket)) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = name.find('/', start);
    const std::string seg = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return name.find('\0') == std::string::npos;
}

// The value of `name=` in a header's parameters (quotes removed).
std::string header_param(const std::string& value, const std::string& name) {
  const std::string low = lower(value);
  std::size_t at = 0;
  while ((at = low.find(name + "=", at)) != std::string::npos) {
    if (at == 0 || low[at - 1] == ';' || low[at - 1] == ' ') break;
    at += name.size();
  }
  if (at == std::string::npos) return {};
  std::size_t v = at + name.size() + 1;
  if (v < value.size() && value[v] == '"') {
    const auto close = value.find('"', v + 1);
    return value.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
  }
  const auto end = value.find(';', v);
  std::string out = value.substr(v, end == std::string::npos ? std::string::npos : end - v);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::optional<FilePart> form_file(const std::string& body, const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  std::optional<FilePart> unnamed;
  std::size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
    if (body.compare(pos, 2, "\r\n") != 0) break;
    pos += 2;
    const auto head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) break;
    const auto next = body.find("\r\n" + delimiter, head_end + 4);
    if (next == std::string::npos) break;
    std::string disposition, type;
    std::size_t line = pos;
    while (line < head_end) {
      auto eol = body.find("\r\n", line);
      if (eol == std::string::npos || eol > head_end) eol = head_end;
      const std::string h = body.substr(line, eol - line);
      const auto colon = h.find(':');
      if (colon != std::string::npos) {
        std::string v = h.substr(colon + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        const std::string k = lower(h.substr(0, colon));
        if (k == "content-disposition") disposition = v;
        if (k == "content-type") type = v;
      }
      line = eol + 2;
    }
    FilePart part{body.substr(head_end + 4, next - head_end - 4), type};
    if (disposition.find("filename") != std::string::npos) return part;
    if (header_param(disposition, "name").empty() && !unnamed) unnamed = std::move(part);
    pos = next + 2;
  }
  return unnamed;
}

}  // namespace halvo::rest_server
