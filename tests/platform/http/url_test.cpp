#include "platform/http/url.h"
#include "support/text/text.h"
#include "testkit/result_matchers.h"

#include <gtest/gtest.h>

namespace halvo::http {
namespace {

struct Conformance {
  const char* input;
  const char* href;  // nullptr: the parser must refuse the input
};

// Cases checked against the URL Standard's reference results.
const Conformance kCases[] = {
    // database URLs
    {"postgres://u:p@127.0.0.1:5432/db", "postgres://u:p@127.0.0.1:5432/db"},
    {"postgresql://user@localhost/db?sslmode=disable", "postgresql://user@localhost/db?sslmode=disable"},
    {"postgres://u:p%23w@h:5432/db", "postgres://u:p%23w@h:5432/db"},
    {"postgres://u:p#w@127.0.0.1:5432/db", nullptr},  // "#" ends the authority: port "p"
    {"postgres://u:p/w@h/db", nullptr},
    {"postgres://u:p?w@h/db", nullptr},
    {"postgres://u:p@h:99999/db", nullptr},
    {"postgres://u@h:65536/db", nullptr},
    {"postgres://u:pa ss@h/db", "postgres://u:pa%20ss@h/db"},
    {"postgres://u:p\xC3\xA4@h/db", "postgres://u:p%C3%A4@h/db"},
    {"postgres://a@b@c/db", "postgres://a%40b@c/db"},
    {"postgres://u:p:q@h/db", "postgres://u:p%3Aq@h/db"},
    {"  postgres://u:p@h/db \t", "postgres://u:p@h/db"},
    {"postgres:///db", "postgres:///db"},
    {"postgres://[::1]:5432/db", "postgres://[::1]:5432/db"},
    {"postgres://HOST.Example/db", "postgres://HOST.Example/db"},  // opaque hosts keep their case
    {"postgres://a b/db", nullptr},
    {"postgres://@/db", nullptr},
    {"", nullptr},
    {"127.0.0.1", nullptr},
    {"db.example.com", nullptr},
    {"localhost:5432", "localhost:5432"},  // a scheme "localhost" with an opaque path
    // special schemes
    {"HTTP://EXAMPLE.com:80/a/../b/./c", "http://example.com/b/c"},
    {"https://example.com:443", "https://example.com/"},
    {"http:/example.com/", "http://example.com/"},
    {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
    {"http://ex%41mple.com/", "http://example.com/"},
    {"http://m\xC3\xBCnchen.de/", "http://xn--mnchen-3ya.de/"},
    {"http://0x7f.1/", "http://127.0.0.1/"},
    {"http://192.168.0.257/", nullptr},
    {"http://256.256.256.256/", nullptr},
    {"http://[1:0:0:0:0:0:0:1]/", "http://[1::1]/"},
    {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
    {"http://[1::2::3]/", nullptr},
    {"http://", nullptr},
    {"http://user:@h/", "http://user@h/"},
    {"http://h/\xC3\xA4?\xC3\xA4#\xC3\xA4", "http://h/%C3%A4?%C3%A4#%C3%A4"},
    {"http://h/a b?c d'e#f g", "http://h/a%20b?c%20d%27e#f%20g"},
    {"http://u^|:p;=@h/^{}", "http://u%5E%7C:p%3B%3D@h/^%7B%7D"},
    {"sc://h/a b?c d'e", "sc://h/a%20b?c%20d'e"},
    {"http://h:/p", "http://h/p"},
    {"http://h:x/", nullptr},
    {"http://h/%2e%2E/x", "http://h/x"},
    {"file:///C:/x/../y", "file:///C:/y"},
    {"file://localhost/etc", "file:///etc"},
    {"mailto:someone@example.com", "mailto:someone@example.com"},
    {"sc:\\../", "sc:\\../"},
    {"nonspecial:/.//p", "nonspecial:/.//p"},
};

TEST(WhatwgUrl, ConformanceTable) {
  for (const auto& c : kCases) {
    auto url = parse_url(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value()) << "accepted: " << c.input << " as " << url->href();
    } else {
      ASSERT_THAT(url, IsOk()) << "refused: " << c.input;
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

TEST(WhatwgUrl, ComponentsOfADatabaseUrl) {
  auto url = parse_url("postgres://us%65r:p%40ss@db.host:6543/my%20db?sslmode=require&application_name=x");
  ASSERT_THAT(url, IsOk());
  EXPECT_EQ(url->scheme, "postgres");
  EXPECT_FALSE(url->special());
  EXPECT_EQ(url->username, "us%65r");
  EXPECT_EQ(url->password, "p%40ss");
  EXPECT_EQ(url->host, "db.host");
  EXPECT_EQ(url->port, 6543);
  EXPECT_EQ(url->pathname(), "/my%20db");
  EXPECT_EQ(url->query, "sslmode=require&application_name=x");
  EXPECT_FALSE(url->fragment);
  EXPECT_EQ(text::percent_decode(url->password), "p@ss");
}

}  // namespace
}  // namespace halvo::http
