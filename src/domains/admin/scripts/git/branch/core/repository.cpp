/*
 * Carries out git branch work through libgit2: reading status, creating, switching, deleting and
 * merging branches, staging, stashing and committing. Each public operation but the credential
 * helper opens the repository anew from the current directory, so operations share no state in
 * memory and pass results on through the repository on disk. Raw libgit2 pointers go into owning
 * handles as soon as they are obtained, and failures come back as BranchError values. Network work
 * runs on a worker thread with a repository handle of its own, bounded by a deadline. Merges from
 * origin and from local branches meet in one routine that works on HEAD.
 */
#include "domains/admin/scripts/git/branch/core/repository.h"

#include <git2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "domains/admin/scripts/git/shared/git_process.h"
#include "platform/files/read_file.h"
#include "platform/shell/runtime.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::branch {
namespace {

namespace fs = std::filesystem;

// Owning handles of libgit2 objects.
template <class T, void (*Free)(T*)>
struct Deleter {
  // The free function is a template argument, so the deleter holds no state and a handle needs no
  // stored function pointer.
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Repo = Owned<git_repository, git_repository_free>;
using Ref = Owned<git_reference, git_reference_free>;
using Object = Owned<git_object, git_object_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using Index = Owned<git_index, git_index_free>;
using Signature = Owned<git_signature, git_signature_free>;
using Remote = Owned<git_remote, git_remote_free>;
using StatusList = Owned<git_status_list, git_status_list_free>;
using BranchIter = Owned<git_branch_iterator, git_branch_iterator_free>;
using Walk = Owned<git_revwalk, git_revwalk_free>;
using Annotated = Owned<git_annotated_commit, git_annotated_commit_free>;
using ConflictIter = Owned<git_index_conflict_iterator, git_index_conflict_iterator_free>;

void ensure_initialised() {
  // libgit2 counts its initialisations; the flag keeps the count at one however many operations or
  // threads come through here.
  static std::once_flag once;
  std::call_once(once, [] { git_libgit2_init(); });
}

// The library's message of the last failure, without class or code.
std::string last_message() {
  // libgit2 keeps the last error per thread, and a later call may replace it. The text must
  // therefore be read on the thread that failed, and before any cleanup call.
  const git_error* e = git_error_last();
  return e && e->message ? std::string(e->message) : std::string("unknown error");
}
BranchError git_failure() { return BranchError::git(last_message()); }

// Searches upwards from the current directory, so a call from a subfolder finds the enclosing
// repository. Failures here are reported as io errors, unlike the git errors of later steps.
BranchResult<Repo> open_repository() {
  ensure_initialised();
  git_buf found = GIT_BUF_INIT;
  if (git_repository_discover(&found, ".", 1, nullptr) != 0) return std::unexpected(BranchError::io(last_message()));
  // The path is copied out because the buffer is released before the repository is opened.
  std::string path(found.ptr, found.size);
  git_buf_dispose(&found);
  git_repository* raw = nullptr;
  if (git_repository_open(&raw, path.c_str()) != 0) return std::unexpected(BranchError::io(last_message()));
  return Repo(raw);
}

// Returns from the enclosing function when the call is negative; zero and positive results pass.
// Because it can leave at any use, a raw pointer has to be in an owning handle before the next
// TRY_GIT, or an early return would leak it.
#define TRY_GIT(call)                                      \
  do {                                                     \
    if ((call) < 0) return std::unexpected(git_failure()); \
  } while (0)

// Declares the owner in the caller's scope next to the raw pointer, so the repository lives until
// that scope ends and handles declared later are freed before it. It expands to several statements
// and cannot be the body of an if without braces.
#define OPEN_OR_RETURN(var)                          \
  auto var##_opened = open_repository();             \
  if (!var##_opened) return std::unexpected(var##_opened.error()); \
  git_repository* var = var##_opened->get()

// Fails on an unborn branch, since HEAD then resolves to no commit; callers use that failure to
// recognise the case.
BranchResult<Commit> head_commit(git_repository* repo) {
  git_reference* head = nullptr;
  TRY_GIT(git_repository_head(&head, repo));
  Ref head_ref(head);
  git_object* peeled = nullptr;
  // Peeling to the commit type is what makes the cast below valid.
  TRY_GIT(git_reference_peel(&peeled, head, GIT_OBJECT_COMMIT));
  return Commit(reinterpret_cast<git_commit*>(peeled));
}

// Takes the short name, such as "topic", and not "refs/heads/topic". A missing branch is an error.
BranchResult<Ref> local_branch(git_repository* repo, const std::string& name) {
  git_reference* ref = nullptr;
  TRY_GIT(git_branch_lookup(&ref, repo, name.c_str(), GIT_BRANCH_LOCAL));
  return Ref(ref);
}

// The two-letter short status code of a status entry, as git's short format writes it.
std::string short_code(unsigned int s) {
  // Untracked and conflicted entries have fixed codes and are decided first. For the rest the
  // first column is the index and the second the working tree: a file staged and then edited again
  // has both MODIFIED bits and gives "MM", while one only deleted on disk gives " D".
  if (s & GIT_STATUS_WT_NEW) return "??";
  if (s & GIT_STATUS_CONFLICTED) return "UU";
  std::string code = "  ";
  if (s & GIT_STATUS_INDEX_NEW)
    code[0] = 'A';
  else if (s & GIT_STATUS_INDEX_MODIFIED)
    code[0] = 'M';
  else if (s & GIT_STATUS_INDEX_DELETED)
    code[0] = 'D';
  else if (s & GIT_STATUS_INDEX_RENAMED)
    code[0] = 'R';
  else if (s & GIT_STATUS_INDEX_TYPECHANGE)
    code[0] = 'T';
  if (s & GIT_STATUS_WT_MODIFIED)
    code[1] = 'M';
  else if (s & GIT_STATUS_WT_DELETED)
    code[1] = 'D';
  else if (s & GIT_STATUS_WT_TYPECHANGE)
    code[1] = 'T';
  return code;
}

// The head-to-index side is absent when only the working tree differs, hence the second try. For a
// staged rename this yields the old path. The pointer belongs to the status list and must be
// copied before the list is freed.
const char* entry_path(const git_status_entry* e) {
  if (e->head_to_index && e->head_to_index->old_file.path) return e->head_to_index->old_file.path;
  if (e->index_to_workdir && e->index_to_workdir->old_file.path) return e->index_to_workdir->old_file.path;
  return nullptr;
}

// A safe checkout of `tree`: refuses to overwrite, collecting the paths in the way.
int collect_conflict(git_checkout_notify_t, const char* path, const git_diff_file*, const git_diff_file*,
                     const git_diff_file*, void* payload) {
  if (path) static_cast<std::vector<std::string>*>(payload)->emplace_back(path);
  // Zero lets the checkout carry on looking, so the error can name all the paths in the way and
  // not just the first.
  return 0;
}

// Updates index and files but leaves HEAD alone. The safe strategy compares the files with HEAD's
// tree by default, so this has to run before HEAD or its branch is moved.
BranchResult<void> safe_checkout(git_repository* repo, const git_object* tree) {
  std::vector<std::string> in_the_way;
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  opts.notify_flags = GIT_CHECKOUT_NOTIFY_CONFLICT;
  opts.notify_cb = collect_conflict;
  opts.notify_payload = &in_the_way;
  if (git_checkout_tree(repo, tree, &opts) < 0) {
    // Collected paths give the more useful message; other failures fall back to the library's
    // text.
    if (!in_the_way.empty())
      return std::unexpected(BranchError::git("Checkout würde lokale Dateien überschreiben: " +
                                              text::join(in_the_way, ", ")));
    return std::unexpected(git_failure());
  }
  return {};
}

// True when the repository's HEAD names the local branch `ref` ("refs/heads/...").
bool head_names(git_repository* repo, const std::string& ref) {
  git_reference* head = nullptr;
  // HEAD is read as a reference without resolving it, so a branch that has no commit yet still
  // matches. A detached HEAD is a direct reference and never does.
  if (git_reference_lookup(&head, repo, "HEAD") != 0) return false;
  Ref owned(head);
  const char* target = git_reference_type(head) == GIT_REFERENCE_SYMBOLIC ? git_reference_symbolic_target(head) : nullptr;
  return target && ref == target;
}

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/srv/repo/" becomes "/srv/repo", while "/" alone stays as it is.
  return path;
}

// The local branch ("refs/heads/...") a linked working tree's HEAD file
// names, read from its entry in the common folder; none when it is detached
// or unreadable.
std::optional<std::string> linked_head(const fs::path& entry) {
  auto head = files::read_file_bytes(entry / "HEAD");
  // A detached HEAD file holds a bare commit id without the "ref:" prefix.
  if (!head || !head->starts_with("ref:")) return std::nullopt;
  // Four characters are the length of "ref:"; trimming then takes the blank and the line end, so
  // "ref: refs/heads/topic" gives "refs/heads/topic".
  return std::string(text::trim(std::string_view(*head).substr(4)));
}

// The folder of another working tree of this repository (the main one or a
// linked one) whose HEAD is the local branch NAME; none when no other has it.
// Linked working trees count as git counts them: every entry under the common
// folder's "worktrees" whose "gitdir" file can be read, also when the folder
// it names is gone and the entry has not been pruned yet.
std::optional<std::string> worktree_holding(git_repository* repo, const std::string& name) {
  const std::string ref = "refs/heads/" + name;
  // The main working tree has no entry under "worktrees", so it is looked at separately, and only
  // when this repository is a linked one; otherwise it would be comparing with itself.
  if (git_repository_is_worktree(repo)) {
    git_repository* main_raw = nullptr;
    if (git_repository_open(&main_raw, git_repository_commondir(repo)) == 0) {
      Repo main_repo(main_raw);
      // A bare main repository has a HEAD too, but no working tree that could hold the branch.
      if (!git_repository_is_bare(main_raw) && head_names(main_raw, ref)) {
        const char* dir = git_repository_workdir(main_raw);
        return without_trailing_slash(dir ? dir : git_repository_commondir(repo));
      }
    }
  }
  // A linked working tree's own git folder is one of the entries listed below and must be left
  // out, or a branch checked out here would count as held elsewhere.
  const fs::path own = git_repository_path(repo);
  std::error_code ec;
  // Without any linked working tree the folder may not exist; the error code then ends the loop
  // before its first turn and the answer is none.
  for (fs::directory_iterator it(fs::path(git_repository_commondir(repo)) / "worktrees", ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path entry = it->path();
    std::error_code same_ec;
    // Compares the folders themselves and not their spelling, so a different way of writing the
    // same path still matches. If the comparison fails, the entry counts as another working tree.
    if (fs::equivalent(entry, own, same_ec)) continue;
    auto gitdir = files::read_file_bytes(entry / "gitdir");
    if (!gitdir || gitdir->empty()) continue;
    // An empty optional differs from every string, so detached and unreadable entries are skipped
    // here as well.
    if (linked_head(entry) != ref) continue;
    std::string folder(text::trim_end(*gitdir));
    // The file names the working tree's ".git" entry: "/work/topic/.git" loses its last five
    // characters and becomes "/work/topic".
    if (folder.ends_with("/.git")) folder.resize(folder.size() - 5);
    return folder;
  }
  return std::nullopt;
}

BranchError checked_out_elsewhere(const std::string& name, const std::string& folder) {
  return BranchError::git("Branch '" + text::quoted_start(name) + "' ist bereits im Worktree " +
                         text::quoted_start(folder) + " ausgecheckt");
}

// Checks the branch out and then points HEAD at it. A branch that another
// working tree has checked out is refused before anything is touched; should
// HEAD still not move, the files are put back as HEAD's commit has them.
BranchResult<void> checkout_in(git_repository* repo, const std::string& name) {
  auto branch = local_branch(repo, name);
  if (!branch) return std::unexpected(branch.error());
  if (auto folder = worktree_holding(repo, name)) return std::unexpected(checked_out_elsewhere(name, *folder));
  git_object* tree = nullptr;
  // Peeling to a tree gives the checkout its target, and allows the undo below to use the same
  // object as its baseline.
  TRY_GIT(git_reference_peel(&tree, branch->get(), GIT_OBJECT_TREE));
  Object tree_owned(tree);
  Tree old_tree;  // none on an unborn branch
  if (auto head = head_commit(repo)) {
    git_tree* raw = nullptr;
    if (git_commit_tree(&raw, head->get()) == 0) old_tree.reset(raw);
  }
  // Files come before HEAD: if the checkout is refused, HEAD still names the old branch and
  // nothing needs undoing.
  if (auto done = safe_checkout(repo, tree); !done) return done;
  if (git_repository_set_head(repo, ("refs/heads/" + name).c_str()) < 0) {
    // Taken before the undo, whose own libgit2 calls could replace the message.
    auto error = git_failure();
    if (old_tree) {
      git_checkout_options undo = GIT_CHECKOUT_OPTIONS_INIT;
      undo.checkout_strategy = GIT_CHECKOUT_SAFE;
      // The files now match the new tree while HEAD still names the old commit. Without this
      // baseline the safe strategy would compare with HEAD, take the freshly written files for
      // local edits and leave them in place.
      undo.baseline = reinterpret_cast<git_tree*>(tree);
      git_checkout_tree(repo, reinterpret_cast<git_object*>(old_tree.get()), &undo);
    }
    return std::unexpected(error);
  }
  return {};
}

// ---- network: time limit and credentials ----

struct Transfer {
  // A steady clock keeps the limit unaffected by changes to the system time.
  std::chrono::steady_clock::time_point deadline;
  // Shared with the waiting caller, which may return while the worker still reads the flag.
  std::shared_ptr<std::atomic<bool>> cancelled;
  // Counts the credential requests of this one transfer; the credential helper raises it through a
  // reference.
  int credential_calls = 0;
  bool out_of_time() const { return cancelled->load() || std::chrono::steady_clock::now() > deadline; }
};

// A negative result from a callback makes libgit2 stop the transfer. The message is set first so
// that the failing call then reports the time limit as its reason.
int abort_if_late(void* payload) {
  auto* t = static_cast<Transfer*>(payload);
  if (!t->out_of_time()) return 0;
  git_error_set_str(GIT_ERROR_NET, "Zeitlimit überschritten");
  return -1;
}

// The callbacks keep a plain pointer to the Transfer, which must outlive every use of the returned
// struct. The lambdas capture nothing, as C function pointers require, and get their state through
// the payload.
git_remote_callbacks transfer_callbacks(Transfer& t) {
  git_remote_callbacks cb = GIT_REMOTE_CALLBACKS_INIT;
  cb.payload = &t;
  cb.credentials = [](git_credential** out, const char* url, const char* user, unsigned int allowed,
                      void* payload) -> int {
    auto* tr = static_cast<Transfer*>(payload);
    if (abort_if_late(payload) < 0) return -1;
    return ssh_agent_credentials(reinterpret_cast<void**>(out), url, user, allowed, tr->credential_calls);
  };
  cb.sideband_progress = [](const char*, int, void* payload) { return abort_if_late(payload); };
  cb.transfer_progress = [](const git_indexer_progress*, void* payload) { return abort_if_late(payload); };
  cb.push_transfer_progress = [](unsigned int, unsigned int, std::size_t, void* payload) {
    return abort_if_late(payload);
  };
  cb.pack_progress = [](int, std::uint32_t, std::uint32_t, void* payload) { return abort_if_late(payload); };
  cb.certificate_check = [](git_cert*, int valid, const char*, void* payload) -> int {
    if (abort_if_late(payload) < 0) return -1;
    // Passing through leaves the decision on an unverified certificate to libgit2, as if no
    // callback were set.
    return valid ? 0 : GIT_PASSTHROUGH;
  };
  return cb;
}

// Runs a fetch or push on a blocking worker and waits at most the time
// limit: the callbacks stop a transfer that is late, and a transfer stuck in
// a blocking read is left to its worker (it owns everything it uses) while the
// caller gets the time-limit error.
BranchResult<void> with_time_limit(std::function<BranchResult<void>(Transfer&)> work) {
  const auto limit = git::git_network_time_limit();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  // Held by shared pointer so that a late worker can still deliver its result after the caller has
  // gone; the result is then simply dropped.
  auto promise = std::make_shared<std::promise<BranchResult<void>>>();
  auto answer = promise->get_future();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The work runs wholly on the worker, including the conversion of libgit2 errors to BranchError,
  // because the library's error text is per thread.
  auto started = shell::spawn_blocking([work = std::move(work), promise, cancelled, deadline] {
    Transfer t{deadline, cancelled};
    promise->set_value(work(t));
  });
  if (!started) return std::unexpected(BranchError::git(std::move(started.error())));
  // The extra second gives the callbacks a chance to end the transfer themselves and report first.
  // With a limit of 1500 ms the caller waits up to 2500 ms, and the message still names 1.5 s.
  if (answer.wait_for(limit + std::chrono::seconds(1)) != std::future_status::ready) {
    // Tells a worker that comes back from a blocking read to stop at its next callback.
    cancelled->store(true);
    return std::unexpected(
        BranchError::git(fmt::format("Zeitlimit von {} s für origin überschritten", limit.count() / 1000.0)));
  }
  return answer.get();
}

BranchResult<Remote> origin_of(git_repository* repo) {
  git_remote* remote = nullptr;
  TRY_GIT(git_remote_lookup(&remote, repo, "origin"));
  return Remote(remote);
}

// ---- merging ----

std::vector<std::string> conflict_paths(git_index* index) {
  std::vector<std::string> paths;
  git_index_conflict_iterator* raw = nullptr;
  // A failure here gives an empty list; the caller still reports the conflict, only without paths.
  if (git_index_conflict_iterator_new(&raw, index) < 0) return paths;
  ConflictIter it(raw);
  const git_index_entry *ancestor, *ours, *theirs;
  while (git_index_conflict_next(&ancestor, &ours, &theirs, it.get()) == 0) {
    // A side that deleted the file has no entry. If ours deleted it and theirs changed it, the
    // path comes from theirs; the ancestor serves when neither side has one.
    const git_index_entry* e = ours ? ours : theirs ? theirs : ancestor;
    if (e && e->path) paths.emplace_back(e->path);
  }
  return paths;
}

// Puts index and working tree back to HEAD's commit and ends the merge state.
void abandon_merge(git_repository* repo, git_commit* head) {
  // Untracked files that were there before the merge are kept: the merge's
  // own files are in the index, and the hard reset takes those out.
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = GIT_CHECKOUT_FORCE;
  git_reset(repo, reinterpret_cast<git_object*>(head), GIT_RESET_HARD, &opts);
  // Removes files such as MERGE_HEAD and MERGE_MSG, so the repository no longer counts as being in
  // the middle of a merge.
  git_repository_state_cleanup(repo);
}

// Merges into whatever HEAD is on, by one of three ways: nothing to do, moving the branch forward,
// or a commit with two parents. Content conflicts are not left for the user to resolve; the merge
// is undone and their paths are returned.
BranchResult<MergeOutcome> merge_annotated(git_repository* repo, git_annotated_commit* theirs,
                                           const std::string& message) {
  git_merge_analysis_t analysis;
  git_merge_preference_t preference;
  const git_annotated_commit* heads[] = {theirs};
  TRY_GIT(git_merge_analysis(&analysis, &preference, repo, heads, 1));
  if (analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) return MergeOutcome::UpToDate;

  // Kept from before the merge, both as first parent of the new commit and as the state to which a
  // failed merge returns.
  auto ours = head_commit(repo);
  if (!ours) return std::unexpected(ours.error());
  git_commit* their_raw = nullptr;
  TRY_GIT(git_commit_lookup(&their_raw, repo, git_annotated_commit_id(theirs)));
  Commit their_commit(their_raw);

  // The analysis says whether a fast-forward is possible, the preference whether the configuration
  // forbids it; if it does, the code falls through to a real merge.
  if ((analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) && !(preference & GIT_MERGE_PREFERENCE_NO_FASTFORWARD)) {
    git_tree* tree = nullptr;
    TRY_GIT(git_commit_tree(&tree, their_commit.get()));
    Tree tree_owned(tree);
    // The files are updated while the branch still names the old commit, so a refused checkout
    // leaves the branch where it was.
    if (auto done = safe_checkout(repo, reinterpret_cast<git_object*>(tree)); !done)
      return std::unexpected(done.error());
    git_reference* head = nullptr;
    TRY_GIT(git_repository_head(&head, repo));
    Ref head_owned(head);
    git_reference* moved = nullptr;
    // Moves the branch that HEAD resolves to, so HEAD itself stays attached. The text goes to the
    // reflog: merging "topic" records "Merge branch 'topic': Fast-forward".
    TRY_GIT(git_reference_set_target(&moved, head, git_commit_id(their_commit.get()),
                                     (message + ": Fast-forward").c_str()));
    Ref moved_owned(moved);
    return MergeOutcome::FastForward;
  }

  git_merge_options merge_opts = GIT_MERGE_OPTIONS_INIT;
  git_checkout_options checkout_opts = GIT_CHECKOUT_OPTIONS_INIT;
  checkout_opts.checkout_strategy = GIT_CHECKOUT_SAFE | GIT_CHECKOUT_ALLOW_CONFLICTS;
  // Writes the merged index and files and the merge state, but no commit. From here on every
  // failure has to go through abandon_merge, or the repository would stay in the middle of a
  // merge.
  if (git_merge(repo, heads, 1, &merge_opts, &checkout_opts) < 0) {
    auto error = git_failure();
    abandon_merge(repo, ours->get());
    return std::unexpected(error);
  }
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repo) < 0) {
    auto error = git_failure();
    abandon_merge(repo, ours->get());
    return std::unexpected(error);
  }
  Index index(raw_index);
  if (git_index_has_conflicts(index.get())) {
    // The paths are copied out first because the reset clears the conflict entries from the index.
    auto paths = conflict_paths(index.get());
    index.reset();
    abandon_merge(repo, ours->get());
    // For this kind the text is just the path list, for example "a.txt, b.txt", and not a
    // sentence.
    return std::unexpected(BranchError{BranchError::Kind::MergeConflict, text::join(paths, ", ")});
  }
  // Reads the error before the reset, whose library calls could replace it.
  auto fail_and_reset = [&]() -> BranchResult<MergeOutcome> {
    auto error = git_failure();
    abandon_merge(repo, ours->get());
    return std::unexpected(error);
  };
  git_oid tree_id;
  // A tree cannot be written from an index with conflict entries, so this has to follow the
  // conflict check.
  if (git_index_write_tree(&tree_id, index.get()) < 0) return fail_and_reset();
  git_tree* tree = nullptr;
  if (git_tree_lookup(&tree, repo, &tree_id) < 0) return fail_and_reset();
  Tree tree_owned(tree);
  git_signature* sig = nullptr;
  // Needs a configured user name and e-mail; without them the finished merge is undone again.
  if (git_signature_default(&sig, repo) < 0) return fail_and_reset();
  Signature sig_owned(sig);
  // Our commit comes first, so first-parent history keeps following the current branch.
  const git_commit* parents[] = {ours->get(), their_commit.get()};
  git_oid commit_id;
  // Updating "HEAD" moves the current branch, and libgit2 refuses if its tip is no longer the
  // first parent.
  if (git_commit_create(&commit_id, repo, "HEAD", sig, sig, nullptr, message.c_str(), tree, 2, parents) < 0)
    return fail_and_reset();
  // Creating the commit does not end the merge state by itself.
  git_repository_state_cleanup(repo);
  return MergeOutcome::MergeCommit;
}

}  // namespace

// Offers the SSH agent's key exactly once per transfer. The caller owns the counter, starts it at
// zero and passes the same one for each request of that transfer.
int ssh_agent_credentials(void** out, const char* url, const char* username_from_url, unsigned int allowed_types,
                          int& attempts) {
  (void)url;
  // Counted before the checks, so a refused request uses up an attempt too.
  ++attempts;
  if (!username_from_url || !*username_from_url) {
    git_error_set_str(GIT_ERROR_NET, "Die Remote-Adresse nennt keinen Benutzer für die SSH-Anmeldung");
    return -1;
  }
  if (!(allowed_types & GIT_CREDENTIAL_SSH_KEY)) {
    git_error_set_str(GIT_ERROR_NET, "Der Remote verlangt eine Anmeldung ohne SSH-Schlüssel");
    return -1;
  }
  // libgit2 asks again after a rejected key. The first call makes the count 1 and passes; the
  // second makes it 2 and ends here instead of offering the same key over and over.
  if (attempts > 1) {
    git_error_set_str(GIT_ERROR_NET, "Der SSH-Agent-Schlüssel wurde abgelehnt");
    return -1;
  }
  return git_credential_ssh_key_from_agent(reinterpret_cast<git_credential**>(out), username_from_url);
}

// Gathers everything from local data without contacting origin, so the counts are as fresh as the
// last fetch. An unborn branch fails at the HEAD lookup.
BranchResult<BranchStatus> read_branch_status() {
  OPEN_OR_RETURN(repo);
  git_reference* head_raw = nullptr;
  if (git_repository_head(&head_raw, repo) < 0) return std::unexpected(BranchError::io(last_message()));
  Ref head(head_raw);
  // Drops only the "refs/heads/" prefix, so "refs/heads/feature/x" gives "feature/x". On a
  // detached HEAD the short name is "HEAD", for which the branch lookup below normally finds
  // nothing and the call fails.
  const char* shorthand = git_reference_shorthand(head.get());
  if (!shorthand || !text::is_valid_utf8(shorthand)) return std::unexpected(BranchError{BranchError::Kind::NotARepository, {}});
  BranchStatus status;
  status.current_branch = shorthand;

  git_oid local, remote;
  TRY_GIT(git_reference_name_to_id(&local, repo, ("refs/heads/" + status.current_branch).c_str()));
  AheadBehind counts;
  // A branch without a counterpart under origin is no error; the counts keep their default values.
  if (git_reference_name_to_id(&remote, repo, ("refs/remotes/origin/" + status.current_branch).c_str()) == 0) {
    std::size_t ahead = 0, behind = 0;
    // With two commits only in the local branch and one only in origin's, the result is ahead 2
    // and behind 1.
    TRY_GIT(git_graph_ahead_behind(&ahead, &behind, repo, &local, &remote));
    counts = {static_cast<std::uint32_t>(ahead), static_cast<std::uint32_t>(behind)};
  }
  status.ahead_behind = counts;

  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  // Recursing lists the files inside an untracked folder one by one instead of the folder, and
  // rename detection is what allows the "R" code to appear.
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
               GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX;
  git_status_list* list_raw = nullptr;
  TRY_GIT(git_status_list_new(&list_raw, repo, &opts));
  StatusList list(list_raw);
  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    const char* path = e ? entry_path(e) : nullptr;
    if (!path || !text::is_valid_utf8(path)) continue;
    status.uncommitted_files.push_back(file_change(path, short_code(e->status)));
  }
  status.has_uncommitted_changes = !status.uncommitted_files.empty();

  git_branch_iterator* iter_raw = nullptr;
  TRY_GIT(git_branch_iterator_new(&iter_raw, repo, GIT_BRANCH_LOCAL));
  BranchIter iter(iter_raw);
  for (;;) {
    git_reference* ref = nullptr;
    git_branch_t type;
    int rc = git_branch_next(&ref, &type, iter.get());
    // The end marker is itself negative, so it must be tested before the general error check.
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) return std::unexpected(git_failure());
    Ref owned(ref);
    const char* name = nullptr;
    TRY_GIT(git_branch_name(&name, ref));
    // The name points into the reference, so it is copied before that handle is freed at the end
    // of the turn.
    if (name && text::is_valid_utf8(name)) status.local_branches.emplace_back(name);
  }
  return status;
}

BranchResult<void> create_branch_at_head(const std::string& name) {
  OPEN_OR_RETURN(repo);
  auto head = head_commit(repo);
  if (!head) return std::unexpected(head.error());
  git_reference* created = nullptr;
  // The final 0 means no force: an existing branch of that name makes the call fail instead of
  // being moved. HEAD stays where it is.
  TRY_GIT(git_branch_create(&created, repo, name.c_str(), head->get(), 0));
  Ref owned(created);
  return {};
}

BranchResult<void> checkout_branch(const std::string& name) {
  OPEN_OR_RETURN(repo);
  return checkout_in(repo, name);
}

// Makes the same check as a checkout but changes nothing, and does not require the branch to
// exist.
BranchResult<void> ensure_not_checked_out_elsewhere(const std::string& name) {
  OPEN_OR_RETURN(repo);
  if (auto folder = worktree_holding(repo, name)) return std::unexpected(checked_out_elsewhere(name, *folder));
  return {};
}

// Merged means that the branch's tip can be reached from HEAD or from its configured upstream. The
// branch HEAD is on therefore always counts as merged.
BranchResult<bool> branch_is_merged(const std::string& name) {
  OPEN_OR_RETURN(repo);
  auto branch = local_branch(repo, name);
  if (!branch) return std::unexpected(branch.error());
  const git_oid* tip = git_reference_target(branch->get());
  if (!tip) return false;
  auto reaches = [&](const git_oid* from) {
    // libgit2 does not count a commit as its own descendant, hence the separate equality test. An
    // error in the graph query counts as not reached, so doubt leads to "not merged".
    return git_oid_equal(from, tip) || git_graph_descendant_of(repo, from, tip) == 1;
  };
  if (auto head = head_commit(repo); head && reaches(git_commit_id(head->get()))) return true;
  git_reference* upstream = nullptr;
  // Having no upstream is normal and just leaves the answer to the HEAD test.
  if (git_branch_upstream(&upstream, branch->get()) == 0) {
    Ref owned(upstream);
    git_oid id;
    if (git_reference_name_to_id(&id, repo, git_reference_name(upstream)) == 0 && reaches(&id)) return true;
  }
  return false;
}

BranchResult<void> delete_local_branch(const std::string& name) {
  OPEN_OR_RETURN(repo);
  auto branch = local_branch(repo, name);
  if (!branch) return std::unexpected(branch.error());
  // No merge check happens here; a caller who cares asks branch_is_merged first. libgit2 itself
  // refuses to delete the branch HEAD is on.
  TRY_GIT(git_branch_delete(branch->get()));
  return {};
}

BranchResult<void> delete_remote_branch(const std::string& name) {
  ensure_initialised();
  // The name is captured by value because the worker may still be running after this function has
  // returned.
  return with_time_limit([name](Transfer& t) -> BranchResult<void> {
    OPEN_OR_RETURN(repo);
    auto remote = origin_of(repo);
    if (!remote) return std::unexpected(remote.error());
    // An empty source side asks the remote to delete: "old" gives ":refs/heads/old". The string
    // must live until the push is done, as the refspec array only points into it.
    std::string spec = ":refs/heads/" + name;
    char* specs[] = {spec.data()};
    git_strarray refspecs{specs, 1};
    git_push_options opts = GIT_PUSH_OPTIONS_INIT;
    opts.callbacks = transfer_callbacks(t);
    // A deletion of a branch origin does not have "succeeds" without doing
    // anything: look first, on the connection the push then uses.
    TRY_GIT(git_remote_connect(remote->get(), GIT_DIRECTION_PUSH, &opts.callbacks, nullptr, nullptr));
    // The list belongs to the remote and is not freed here.
    const git_remote_head** heads = nullptr;
    std::size_t count = 0;
    TRY_GIT(git_remote_ls(&heads, &count, remote->get()));
    const std::string wanted = "refs/heads/" + name;
    bool present = false;
    for (std::size_t i = 0; i < count && !present; ++i) present = heads[i]->name && wanted == heads[i]->name;
    if (!present) return std::unexpected(BranchError::git("origin hat keinen Branch " + text::quoted_start(name)));
    // The server's refusal of a single reference arrives through this callback as a status text; a
    // null status means accepted. Returning -1 turns the refusal into a failed push.
    opts.callbacks.push_update_reference = [](const char* ref, const char* status, void*) -> int {
      if (status) git_error_set_str(GIT_ERROR_NET, fmt::format("{}: {}", ref ? ref : "", status).c_str());
      return status ? -1 : 0;
    };
    TRY_GIT(git_remote_push(remote->get(), &refspecs, &opts));
    return {};
  });
}

BranchResult<void> stash_changes() {
  OPEN_OR_RETURN(repo);
  git_signature* sig = nullptr;
  TRY_GIT(git_signature_default(&sig, repo));
  Signature owned(sig);
  git_oid id;
  // The default flags leave untracked and ignored files where they are. With nothing to stash
  // libgit2 reports an error, so this call fails too.
  TRY_GIT(git_stash_save(&id, repo, sig, "", GIT_STASH_DEFAULT));
  return {};
}

// Starts from origin's branch as last fetched and does not fetch itself, so a branch never fetched
// is an error. An existing local branch of the same name is not overwritten.
BranchResult<void> create_tracking_branch(const std::string& name) {
  OPEN_OR_RETURN(repo);
  git_oid id;
  TRY_GIT(git_reference_name_to_id(&id, repo, ("refs/remotes/origin/" + name).c_str()));
  git_commit* commit = nullptr;
  TRY_GIT(git_commit_lookup(&commit, repo, &id));
  Commit owned(commit);
  git_reference* created = nullptr;
  TRY_GIT(git_branch_create(&created, repo, name.c_str(), commit, 0));
  Ref created_owned(created);
  return checkout_in(repo, name);
}

// Fetches on the worker, then merges on the calling thread with a second repository handle;
// FETCH_HEAD on disk carries the result between the two. The merge goes into the branch HEAD is
// on, and nothing here switches to main first.
BranchResult<MergeOutcome> update_main_from_origin() {
  ensure_initialised();
  auto fetched = with_time_limit([](Transfer& t) -> BranchResult<void> {
    OPEN_OR_RETURN(repo);
    auto remote = origin_of(repo);
    if (!remote) return std::unexpected(remote.error());
    // A writable array, because git_strarray takes non-const character pointers.
    char main_spec[] = "main";
    char* specs[] = {main_spec};
    git_strarray refspecs{specs, 1};
    git_fetch_options opts = GIT_FETCH_OPTIONS_INIT;
    opts.callbacks = transfer_callbacks(t);
    TRY_GIT(git_remote_fetch(remote->get(), &refspecs, &opts, nullptr));
    return {};
  });
  // The merge must not start after a failed fetch, as FETCH_HEAD could still describe an earlier
  // one.
  if (!fetched) return std::unexpected(fetched.error());

  OPEN_OR_RETURN(repo);
  struct Found {
    bool any = false;
    std::string name, url;
    git_oid id{};
  } found;
  int rc = git_repository_fetchhead_foreach(
      repo,
      [](const char* ref_name, const char* remote_url, const git_oid* oid, unsigned int is_merge, void* payload) {
        auto* f = static_cast<Found*>(payload);
        // Keeps the first entry marked for merging; returning 0 lets the walk run on past the
        // others.
        if (!is_merge || f->any) return 0;
        f->any = true;
        // The strings are copied since they are only lent to the callback, while the merge needs
        // them after the walk.
        f->name = ref_name ? ref_name : "";
        f->url = remote_url ? remote_url : "";
        git_oid_cpy(&f->id, oid);
        return 0;
      },
      &found);
  if (rc < 0 || !found.any) return std::unexpected(rc < 0 ? git_failure() : BranchError::git("FETCH_HEAD ist leer"));
  git_annotated_commit* theirs = nullptr;
  TRY_GIT(git_annotated_commit_from_fetchhead(&theirs, repo, found.name.c_str(), found.url.c_str(), &found.id));
  Annotated owned(theirs);
  return merge_annotated(repo, theirs, "Merge branch 'main' of origin");
}

// Takes a local branch only. Merging "topic" uses "Merge branch 'topic'" as commit message, or as
// the start of the reflog text when it fast-forwards.
BranchResult<MergeOutcome> merge_into_current(const std::string& name) {
  OPEN_OR_RETURN(repo);
  auto branch = local_branch(repo, name);
  if (!branch) return std::unexpected(branch.error());
  git_annotated_commit* theirs = nullptr;
  TRY_GIT(git_annotated_commit_from_ref(&theirs, repo, branch->get()));
  Annotated owned(theirs);
  return merge_annotated(repo, theirs, "Merge branch '" + name + "'");
}

BranchResult<void> stage_all_changes() {
  OPEN_OR_RETURN(repo);
  git_index* raw = nullptr;
  TRY_GIT(git_repository_index(&raw, repo));
  Index index(raw);
  char star[] = "*";
  char* patterns[] = {star};
  git_strarray pathspec{patterns, 1};
  // The default flag respects the ignore rules, so ignored files are not added.
  TRY_GIT(git_index_add_all(index.get(), &pathspec, GIT_INDEX_ADD_DEFAULT, nullptr, nullptr));
  // add_all leaves files deleted from the working tree in the index.
  TRY_GIT(git_index_update_all(index.get(), &pathspec, nullptr, nullptr));
  // The steps above change only the index in memory. Without this write, commit_index, which opens
  // the repository afresh, would not see them.
  TRY_GIT(git_index_write(index.get()));
  return {};
}

// Commits the index as stored on disk and ignores unstaged edits. It needs an existing HEAD commit
// as parent, so it cannot make the first commit of a repository.
BranchResult<void> commit_index(const std::string& message) {
  OPEN_OR_RETURN(repo);
  git_signature* sig = nullptr;
  TRY_GIT(git_signature_default(&sig, repo));
  Signature sig_owned(sig);
  git_index* raw = nullptr;
  TRY_GIT(git_repository_index(&raw, repo));
  Index index(raw);
  git_oid tree_id;
  // Fails while the index still holds conflict entries.
  TRY_GIT(git_index_write_tree(&tree_id, index.get()));
  git_tree* tree = nullptr;
  TRY_GIT(git_tree_lookup(&tree, repo, &tree_id));
  Tree tree_owned(tree);
  auto parent = head_commit(repo);
  if (!parent) return std::unexpected(parent.error());
  const git_commit* parents[] = {parent->get()};
  git_oid id;
  TRY_GIT(git_commit_create(&id, repo, "HEAD", sig, sig, nullptr, message.c_str(), tree, 1, parents));
  return {};
}

// Lists the commits of local main that origin's main, as last fetched, does not contain. The
// current branch plays no part.
BranchResult<std::string> list_unmerged_main_commits() {
  OPEN_OR_RETURN(repo);
  git_oid local, remote;
  TRY_GIT(git_reference_name_to_id(&local, repo, "refs/heads/main"));
  // Without a remote-tracking main the local tip stands in for it; the walk then hides its own
  // starting point and the result is empty.
  if (git_reference_name_to_id(&remote, repo, "refs/remotes/origin/main") != 0) git_oid_cpy(&remote, &local);
  git_revwalk* raw = nullptr;
  TRY_GIT(git_revwalk_new(&raw, repo));
  Walk walk(raw);
  TRY_GIT(git_revwalk_push(walk.get(), &local));
  // Hides the remote tip and all its ancestors, which leaves only what local main has in addition.
  TRY_GIT(git_revwalk_hide(walk.get(), &remote));
  std::vector<std::string> lines;
  git_oid id;
  for (;;) {
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) return std::unexpected(git_failure());
    git_commit* commit = nullptr;
    TRY_GIT(git_commit_lookup(&commit, repo, &id));
    Commit owned(commit);
    // Room for the full hexadecimal id and its terminating zero.
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &id);
    const char* summary = git_commit_summary(commit);
    // Seven digits of the id, a blank and the summary, as in "a1b2c3d Fix typo". A summary that is
    // missing or not valid UTF-8 leaves the id and the blank.
    std::string line = std::string(hex, 7) + " ";
    if (summary && text::is_valid_utf8(summary)) line += summary;
    lines.push_back(std::move(line));
  }
  return text::join(lines, "\n");
}

}  // namespace halvo::branch
