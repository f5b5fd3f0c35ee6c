#include "domains/admin/scripts/code_scalability/analysis/function_pool.h"

#include <algorithm>
#include <thread>

#include "domains/admin/scripts/code_scalability/analysis/text_similarity.h"

namespace halvo::code_scalability {
namespace {

constexpr std::size_t kMaxComparedBody = 5000;  // the longest body the duplicate search compares

}  // namespace

std::int64_t FunctionPool::Bucket::open_at_or_before(std::int64_t pos) {
  while (pos >= 0 && open[pos] != pos) {
    const std::int64_t next = open[pos];
    if (next >= 0) open[pos] = open[next];
    pos = next;
  }
  return pos;
}

void FunctionPool::raise(std::uint32_t id, double similarity) {
  Body& b = bodies_[id];
  b.best = std::max(b.best, similarity);
  if (!b.duplicate && b.best >= threshold_) {
    b.duplicate = true;
    duplicate_places_ += b.places;
    if (b.slot != kNoBody) {
      Bucket& bucket = by_length_[b.text.size()];
      bucket.open[b.slot] = static_cast<std::int64_t>(b.slot) - 1;
      --bucket.open_count;
    }
  }
}

// The largest step from `a`, down (or up), that still leads to a comparable length.
// Comparability falls off monotonically with the distance on either side.
std::size_t FunctionPool::reach(std::size_t a, bool up) {
  auto ok = [&](std::size_t step) {
    if (up) return a + step <= kMaxComparedBody && comparable_lengths(a, a + step);
    return step <= a && comparable_lengths(a, a - step);
  };
  std::size_t good = 0, bad = kMaxComparedBody + 1;
  while (bad - good > 1) {
    const std::size_t mid = good + (bad - good) / 2;
    (ok(mid) ? good : bad) = mid;
  }
  return good;
}

// Lengths nearest to the new body's first; once the body is known to be a
// duplicate only bodies not yet known as such are worth comparing. The clock
// is read before each comparison. Of each bucket only the places of bodies
// compared before this one count: those after were entered ahead of it, are
// newer, and are all still open (nothing raises a body before its own walk).
// While the body is not a duplicate, its walk meets the others in the order its
// pair job set out, so the job's measures stand for its first comparisons.
void FunctionPool::compare_new(std::uint32_t id, std::chrono::steady_clock::time_point deadline) {
  const std::size_t a = bodies_[id].text.size();
  const PairJob* job = nullptr;
  if (bodies_[id].job != kNoBody) {
    measure_job(bodies_[id].job);
    job = &job_at(bodies_[id].job);
  }
  std::size_t compared = 0;
  auto try_bucket = [&](std::size_t length) {
    if (length >= by_length_.size()) return true;
    auto& bucket = by_length_[length];
    const std::size_t ahead = bucket.ids.size() - bucket.compared;
    if (bodies_[id].duplicate && bucket.open_count == ahead) return compared < kMaxComparisons;
    for (auto pos = static_cast<std::int64_t>(bucket.compared) - 1; pos >= 0; --pos) {
      if (compared >= kMaxComparisons) return false;
      // A duplicate is compared only with bodies not yet known as duplicates.
      if (bodies_[id].duplicate && (pos = bucket.open_at_or_before(pos)) < 0) break;
      if (std::chrono::steady_clock::now() > deadline) return false;
      const std::uint32_t other = bucket.ids[static_cast<std::size_t>(pos)];
      double s;
      bool reached;
      if (job != nullptr && !bodies_[id].duplicate && compared < job->count) {
        reached = compared == job->hit;
        s = job->similarity;
      } else {
        s = pair_similarity(bodies_[id].ready, bodies_[other].ready, threshold_, measure_);
        reached = s >= threshold_;
      }
      ++compared;
      if (reached) {
        raise(id, s);
        raise(other, s);
      }
    }
    return true;
  };
  if (a > kMaxComparedBody || !try_bucket(a)) return;
  const std::size_t below = reach(a, false), above = reach(a, true);
  for (std::size_t step = 1; step <= std::max(below, above); ++step) {
    if (step <= below && !try_bucket(a - step)) return;
    if (step <= above && !try_bucket(a + step)) return;
  }
}

// The new body's first comparisons as its walk will make them, before the body is in
// its bucket: every body there now is older, and none is skipped while the new one is
// not a duplicate.
void FunctionPool::set_out_job(std::uint32_t id) {
  if (jobs_ >= kJobChunk * kMaxJobChunks) return;
  const std::size_t a = bodies_[id].text.size();
  if (a > kMaxComparedBody) return;
  auto& chunk = job_chunks_[jobs_ / kJobChunk];
  if (!chunk) chunk.reset(new PairJob[kJobChunk]);  // not zeroed: a job is written before it is read
  PairJob& job = job_at(jobs_);
  job.body = &bodies_[id].ready;
  job.count = 0;
  auto take = [&](std::size_t length) {
    if (length >= by_length_.size()) return true;
    const auto& ids = by_length_[length].ids;
    for (auto pos = ids.size(); pos-- > 0;) {
      if (job.count == kJobPairs) return false;
      job.others[job.count++] = &bodies_[ids[pos]].ready;
    }
    return true;
  };
  if (take(a)) {
    const std::size_t below = reach(a, false), above = reach(a, true);
    for (std::size_t step = 1; step <= std::max(below, above); ++step) {
      if (step <= below && !take(a - step)) break;
      if (step <= above && !take(a + step)) break;
    }
  }
  if (job.count == 0) return;
  bodies_[id].job = static_cast<std::uint32_t>(jobs_);
  ++jobs_;
  jobs_out_.store(jobs_, std::memory_order_release);
}

void FunctionPool::measure(PairJob& job) const {
  job.hit = job.count;
  for (std::uint32_t c = 0; c < job.count; ++c) {
    const double s = pair_similarity(*job.body, *job.others[c], threshold_, measure_);
    if (s >= threshold_) {
      job.hit = c;
      job.similarity = s;
      break;
    }
  }
  job.done.store(true, std::memory_order_release);
}

void FunctionPool::measure_pending_pairs() {
  std::size_t k = jobs_taken_.load();
  while (k < jobs_out_.load(std::memory_order_acquire)) {
    if (!jobs_taken_.compare_exchange_weak(k, k + 1)) continue;
    measure(job_at(k));
    k = jobs_taken_.load();
  }
}

void FunctionPool::measure_until_closed() {
  for (;;) {
    measure_pending_pairs();
    std::unique_lock lock(jobs_mutex_);
    jobs_set_out_.wait(lock, [&] { return jobs_closed_ || jobs_taken_.load() < jobs_out_.load(); });
    if (jobs_closed_) return;
  }
}

void FunctionPool::close_jobs() {
  {
    std::lock_guard lock(jobs_mutex_);
    jobs_closed_ = true;
  }
  jobs_set_out_.notify_all();
}

// Jobs are taken in the order they were set out, so job k is taken by the time the
// ones before it are; those the workers did not take yet are measured here.
void FunctionPool::measure_job(std::size_t k) {
  std::size_t next = jobs_taken_.load();
  while (next <= k) {
    if (!jobs_taken_.compare_exchange_weak(next, next + 1)) continue;
    measure(job_at(next));
    next = jobs_taken_.load();
  }
  const PairJob& job = job_at(k);
  while (!job.done.load(std::memory_order_acquire)) std::this_thread::yield();
}

std::vector<std::size_t> FunctionPool::add_file(std::string path, std::vector<FoundFunction> found,
                                                std::chrono::milliseconds budget) {
  auto handles = enter_file(std::move(path), std::move(found));
  compare_file(handles, budget);
  return handles;
}

std::vector<std::size_t> FunctionPool::enter_file(std::string path, std::vector<FoundFunction> found) {
  const auto path_id = static_cast<std::uint32_t>(paths_.size());
  paths_.push_back(std::move(path));
  std::vector<std::size_t> handles;
  handles.reserve(found.size());
  for (auto& f : found) {
    Function fn{.path = path_id, .name = std::move(f.name), .line = f.line};
    if (f.body.size() <= kMaxComparedBody) {
      auto it = by_text_.find(f.body);
      if (it != by_text_.end()) {
        fn.body = it->second;
      } else {
        fn.body = static_cast<std::uint32_t>(bodies_.size());
        bodies_.push_back(Body{.text = std::move(f.body)});
        bodies_.back().ready.reset_shared(bodies_.back().text);
        set_out_job(fn.body);
        Body& body = bodies_.back();
        const std::size_t length = body.text.size();
        if (by_length_.size() <= length) by_length_.resize(length + 1);
        Bucket& bucket = by_length_[length];
        body.slot = static_cast<std::uint32_t>(bucket.ids.size());
        bucket.ids.push_back(fn.body);
        bucket.open.push_back(body.slot);
        ++bucket.open_count;
        by_text_.emplace(body.text, fn.body);
      }
    }
    handles.push_back(functions_.size());
    functions_.push_back(std::move(fn));
  }
  spent_.push_back(std::move(found));
  if (jobs_out_.load(std::memory_order_relaxed) > jobs_taken_.load()) {
    // Through the lock, so that no measurer looks for jobs between their publication and
    // its wait.
    { std::lock_guard lock(jobs_mutex_); }
    jobs_set_out_.notify_all();
  }
  return handles;
}

// The first function with a body is the body's own walk; each further one a copy.
void FunctionPool::compare_file(const std::vector<std::size_t>& handles, std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (std::size_t h : handles) {
    const std::uint32_t id = functions_[h].body;
    if (id == kNoBody) continue;
    Body& b = bodies_[id];
    if (b.functions == 0) {
      b.functions = 1;
      b.places = 1;
      compare_new(id, deadline);
      ++by_length_[b.text.size()].compared;
      continue;
    }
    ++b.functions;
    ++b.places;
    if (b.duplicate) ++duplicate_places_;
    if (b.functions == 2) raise(id, text_similarity(b.text, b.text));  // its first copy
  }
}

void FunctionPool::add_again(const std::vector<std::size_t>& handles) {
  for (std::size_t h : handles) {
    const std::uint32_t id = functions_[h].body;
    if (id == kNoBody) continue;
    ++bodies_[id].places;
    if (bodies_[id].duplicate) ++duplicate_places_;
  }
}

bool FunctionPool::is_duplicate(std::size_t handle) const {
  const std::uint32_t id = functions_[handle].body;
  return id != kNoBody && bodies_[id].duplicate;
}

DuplicateFunction FunctionPool::record(std::size_t handle) const {
  const Function& fn = functions_[handle];
  const Body& b = bodies_[fn.body];
  return duplicate_record(fn.name, fn.line, b.text, paths_[fn.path], b.best);
}

}  // namespace halvo::code_scalability
