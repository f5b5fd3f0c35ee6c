#include "domains/logging/entities/log_domain.h"

#include "support/text/text.h"

namespace halvo::log {
namespace {

constexpr std::array<std::string_view, 11> kNames = {"api",   "ui",   "database",  "auth",     "health", "productivity",
                                                     "admin", "core", "smarthome", "settings", "system"};

}  // namespace

LogDomain::LogDomain(DomainKind fixed) : kind_(fixed) {}

LogDomain LogDomain::custom(std::string text) {
  LogDomain d(DomainKind::Custom);
  d.text_ = std::move(text);
  return d;
}

const std::array<LogDomain, 11>& fixed_log_domains() {
  static const std::array<LogDomain, 11> all = {
      DomainKind::Api,   DomainKind::Ui,   DomainKind::Database,  DomainKind::Auth,     DomainKind::Health,
      DomainKind::Productivity, DomainKind::Admin, DomainKind::Core, DomainKind::Smarthome, DomainKind::Settings,
      DomainKind::System};
  return all;
}

std::string_view log_domain_name(const LogDomain& domain) {
  if (domain.is_custom()) return domain.custom_text();
  return kNames[static_cast<std::size_t>(domain.kind())];
}

std::optional<LogDomain> fixed_log_domain_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return LogDomain(static_cast<DomainKind>(i));
  return std::nullopt;
}

LogDomain parse_log_domain(std::string_view text) {
  if (auto exact = fixed_log_domain_from_name(text)) return *exact;  // the usual case, without case mapping
  auto lower = text::to_lower(text);
  if (auto fixed = fixed_log_domain_from_name(lower)) return *fixed;
  return LogDomain::custom(std::move(lower));
}

}  // namespace halvo::log
