/*
 * Runs a package manager's audit command and turns its JSON report into one list of
 * vulnerabilities with a time stamp. The manager decides the path: for Rust one cargo command is
 * run and judged by exit code and output together, otherwise several Node programs are tried in
 * turn until one gives a usable answer. The report readers work on text alone and start no
 * process. They lean on small helpers that give a default for a missing or wrongly typed field, so
 * an incomplete finding is still listed.
 */
#include "domains/admin/dependencies_update/services/audit.h"

#include <filesystem>
#include <set>

#include "domains/admin/dependencies_update/services/project.h"
#include "platform/outside/outside.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace fs = std::filesystem;

namespace {

// A value that is no object, a missing key and a value that is no string all give none, so callers
// need no checks of their own and pick the default with value_or.
std::optional<std::string> text_at(const json::Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The vector is searched as text and no score is computed. "CVSS:3.1/AV:N/AC:L/PR:N" gives
// Critical, the same with AC:H gives High, and AV:A or AV:P falls through to Low. The order
// matters: the Critical test must come before the plain network test, which would match too.
VulnerabilitySeverity severity_of_cvss(const json::Value& advisory) {
  auto cvss = text_at(advisory, "cvss");
  if (!cvss) return VulnerabilitySeverity::Medium;
  const bool network = cvss->find("AV:N") != std::string::npos;
  if (network && cvss->find("AC:L") != std::string::npos) return VulnerabilitySeverity::Critical;
  if (network) return VulnerabilitySeverity::High;
  if (cvss->find("AV:L") != std::string::npos) return VulnerabilitySeverity::Medium;
  return VulnerabilitySeverity::Low;
}

// The list may also hold identifiers of other schemes, such as "GHSA-" ones. They are passed over,
// and further CVE numbers after the first are dropped.
std::optional<std::string> first_cve(const json::Value& list) {
  if (!list.is_array()) return std::nullopt;
  for (const auto& a : list)
    if (a.is_string() && a.get_ref<const std::string&>().starts_with("CVE-")) return a.get<std::string>();
  return std::nullopt;
}

// npm's words: info, low, moderate, high, critical.
VulnerabilitySeverity severity_of_word(const std::optional<std::string>& word) {
  // An empty optional compares unequal to each word, so a missing severity ends as Low, like
  // "low", "info" and unknown words.
  if (word == "critical") return VulnerabilitySeverity::Critical;
  if (word == "high") return VulnerabilitySeverity::High;
  if (word == "moderate") return VulnerabilitySeverity::Medium;
  return VulnerabilitySeverity::Low;
}

// An id may arrive as text or as a number; the integer 1179 becomes "1179". Other types give
// "unknown", so the id is not left empty for want of a usable value.
std::string id_text(const json::Value& object, const char* key) {
  if (!object.is_object()) return "unknown";
  auto it = object.find(key);
  if (it == object.end()) return "unknown";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "unknown";
}

// An advisory in the npm v6 form (pnpm's `advisories`, yarn's `auditAdvisory`).
Vulnerability from_v6_advisory(const json::Value& a) {
  Vulnerability v;
  v.id = id_text(a, "id");
  v.title = text_at(a, "title").value_or("");
  v.description = text_at(a, "overview").value_or("");
  v.severity = severity_of_word(text_at(a, "severity"));
  // The key is tested first because the object is const, so a subscript could not add a missing
  // entry. The argument must be an object; the callers check that.
  if (a.contains("cves")) v.cve = first_cve(a["cves"]);
  v.url = text_at(a, "url");
  return v;
}

// None means "not a report of this kind", while an empty vector means "a report without findings".
// run_node_audit relies on the difference: none does not count as an answer from the tool.
std::optional<std::vector<Vulnerability>> read_report_object(const json::Value& doc) {
  if (!doc.is_object()) return std::nullopt;
  std::vector<Vulnerability> out;
  // This form is tried first and settles the matter once the key holds an object, even an empty
  // one.
  if (auto adv = doc.find("advisories"); adv != doc.end() && adv->is_object()) {
    for (const auto& [id, a] : adv->items())
      if (a.is_object()) out.push_back(from_v6_advisory(a));
    return out;
  }
  auto vulns = doc.find("vulnerabilities");
  // Without auditReportVersion an object that happens to have a "vulnerabilities" key is not taken
  // for npm's report.
  if (vulns == doc.end() || !vulns->is_object() || !doc.contains("auditReportVersion")) return std::nullopt;
  std::set<std::string> seen;  // one advisory can reach several packages
  for (const auto& [package, entry] : vulns->items()) {
    if (!entry.is_object() || !entry.contains("via") || !entry["via"].is_array()) continue;
    for (const auto& via : entry["via"]) {
      if (!via.is_object()) continue;  // a name: the package is affected through another one
      Vulnerability v;
      v.id = id_text(via, "source");
      // The key joins id and package, so advisory 1179 listed twice under "minimist" is kept once,
      // but the same advisory under "mkdirp" is a finding of its own.
      if (!seen.insert(v.id + "\n" + package).second) continue;
      v.title = text_at(via, "title").value_or("");
      // Builds a text such as "minimist <0.2.1" from name and range. Without a name the key of the
      // surrounding entry stands in.
      v.description = text_at(via, "name").value_or(package) + " " + text_at(via, "range").value_or("");
      v.severity = severity_of_word(text_at(via, "severity"));
      v.url = text_at(via, "url");
      out.push_back(std::move(v));
    }
  }
  return out;
}

// One command line to try. The position in the array is the order of trial, and the first usable
// answer ends the search.
struct NodeCandidate {
  const char* program;
  std::vector<std::string> args;
};

Result<SecurityAuditResult> run_node_audit(const Outside& outside) {
  const auto manifest = find_manifest(Manifest::package_json);
  // Without a package.json the tools run in the current directory.
  const fs::path cwd = manifest ? folder_of(*manifest) : fs::path(".");
  const NodeCandidate chain[] = {{"pnpm", {"audit", "--json"}},
                                 {"npm", {"audit", "--json"}},
                                 {"yarn", {"audit", "--json"}},
                                 // Only a pnpm that is already there: npx downloads nothing.
                                 {"npx", {"--no", "--", "pnpm", "audit", "--json"}}};
  // Holds the reason of the latest failed candidate only; each failure overwrites the one before,
  // and the final message quotes what is left.
  std::string last;
  for (const auto& c : chain) {
    auto run = run_tool(outside, c.program, c.args, cwd, report_limit(outside.setting()));
    if (!run) {
      last = "Command error: " + run.error().text();
      continue;
    }
    // A finding makes the tools exit non-zero: the report decides, not the status.
    auto findings = run->timed_out ? std::nullopt : read_node_audit_report(process::tool_text(run->out));
    if (findings) {
      auto result = audit_result_of(std::move(*findings));
      result.audit_time = unix_now(outside.time());
      return result;
    }
    // Reached when no report could be read. A successful exit then counts as an audit with no
    // findings, and later candidates are not tried.
    if (run->success()) {
      SecurityAuditResult result;
      result.audit_time = unix_now(outside.time());
      return result;
    }
    last = "Command failed: " + process::failure_reason(*run);
  }
  return fail("All audit commands failed. Last error: " + last);
}

// There may be no exit code to show; the outcome's own description is used then.
std::string status_text(const process::Outcome& o) {
  if (o.exit_code) return "exit code: " + std::to_string(*o.exit_code);
  return o.describe();
}

Result<SecurityAuditResult> run_cargo_audit(const Outside& outside) {
  std::error_code ec;
  const auto here = fs::current_path(ec);
  if (ec) return fail(ec.message());
  fs::path project;
  // A Cargo.toml in the current directory wins over the src-vessa folder. symlink_status does not
  // follow links, so a link counts as present even when its target is gone.
  if (fs::exists(fs::symlink_status(here / "Cargo.toml", ec))) project = here;
  else if (fs::exists(fs::symlink_status(here / "src-vessa", ec))) project = here / "src-vessa";
  else return fail("Neither Cargo.toml nor src-vessa directory found. Current directory: " + here.string());

  auto run = run_tool(outside, "cargo", {"audit", "--json"}, project, report_limit(outside.setting()));
  if (!run) return fail(run.error().context("Cargo audit command error: "));
  const auto err = process::failure_reason(*run);
  const auto out = process::tool_text(run->out);
  // Exit code 1 is cargo-audit's "vulnerabilities found", with the report on standard output.
  const bool found = run->exit_code == 1 && !run->timed_out && json::parse(out).has_value();
  // Must stand before the general failure, which would otherwise catch this case and hide the
  // advice to install the tool.
  if (!run->success() && err.find("no such command: `audit`") != std::string::npos)
    return fail("cargo-audit is not installed; install it with `cargo install cargo-audit`");
  if (!run->success() && !found)
    return fail("Cargo audit failed. Status: " + status_text(*run) + ", Stderr: " + err);
  // Only a successful run or one with findings gets here, so an empty list means that the report
  // named none.
  auto result = audit_result_of(parse_audit_report(out));
  result.audit_time = unix_now(outside.time());
  return result;
}

}  // namespace

std::vector<Vulnerability> parse_audit_report(std::string_view report) {
  std::vector<Vulnerability> out;
  auto doc = json::parse(report);
  if (!doc || !doc->is_object()) return out;
  auto vulns = doc->find("vulnerabilities");
  if (vulns == doc->end() || !vulns->is_object()) return out;
  auto list = vulns->find("list");
  if (list == vulns->end() || !list->is_array()) return out;
  for (const auto& finding : *list) {
    // Both keys must be present, though only the advisory is read. An advisory that is no object
    // still yields a finding, with id "unknown" and severity Medium, because the helpers answer
    // none for it.
    if (!finding.is_object() || !finding.contains("advisory") || !finding.contains("package")) continue;
    const auto& a = finding["advisory"];
    Vulnerability v;
    v.id = text_at(a, "id").value_or("unknown");
    v.title = text_at(a, "title").value_or("");
    v.description = text_at(a, "description").value_or("");
    v.severity = severity_of_cvss(a);
    if (a.is_object() && a.contains("aliases")) v.cve = first_cve(a["aliases"]);
    v.url = text_at(a, "url");
    out.push_back(std::move(v));
  }
  return out;
}

std::optional<std::vector<Vulnerability>> read_node_audit_report(std::string_view report) {
  // Text that parses as a whole is judged here alone and is not read line by line. Several objects
  // on separate lines are not one JSON document, so they fail this parse and reach the loop.
  if (auto doc = json::parse(report)) return read_report_object(*doc);
  // yarn: one JSON object per line; the advisories are the "auditAdvisory" ones.
  std::vector<Vulnerability> out;
  // Tells a yarn audit without findings from text that is no report: both leave the list empty,
  // but only the first has an "auditSummary" line.
  bool summary = false;
  for (auto line : text::lines(report)) {
    auto doc = json::parse(line);
    if (!doc || !doc->is_object()) continue;
    const auto type = text_at(*doc, "type");
    if (type == "auditSummary") summary = true;
    if (type != "auditAdvisory" || !doc->contains("data") || !(*doc)["data"].is_object()) continue;
    const auto& data = (*doc)["data"];
    if (data.contains("advisory") && data["advisory"].is_object()) out.push_back(from_v6_advisory(data["advisory"]));
  }
  if (out.empty() && !summary) return std::nullopt;
  return out;
}

Result<SecurityAuditResult> run_dependency_audit(const Outside& outside, const PackageManager& manager) {
  return manager.is_rust() ? run_cargo_audit(outside) : run_node_audit(outside);
}

}  // namespace halvo::dependencies_update
