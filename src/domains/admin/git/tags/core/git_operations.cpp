#include "domains/admin/git/tags/core/git_operations.h"

#include <algorithm>
#include <future>
#include <limits>
#include <type_traits>
#include <set>
#include <unordered_map>

#include "domains/admin/git/shared/git_batches.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/time/clock.h"
#include "domains/admin/git/shared/ref_names.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "support/text/text.h"

namespace halvo::tags {

const std::string_view kTagListingFormat =
    "%(refname:short)|%(objectname:short)|%(objectname)|%(creatordate)|%(subject)|%(authorname)|%(taggername)|"
    "%(contents:subject)|%(contents:body)|%(objecttype)";

namespace {

constexpr std::size_t kListingFields = 10;

// What git is actually asked for: the same ten fields, each ended by a NUL
// instead of joined by "|", so that "|" or line breaks inside subjects and
// bodies stay inside their field.
const std::string& nul_listing_format() {
  static const std::string format = text::replace_all(kTagListingFormat, "|", "%00") + "%00";
  return format;
}

std::string trimmed(std::string_view s) { return std::string(git::trim_white_space(s)); }

std::optional<std::string> present(std::string_view s) {
  auto t = git::trim_white_space(s);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The ten fields from `f` on, in listing order; the tenth, the type of the
// object the tag names, is empty for a line of the older nine-field form.
TagInfo from_fields(const std::string_view* f) {
  TagInfo t;
  t.name = trimmed(f[0]);
  t.commit_hash = trimmed(f[1]);
  t.full_commit_hash = trimmed(f[2]);
  auto date = git::trim_white_space(f[3]);
  if (!date.empty()) t.created_at = parse_creator_date(date);
  t.creator_date = t.created_at;
  t.subject = present(f[4]);
  t.author = present(f[5]);
  t.creator = present(f[6]);
  auto contents_subject = git::trim_white_space(f[7]);
  auto contents_body = git::trim_white_space(f[8]);
  if (contents_subject.empty())
    t.message = t.subject;
  else if (!contents_body.empty())
    t.message = std::string(contents_subject) + "\n\n" + std::string(contents_body);
  else
    t.message = std::string(contents_subject);
  // Only an annotated tag is an object of its own; a lightweight tag names
  // its commit, whose subject the other fields show.
  t.is_annotated = git::trim_white_space(f[9]) == "tag";
  return t;
}

std::vector<std::string> listing_args(const TagManagerConfig& config) {
  return {"tag", "--sort=-creatordate",
          "--format=" + (config.dry_run ? std::string(kTagListingFormat) : nul_listing_format())};
}

// Records of a listing answer: NUL-ended fields in a real run, the "|" lines
// of the command text in a dry run.
std::vector<TagInfo> parse_listing(const TagManagerConfig& config, std::string_view text) {
  std::vector<TagInfo> tags;
  if (config.dry_run) {
    for (auto line : text::lines(text))
      if (auto t = parse_tag_line(line)) tags.push_back(std::move(*t));
    return tags;
  }
  const auto fields = git::nul_records(text, kListingFields);
  for (std::size_t first = 0; first < fields.size(); first += kListingFields)
    tags.push_back(from_fields(&fields[first]));
  return tags;
}

// The tag one line of a `git ls-remote --tags` listing names: its second
// tab-separated field is the reference, "refs/tags/NAME", or "NAME^{}" for
// the object an annotated tag points to. None for any other line.
std::optional<std::string_view> listed_tag(std::string_view line) {
  auto tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  auto ref = line.substr(tab + 1);
  ref = ref.substr(0, ref.find('\t'));
  if (!ref.starts_with("refs/tags/")) return std::nullopt;
  return ref.substr(10);
}

// The tags a `git ls-remote --tags` listing names, a peeled entry under its
// tag's name.
std::set<std::string> tag_names_listed(std::string_view listing) {
  std::set<std::string> names;
  for (auto line : text::lines(listing))
    if (auto tag = listed_tag(line)) names.emplace(tag->ends_with("^{}") ? tag->substr(0, tag->size() - 3) : *tag);
  return names;
}

// Whether every tag reference of a `git ls-remote --tags` listing is among
// `tags` with the same object, so that fetching them would change nothing.
bool holds_remote_tags(const std::vector<TagInfo>& tags, std::string_view listing) {
  std::unordered_map<std::string_view, std::string_view> objects;
  for (const auto& t : tags) objects.emplace(t.name, t.full_commit_hash);
  for (auto line : text::lines(listing)) {
    auto tag = listed_tag(line);
    if (!tag || tag->ends_with("^{}")) continue;
    auto it = objects.find(*tag);
    if (it == objects.end() || it->second.empty() || it->second != line.substr(0, line.find('\t'))) return false;
  }
  return true;
}

// A signed or unsigned decimal that fits in 32 bits ("+" allowed).
template <class I>
std::optional<I> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || (std::is_signed_v<I> && s.front() == '-'))) {
    negative = s.front() == '-';
    if (s.size() > 1) s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > (1LL << 33)) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < static_cast<long long>(std::numeric_limits<I>::min()) ||
      v > static_cast<long long>(std::numeric_limits<I>::max()))
    return std::nullopt;
  return static_cast<I>(v);
}

}  // namespace

git::SharedGitConfig tag_git_config(const TagManagerConfig& config) {
  return git::SharedGitConfig{config.repository_path, config.dry_run, *config.runner, *config.settings};
}

git::SharedGitConfig tag_git_config(const TagManagerConfig& config, const std::string& folder) {
  return git::SharedGitConfig{folder, false, *config.runner, *config.settings};
}

const git::GitRunOptions kTagRead{.current_folder = git::GitRunOptions::CurrentFolder::always};

Error tag_git_error(const git::GitRefusal& refusal) {
  if (refusal.kind() == ErrorKind::Io) return tag_error::io(refusal.text());
  return tag_error::git_command_failed(refusal.command(), refusal.text(), refusal.kind());
}

bool check_tag_repository(const TagManagerConfig& config) {
  return git::ask_git(tag_git_config(config), git::git_dir_fact(), kTagRead).has_value();
}

TagResult<std::vector<std::string>> list_git_remotes(const TagManagerConfig& config) {
  auto names = git::ask_git(tag_git_config(config), git::remote_names_fact(), kTagRead);
  if (!names) return std::unexpected(tag_git_error(names.error()));
  if (names->empty()) return std::vector<std::string>{"origin"};
  return std::move(*names);
}

std::optional<TagInfo> parse_tag_line(std::string_view line) {
  std::string_view f[kListingFields];
  std::size_t n = 0;
  while (n < kListingFields) {
    auto bar = line.find('|');
    f[n++] = line.substr(0, bar);
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  if (n < kListingFields - 1) return std::nullopt;
  // The last field ends at the next "|"; anything after it is ignored.
  f[n - 1] = f[n - 1].substr(0, f[n - 1].find('|'));
  return from_fields(f);
}

std::optional<TagTime> parse_creator_date(std::string_view text) {
  std::vector<std::string_view> words;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_space(text[j])) ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  if (words.size() != 6) return std::nullopt;
  auto day = parse_decimal<std::uint32_t>(words[2]);
  auto year = parse_decimal<std::int32_t>(words[4]);
  if (!day || !year) return std::nullopt;
  std::string_view time = words[3];
  std::vector<std::string_view> hms;
  while (true) {
    auto colon = time.find(':');
    hms.push_back(time.substr(0, colon));
    if (colon == std::string_view::npos) break;
    time.remove_prefix(colon + 1);
  }
  if (hms.size() != 3) return std::nullopt;
  auto hour = parse_decimal<std::uint32_t>(hms[0]);
  auto minute = parse_decimal<std::uint32_t>(hms[1]);
  auto second = parse_decimal<std::uint32_t>(hms[2]);
  if (!hour || !minute || !second) return std::nullopt;
  std::string_view zone = words[5];
  if (zone.size() < 5) return std::nullopt;
  auto zh = parse_decimal<std::int32_t>(zone.substr(1, 2));
  auto zm = parse_decimal<std::int32_t>(zone.substr(3, 2));
  if (!zh || !zm) return std::nullopt;
  long long offset = static_cast<long long>(*zh) * 3600 + static_cast<long long>(*zm) * 60;
  if (zone.front() != '+') offset = -offset;
  static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  unsigned month = 0;
  for (unsigned m = 0; m < 12; ++m)
    if (words[1] == months[m]) month = m + 1;
  if (!month) return std::nullopt;
  using namespace std::chrono;
  if (*day > 31 || *year < -32767 || *year > 32767) return std::nullopt;
  year_month_day ymd{std::chrono::year(*year), std::chrono::month(month), std::chrono::day(*day)};
  if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  auto local = sys_days(ymd) + hours(*hour) + minutes(*minute) + seconds(*second);
  return time_point_cast<seconds>(local - seconds(offset));
}

TagResult<std::vector<TagInfo>> list_git_tags(const TagManagerConfig& config) {
  const auto git = tag_git_config(config);
  auto read = [&git](const std::vector<std::string>& args) { return git::run_git(git, args, kTagRead); };
  // Records keyed by name, in the order they were first put in.
  std::vector<TagInfo> records;
  std::unordered_map<std::string, std::size_t> index;
  auto put = [&](TagInfo t) {
    auto it = index.find(t.name);
    if (it != index.end()) {
      records[it->second] = std::move(t);
    } else {
      index.emplace(t.name, records.size());
      records.push_back(std::move(t));
    }
  };

  // The remotes, and each one's tag references, read while the local
  // listing is read: what git is asked of a remote does not depend on it.
  // In a dry run, which starts nothing, the remotes are asked in turn below.
  struct RemoteTags {
    std::string name;
    git::GitAnswer<std::string> refs;
  };
  struct Remotes {
    TagResult<std::vector<std::string>> names;
    std::vector<RemoteTags> tags;
  };
  std::future<Remotes> asked_remotes;
  if (!config.dry_run)
    asked_remotes = std::async(std::launch::async, [config, git] {
      Remotes remotes{list_git_remotes(config), {}};
      if (remotes.names)
        for (const auto& remote : *remotes.names) {
          if (remote.empty() || remote.front() == '-') continue;  // never let a name read as an option
          remotes.tags.push_back({remote, git::run_git(git, {"ls-remote", "--tags", remote}, kTagRead)});
          if (!remotes.tags.back().refs && remotes.tags.back().refs.error().timed_out()) break;
        }
      return remotes;
    });

  // The last full listing read: what a fetch would have to change.
  std::vector<TagInfo> listed;
  bool listing_read = false;
  std::vector<TagInfo> local;
  if (auto out = read(listing_args(config))) {
    listing_read = true;
    if (!out->empty()) local = parse_listing(config, *out);
    listed = local;
  } else if (auto plain = read({"tag"})) {
    for (auto line : text::lines(*plain)) {
      auto name = git::trim_white_space(line);
      if (!name.empty()) local.push_back(TagInfo::name_only(std::string(name)));
    }
  }
  for (auto& t : local) {
    t.is_local = true;
    put(std::move(t));
  }

  // A remote that does not answer within the time limit ends the listing
  // with that error; one that fails otherwise only adds nothing.
  std::optional<Error> stalled;
  auto remote_git = [&](const std::vector<std::string>& args) {
    auto out = read(args);
    if (!out && out.error().timed_out() && !stalled) stalled = tag_git_error(out.error());
    return out;
  };

  std::vector<TagInfo> collected;
  if (config.dry_run) {
    if (auto remotes = list_git_remotes(config)) {
      for (const auto& remote : *remotes) {
        if (remote.empty() || remote.front() == '-') continue;  // never let a name read as an option
        // Each git call shows its command text: the fetch, the listing and a
        // question about each tag on its own.
        (void)remote_git({"fetch", remote, "--tags"});
        if (auto again = read(listing_args(config))) {
          for (auto& t : parse_listing(config, *again)) {
            auto check = remote_git({"ls-remote", "--tags", remote, "refs/tags/" + t.name});
            if (!check || check->empty()) continue;
            t.is_remote = true;
            collected.push_back(std::move(t));
          }
        }
      }
    }
  } else {
    // A remote whose tag references cannot be read adds nothing. When it
    // holds only tags this repository already has, each on the same object,
    // a fetch of its tags would change none of them, and the listing at hand
    // stands for the one after it; else its tags are fetched and listed again.
    auto remotes = asked_remotes.get();
    for (auto& [remote, refs] : remotes.tags) {
      if (!refs) {
        if (refs.error().timed_out()) return fail(tag_git_error(refs.error()));
        continue;
      }
      const auto on_remote = tag_names_listed(*refs);
      if (!listing_read || !holds_remote_tags(listed, *refs)) {
        (void)remote_git({"fetch", remote, "--tags"});
        if (stalled) return std::unexpected(*stalled);
        auto again = read(listing_args(config));
        listing_read = again.has_value();
        if (!again) {
          listed.clear();
          for (const auto& name : on_remote) {
            auto t = TagInfo::name_only(name);
            t.is_remote = true;
            collected.push_back(std::move(t));
          }
          continue;
        }
        listed = parse_listing(config, *again);
      }
      for (const auto& t : listed) {
        if (!on_remote.count(t.name)) continue;
        collected.push_back(t);
        collected.back().is_local = false;
        collected.back().is_remote = true;
      }
    }
  }

  for (auto& c : collected) {
    auto it = index.find(c.name);
    if (it == index.end()) {
      put(std::move(c));
      continue;
    }
    auto& r = records[it->second];
    r.is_remote = true;
    if (!c.commit_hash.empty()) {
      r.commit_hash = c.commit_hash;
      r.full_commit_hash = c.full_commit_hash;
      if (c.created_at) r.created_at = c.created_at;
      if (c.author) r.author = c.author;
      if (c.message) r.message = c.message;
    }
  }

  std::stable_sort(records.begin(), records.end(), [](const TagInfo& a, const TagInfo& b) {
    if (a.created_at && b.created_at) return *a.created_at > *b.created_at;
    if (a.created_at != b.created_at) return a.created_at.has_value();
    return a.name < b.name;
  });
  return records;
}

namespace {

// The local tags' names, read from their full references (a short name may
// carry "tags/" where a branch has the same name); none when git fails.
std::optional<std::set<std::string>> local_tag_names(const git::SharedGitConfig& git) {
  auto out = git::run_git(git, {"for-each-ref", "--format=%(refname)", "refs/tags/"}, kTagRead);
  if (!out) return std::nullopt;
  std::set<std::string> names;
  for (auto line : text::lines(*out))
    if (line.starts_with("refs/tags/")) names.emplace(line.substr(10));
  return names;
}

// The tags a remote holds, from one reference listing; none when it cannot be read.
std::optional<std::set<std::string>> remote_tag_names(const git::SharedGitConfig& git, const std::string& remote) {
  auto out = git::run_git(git, {"ls-remote", "--tags", remote}, kTagRead);
  if (!out) return std::nullopt;
  return tag_names_listed(*out);
}

// The references that `git push --porcelain` reports as deleted: its lines
// "FLAG<TAB>FROM:TO<TAB>SUMMARY", where the flag "-" is a deletion done.
void collect_deleted(std::string_view porcelain, std::set<std::string>& deleted) {
  for (auto line : text::lines(porcelain)) {
    if (line.size() < 3 || line[0] != '-' || line[1] != '\t') continue;
    auto refs = line.substr(2, line.find('\t', 2) - 2);
    auto colon = refs.find(':');
    if (colon == std::string_view::npos) continue;
    auto to = refs.substr(colon + 1);
    if (to.starts_with("refs/tags/")) deleted.emplace(to.substr(10));
  }
}

}  // namespace

std::vector<TagOperationResult> delete_tags_everywhere(const TagManagerConfig& config,
                                                       const std::vector<std::string>& names) {
  std::vector<TagOperationResult> results(names.size());
  const auto now = config.clock->now();
  for (std::size_t i = 0; i < names.size(); ++i) {
    results[i].tag_name = names[i];
    results[i].timestamp = now;
  }
  // A dry run starts nothing, so only real runs need the names checked; it
  // reports every deletion done, as each git call it shows would answer.
  if (config.dry_run) {
    for (auto& r : results) {
      r.local_success = true;
      for (const auto& remote : config.remotes) r.remote_results[remote] = true;
    }
    return results;
  }
  std::optional<std::string> bad_remote;
  for (const auto& remote : config.remotes)
    if (auto ok = git::check_ref_name(remote, "remote"); !ok && !bad_remote) bad_remote = ok.error().text();
  std::vector<std::string> valid;
  for (auto& r : results) {
    if (auto ok = git::check_tag_name(r.tag_name); !ok)
      r.error_message = ok.error().text();
    else if (bad_remote)
      r.error_message = bad_remote;
    else
      valid.push_back(r.tag_name);
  }
  if (bad_remote) return results;
  std::sort(valid.begin(), valid.end());
  valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
  const auto git = tag_git_config(config);

  // Locally: the tags that exist go to `git tag -d` a batch at a time; a tag
  // was deleted when it was there before and is gone after.
  const auto before = local_tag_names(git);
  std::vector<std::string> present;
  for (const auto& name : valid)
    if (!before || before->count(name)) present.push_back(name);
  for (auto batch : git::argument_batches(present)) {
    std::vector<std::string> args{"tag", "-d"};
    args.insert(args.end(), batch.begin(), batch.end());
    (void)git::run_git(git, args, git::kAsWritten);
  }
  const auto after = local_tag_names(git);
  std::set<std::string> deleted_here;
  if (before && after)
    for (const auto& name : present)
      if (!after->count(name)) deleted_here.insert(name);
  for (auto& r : results)
    if (!r.error_message) r.local_success = deleted_here.count(r.tag_name) > 0;

  // On each remote, also where the local deletion failed: the tags it holds
  // (git deletes a name the remote does not have without complaint, so the
  // remote is asked first) go by their full names, so a branch of the same
  // name is never touched; the porcelain report tells each tag's outcome.
  for (const auto& remote : config.remotes) {
    std::set<std::string> deleted;
    if (auto held = remote_tag_names(git, remote)) {
      std::vector<std::string> refs;
      for (const auto& name : valid)
        if (held->count(name)) refs.push_back("refs/tags/" + name);
      for (auto batch : git::argument_batches(refs)) {
        std::vector<std::string> args{"push", "--porcelain", "--delete", remote};
        args.insert(args.end(), batch.begin(), batch.end());
        auto pushed = git::run_git(git, args, git::kAsWritten);
        // A push that deleted some of the references and failed on others
        // still reports each one.
        if (pushed) collect_deleted(*pushed, deleted);
        else if (pushed.error().exited()) collect_deleted(pushed.error().run->out, deleted);
      }
    }
    for (auto& r : results)
      if (!r.error_message) r.remote_results[remote] = deleted.count(r.tag_name) > 0;
  }
  return results;
}

TagOperationResult delete_tag_everywhere(const TagManagerConfig& config, const std::string& name) {
  return std::move(delete_tags_everywhere(config, {name}).front());
}

}  // namespace halvo::tags
