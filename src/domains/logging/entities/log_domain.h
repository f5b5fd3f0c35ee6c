#pragma once
// The functional area that logged a line: eleven fixed domains or a custom text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvo::log {

enum class DomainKind : std::uint8_t {
  Api, Ui, Database, Auth, Health, Productivity, Admin, Core, Smarthome, Settings, System, Custom
};

class LogDomain {
 public:
  LogDomain() = default;  // system
  LogDomain(DomainKind fixed);  // NOLINT: a fixed domain converts implicitly; Custom gives custom ""
  static LogDomain custom(std::string text);

  DomainKind kind() const { return kind_; }
  bool is_custom() const { return kind_ == DomainKind::Custom; }
  // The carried text of a custom domain (empty for fixed ones).
  const std::string& custom_text() const { return text_; }

  // Same fixed value, or both custom with byte-equal texts.
  bool operator==(const LogDomain&) const = default;

 private:
  DomainKind kind_ = DomainKind::System;
  std::string text_;
};

// The eleven fixed domains in ordinal order.
const std::array<LogDomain, 11>& fixed_log_domains();

// Lower-case name of a fixed domain or the carried text of a custom one.
std::string_view log_domain_name(const LogDomain& domain);

// Lower-cases the text; a fixed name gives that domain, anything else a custom domain carrying
// the lower-cased text ("custom" and "" included). Never fails.
LogDomain parse_log_domain(std::string_view text);

// Strict wire name of a fixed domain ("api" ... "system"), exact and case-sensitive.
std::optional<LogDomain> fixed_log_domain_from_name(std::string_view name);

}  // namespace halvo::log
