// libgit2, opened at the first repository call (support/lazy_library.h):
// the functions the branch commands call, defined here under libgit2's own
// names.
#include <git2.h>

#include "domains/admin/scripts/git/branch/core/libgit2_library.h"
#include "library_sonames.h"

namespace halvo::branch {

// Gives access to the single LazyLibrary object that all the forwards below share, so that libgit2
// is opened once for them and not per function. The object lives inside the function and is
// returned by reference; callers must not copy it or expect a separate instance.
lazy_library::LazyLibrary& libgit2_library() {
  // constinit makes the compiler insist that the object is set up at compile time. No constructor
  // code runs at start-up or on the first call, so a forward can be used even while other static
  // objects are being initialised. Giving LazyLibrary a constructor that cannot run at compile
  // time would break the build here. The library's file name comes from library_sonames.h, so that
  // it is not repeated in this code.
  static constinit lazy_library::LazyLibrary library{HALVO_SONAME_GIT2};
  return library;
}

}  // namespace halvo::branch

namespace {
using halvo::branch::libgit2_library;
}  // namespace

// Each entry gives the library, the return type, the function's name, its parameters and then the
// same parameters as bare arguments. The types must agree with git2.h, which the callers are
// compiled against. The arguments must keep the parameters' order: in git_graph_ahead_behind,
// exchanging ahead and behind would still compile, both being size_t*, but would report the two
// counts the wrong way round. A newly used libgit2 function needs an entry of its own; the list is
// alphabetical. Ownership stays as libgit2 defines it, so objects obtained through a forward are
// released through the matching free function.
HALVO_FORWARD(libgit2_library(), void, git_annotated_commit_free, (git_annotated_commit* commit), (commit))
HALVO_FORWARD(libgit2_library(), int, git_annotated_commit_from_fetchhead,
              (git_annotated_commit** out, git_repository* repo, const char* branch_name, const char* remote_url,
               const git_oid* id),
              (out, repo, branch_name, remote_url, id))
HALVO_FORWARD(libgit2_library(), int, git_annotated_commit_from_ref,
              (git_annotated_commit** out, git_repository* repo, const git_reference* ref),
              (out, repo, ref))
HALVO_FORWARD(libgit2_library(), const git_oid*, git_annotated_commit_id,
              (const git_annotated_commit* commit),
              (commit))
HALVO_FORWARD(libgit2_library(), int, git_branch_create,
              (git_reference** out, git_repository* repo, const char* branch_name, const git_commit* target, int force),
              (out, repo, branch_name, target, force))
HALVO_FORWARD(libgit2_library(), int, git_branch_delete, (git_reference* branch), (branch))
HALVO_FORWARD(libgit2_library(), void, git_branch_iterator_free, (git_branch_iterator* iter), (iter))
HALVO_FORWARD(libgit2_library(), int, git_branch_iterator_new,
              (git_branch_iterator** out, git_repository* repo, git_branch_t list_flags),
              (out, repo, list_flags))
HALVO_FORWARD(libgit2_library(), int, git_branch_lookup,
              (git_reference** out, git_repository* repo, const char* branch_name, git_branch_t branch_type),
              (out, repo, branch_name, branch_type))
HALVO_FORWARD(libgit2_library(), int, git_branch_name, (const char** out, const git_reference* ref), (out, ref))
HALVO_FORWARD(libgit2_library(), int, git_branch_next,
              (git_reference** out, git_branch_t* out_type, git_branch_iterator* iter),
              (out, out_type, iter))
HALVO_FORWARD(libgit2_library(), int, git_branch_upstream,
              (git_reference** out, const git_reference* branch),
              (out, branch))
HALVO_FORWARD(libgit2_library(), void, git_buf_dispose, (git_buf* buffer), (buffer))
HALVO_FORWARD(libgit2_library(), int, git_checkout_tree,
              (git_repository* repo, const git_object* treeish, const git_checkout_options* opts),
              (repo, treeish, opts))
HALVO_FORWARD(libgit2_library(), int, git_commit_create,
              (git_oid* id, git_repository* repo, const char* update_ref, const git_signature* author,
               const git_signature* committer, const char* message_encoding, const char* message, const git_tree* tree,
               size_t parent_count, const git_commit* parents[]),
              (id, repo, update_ref, author, committer, message_encoding, message, tree, parent_count, parents))
HALVO_FORWARD(libgit2_library(), void, git_commit_free, (git_commit* commit), (commit))
HALVO_FORWARD(libgit2_library(), const git_oid*, git_commit_id, (const git_commit* commit), (commit))
HALVO_FORWARD(libgit2_library(), int, git_commit_lookup,
              (git_commit** commit, git_repository* repo, const git_oid* id),
              (commit, repo, id))
HALVO_FORWARD(libgit2_library(), const char*, git_commit_summary, (git_commit* commit), (commit))
HALVO_FORWARD(libgit2_library(), int, git_commit_tree,
              (git_tree** tree_out, const git_commit* commit),
              (tree_out, commit))
HALVO_FORWARD(libgit2_library(), int, git_credential_ssh_key_from_agent,
              (git_credential** out, const char* username),
              (out, username))
HALVO_FORWARD(libgit2_library(), const git_error*, git_error_last, (), ())
HALVO_FORWARD(libgit2_library(), int, git_error_set_str, (int error_class, const char* string), (error_class, string))
HALVO_FORWARD(libgit2_library(), int, git_graph_ahead_behind,
              (size_t* ahead, size_t* behind, git_repository* repo, const git_oid* local, const git_oid* upstream),
              (ahead, behind, repo, local, upstream))
HALVO_FORWARD(libgit2_library(), int, git_graph_descendant_of,
              (git_repository* repo, const git_oid* commit, const git_oid* ancestor),
              (repo, commit, ancestor))
HALVO_FORWARD(libgit2_library(), int, git_index_add_all,
              (git_index* index, const git_strarray* pathspec, unsigned int flags, git_index_matched_path_cb callback,
               void* payload),
              (index, pathspec, flags, callback, payload))
HALVO_FORWARD(libgit2_library(), void, git_index_conflict_iterator_free,
              (git_index_conflict_iterator* iterator),
              (iterator))
HALVO_FORWARD(libgit2_library(), int, git_index_conflict_iterator_new,
              (git_index_conflict_iterator** iterator_out, git_index* index),
              (iterator_out, index))
HALVO_FORWARD(libgit2_library(), int, git_index_conflict_next,
              (const git_index_entry** ancestor_out, const git_index_entry** our_out, const git_index_entry** their_out,
               git_index_conflict_iterator* iterator),
              (ancestor_out, our_out, their_out, iterator))
HALVO_FORWARD(libgit2_library(), void, git_index_free, (git_index* index), (index))
HALVO_FORWARD(libgit2_library(), int, git_index_has_conflicts, (const git_index* index), (index))
HALVO_FORWARD(libgit2_library(), int, git_index_update_all,
              (git_index* index, const git_strarray* pathspec, git_index_matched_path_cb callback, void* payload),
              (index, pathspec, callback, payload))
HALVO_FORWARD(libgit2_library(), int, git_index_write, (git_index* index), (index))
HALVO_FORWARD(libgit2_library(), int, git_index_write_tree, (git_oid* out, git_index* index), (out, index))
HALVO_FORWARD(libgit2_library(), int, git_libgit2_init, (), ())
HALVO_FORWARD(libgit2_library(), int, git_merge,
              (git_repository* repo, const git_annotated_commit** their_heads, size_t their_heads_len,
               const git_merge_options* merge_opts, const git_checkout_options* checkout_opts),
              (repo, their_heads, their_heads_len, merge_opts, checkout_opts))
HALVO_FORWARD(libgit2_library(), int, git_merge_analysis,
              (git_merge_analysis_t* analysis_out, git_merge_preference_t* preference_out, git_repository* repo,
               const git_annotated_commit** their_heads, size_t their_heads_len),
              (analysis_out, preference_out, repo, their_heads, their_heads_len))
HALVO_FORWARD(libgit2_library(), void, git_object_free, (git_object* object), (object))
HALVO_FORWARD(libgit2_library(), int, git_oid_cpy, (git_oid* out, const git_oid* src), (out, src))
HALVO_FORWARD(libgit2_library(), int, git_oid_equal, (const git_oid* a, const git_oid* b), (a, b))
HALVO_FORWARD(libgit2_library(), char*, git_oid_tostr, (char* out, size_t n, const git_oid* id), (out, n, id))
HALVO_FORWARD(libgit2_library(), void, git_reference_free, (git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), int, git_reference_lookup,
              (git_reference** out, git_repository* repo, const char* name),
              (out, repo, name))
HALVO_FORWARD(libgit2_library(), const char*, git_reference_name, (const git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), int, git_reference_name_to_id,
              (git_oid* out, git_repository* repo, const char* name),
              (out, repo, name))
HALVO_FORWARD(libgit2_library(), int, git_reference_peel,
              (git_object** out, const git_reference* ref, git_object_t type),
              (out, ref, type))
HALVO_FORWARD(libgit2_library(), int, git_reference_set_target,
              (git_reference** out, git_reference* ref, const git_oid* id, const char* log_message),
              (out, ref, id, log_message))
HALVO_FORWARD(libgit2_library(), const char*, git_reference_shorthand, (const git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), const char*, git_reference_symbolic_target, (const git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), const git_oid*, git_reference_target, (const git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), git_reference_t, git_reference_type, (const git_reference* ref), (ref))
HALVO_FORWARD(libgit2_library(), int, git_remote_connect,
              (git_remote* remote, git_direction direction, const git_remote_callbacks* callbacks,
               const git_proxy_options* proxy_opts, const git_strarray* custom_headers),
              (remote, direction, callbacks, proxy_opts, custom_headers))
HALVO_FORWARD(libgit2_library(), int, git_remote_fetch,
              (git_remote* remote, const git_strarray* refspecs, const git_fetch_options* opts,
               const char* reflog_message),
              (remote, refspecs, opts, reflog_message))
HALVO_FORWARD(libgit2_library(), void, git_remote_free, (git_remote* remote), (remote))
HALVO_FORWARD(libgit2_library(), int, git_remote_lookup,
              (git_remote** out, git_repository* repo, const char* name),
              (out, repo, name))
HALVO_FORWARD(libgit2_library(), int, git_remote_ls,
              (const git_remote_head ***out, size_t* size, git_remote* remote),
              (out, size, remote))
HALVO_FORWARD(libgit2_library(), int, git_remote_push,
              (git_remote* remote, const git_strarray* refspecs, const git_push_options* opts),
              (remote, refspecs, opts))
HALVO_FORWARD(libgit2_library(), const char*, git_repository_commondir, (const git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_discover,
              (git_buf* out, const char* start_path, int across_fs, const char* ceiling_dirs),
              (out, start_path, across_fs, ceiling_dirs))
HALVO_FORWARD(libgit2_library(), int, git_repository_fetchhead_foreach,
              (git_repository* repo, git_repository_fetchhead_foreach_cb callback, void* payload),
              (repo, callback, payload))
HALVO_FORWARD(libgit2_library(), void, git_repository_free, (git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_head, (git_reference** out, git_repository* repo), (out, repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_index, (git_index** out, git_repository* repo), (out, repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_is_bare, (const git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_is_worktree, (const git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_open, (git_repository** out, const char* path), (out, path))
HALVO_FORWARD(libgit2_library(), const char*, git_repository_path, (const git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_repository_set_head,
              (git_repository* repo, const char* refname),
              (repo, refname))
HALVO_FORWARD(libgit2_library(), int, git_repository_state_cleanup, (git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), const char*, git_repository_workdir, (const git_repository* repo), (repo))
HALVO_FORWARD(libgit2_library(), int, git_reset,
              (git_repository* repo, const git_object* target, git_reset_t reset_type,
               const git_checkout_options* checkout_opts),
              (repo, target, reset_type, checkout_opts))
HALVO_FORWARD(libgit2_library(), void, git_revwalk_free, (git_revwalk* walk), (walk))
HALVO_FORWARD(libgit2_library(), int, git_revwalk_hide,
              (git_revwalk* walk, const git_oid* commit_id),
              (walk, commit_id))
HALVO_FORWARD(libgit2_library(), int, git_revwalk_new, (git_revwalk** out, git_repository* repo), (out, repo))
HALVO_FORWARD(libgit2_library(), int, git_revwalk_next, (git_oid* out, git_revwalk* walk), (out, walk))
HALVO_FORWARD(libgit2_library(), int, git_revwalk_push, (git_revwalk* walk, const git_oid* id), (walk, id))
HALVO_FORWARD(libgit2_library(), int, git_signature_default, (git_signature** out, git_repository* repo), (out, repo))
HALVO_FORWARD(libgit2_library(), void, git_signature_free, (git_signature* sig), (sig))
HALVO_FORWARD(libgit2_library(), int, git_stash_save,
              (git_oid* out, git_repository* repo, const git_signature* stasher, const char* message, uint32_t flags),
              (out, repo, stasher, message, flags))
HALVO_FORWARD(libgit2_library(), const git_status_entry*, git_status_byindex,
              (git_status_list* statuslist, size_t idx),
              (statuslist, idx))
HALVO_FORWARD(libgit2_library(), size_t, git_status_list_entrycount, (git_status_list* statuslist), (statuslist))
HALVO_FORWARD(libgit2_library(), void, git_status_list_free, (git_status_list* statuslist), (statuslist))
HALVO_FORWARD(libgit2_library(), int, git_status_list_new,
              (git_status_list** out, git_repository* repo, const git_status_options* opts),
              (out, repo, opts))
HALVO_FORWARD(libgit2_library(), void, git_tree_free, (git_tree* tree), (tree))
HALVO_FORWARD(libgit2_library(), int, git_tree_lookup,
              (git_tree** out, git_repository* repo, const git_oid* id),
              (out, repo, id))
