#include "domains/admin/code_analysis/code_scalability/analysis/function_pool.h"

#include <algorithm>

#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"

namespace halvo::code_scalability {

FunctionPool::FunctionPool(const time::Clock& clock, double threshold, PairMeasure measure)
    : clock_(&clock),
      threshold_(threshold),
      measure_(measure),
      newest_(std::make_unique<std::atomic<std::uint32_t>[]>(kMaxComparedBody + 1)) {
  for (std::size_t length = 0; length <= kMaxComparedBody; ++length)
    newest_[length].store(kNoBody, std::memory_order_relaxed);
}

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
  if (!b.is_duplicate() && b.best >= threshold_) {
    b.duplicate.store(true, std::memory_order_relaxed);
    duplicate_places_ += b.places;
    if (b.slot != kNoBody) {
      Bucket& bucket = by_length_[b.text.size()];
      bucket.open[b.slot] = static_cast<std::int64_t>(b.slot) - 1;
      --bucket.open_count;
    }
  }
}

// The largest step from `a`, down (or up), that still leads to a comparable length,
// for every length at once. Comparability falls off monotonically with the distance on
// either side.
std::size_t FunctionPool::reach(std::size_t a, bool up) {
  static const std::vector<std::array<std::uint16_t, 2>> steps = [] {
    std::vector<std::array<std::uint16_t, 2>> out(kMaxComparedBody + 1);
    for (std::size_t length = 0; length <= kMaxComparedBody; ++length)
      for (const bool upwards : {false, true}) {
        auto ok = [&](std::size_t step) {
          if (upwards) return length + step <= kMaxComparedBody && comparable_lengths(length, length + step);
          return step <= length && comparable_lengths(length, length - step);
        };
        std::size_t good = 0, bad = kMaxComparedBody + 1;
        while (bad - good > 1) {
          const std::size_t mid = good + (bad - good) / 2;
          (ok(mid) ? good : bad) = mid;
        }
        out[length][upwards ? 1 : 0] = static_cast<std::uint16_t>(good);
      }
    return out;
  }();
  return steps[a][up ? 1 : 0];
}

template <class Visit>
bool FunctionPool::for_each_length(std::size_t a, Visit&& visit) {
  if (!visit(a)) return false;
  const std::size_t below = reach(a, false), above = reach(a, true);
  for (std::size_t step = 1; step <= std::max(below, above); ++step) {
    if (step <= below && !visit(a - step)) return false;
    if (step <= above && !visit(a + step)) return false;
  }
  return true;
}

// Lengths nearest to the new body's first; once the body is known to be a
// duplicate only bodies not yet known as such are worth comparing. Of each bucket
// only the places of bodies compared before this one count: those after were
// entered ahead of it, are newer, and are all still open (nothing raises a body
// before its own walk). The walk meets the others in the order of its pair job's
// places (each older body once, skipped or not), so the job's measures stand for
// the comparisons at those places; the clock is read before each comparison the
// walk makes itself.
void FunctionPool::compare_new(std::uint32_t id, std::chrono::steady_clock::time_point deadline) {
  Body& self = bodies_[id];
  const std::size_t a = self.text.size();
  const PairJob* job = nullptr;
  if (self.job != kNoBody) {
    measure_job(self.job);
    job = &jobs_[self.job];
  }
  std::size_t compared = 0;
  std::size_t place = 0;     // the walk's place of the next bucket's newest body
  std::uint32_t next_hit = 0;  // the first of the job's hits at or after the place looked at
  auto measured = [&](std::size_t at) {
    return job != nullptr && at < job->count && (job->measured[at / 64] >> (at % 64) & 1) != 0;
  };
  auto try_bucket = [&](std::size_t length) {
    if (length >= by_length_.size()) return true;
    auto& bucket = by_length_[length];
    const std::size_t older = bucket.compared;
    const std::size_t first = place;
    place += older;
    const std::size_t ahead = bucket.ids.size() - older;
    if (self.is_duplicate() && bucket.open_count == ahead) return compared < kMaxComparisons;
    for (auto pos = static_cast<std::int64_t>(older) - 1; pos >= 0; --pos) {
      if (compared >= kMaxComparisons) return false;
      // A duplicate is compared only with bodies not yet known as duplicates.
      if (self.is_duplicate() && (pos = bucket.open_at_or_before(pos)) < 0) break;
      const std::uint32_t other = bucket.ids[static_cast<std::size_t>(pos)];
      const std::size_t at = first + (older - 1 - static_cast<std::size_t>(pos));
      double s = 0.0;
      bool reached;
      if (measured(at)) {
        while (next_hit < job->hits && job->hit_at[next_hit] < at) ++next_hit;
        reached = next_hit < job->hits && job->hit_at[next_hit] == at;
        if (reached) s = job->hit_similarity[next_hit];
      } else {
        if (clock_->monotonic() > deadline) return false;
        s = pair_similarity(self.ready, bodies_[other].ready, threshold_, measure_);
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
  if (a <= kMaxComparedBody) for_each_length(a, try_bucket);
}

// Only the body's number goes into its job: the job finds the bodies older than it along
// the lengths' lists itself.
void FunctionPool::set_out_job(std::uint32_t id) {
  if (!jobs_.make_room(job_count_)) return;
  jobs_[job_count_].body = id;
  bodies_[id].job = static_cast<std::uint32_t>(job_count_);
  ++job_count_;
  jobs_out_.store(job_count_, std::memory_order_release);
}

// The walk of compare_new while the body is not a duplicate, over the bodies older than
// it: along each length's list from its newest body, those entered since passed over.
void FunctionPool::measure(PairJob& job) const {
  const Body& self = *body_at_[job.body];
  std::uint32_t at = 0;
  bool alike = false;  // a pair reached the threshold: the body is a duplicate from there on
  for_each_length(self.text.size(), [&](std::size_t length) {
    for (std::uint32_t id = newest_[length].load(std::memory_order_acquire); id != kNoBody;) {
      const Body& other = *body_at_[id];
      const std::uint32_t older = other.older;
      if (id < job.body) {
        if (at == kJobPairs) return false;
        // Known as a duplicate now, it is one when the walk comes to it.
        if (!alike || !other.is_duplicate()) {
          const double s = pair_similarity(self.ready, other.ready, threshold_, measure_);
          bool kept = true;
          if (s >= threshold_) {
            alike = true;
            kept = job.hits < kKeptHits;
            if (kept) {
              job.hit_at[job.hits] = static_cast<std::uint16_t>(at);
              job.hit_similarity[job.hits++] = s;
            }
          }
          if (kept) job.measured[at / 64] |= std::uint64_t{1} << (at % 64);
        }
        ++at;
      }
      id = older;
    }
    return true;
  });
  job.count = at;
  job.done.store(true, std::memory_order_release);
  job.done.notify_all();  // no system call while the pool's thread does not wait for it
}

void FunctionPool::measure_pending_pairs() {
  std::size_t k = jobs_taken_.load();
  while (k < jobs_out_.load(std::memory_order_acquire)) {
    if (!jobs_taken_.compare_exchange_weak(k, k + 1)) continue;
    measure(jobs_[k]);
    k = jobs_taken_.load();
  }
}

// The signal is read before looking for jobs, so that jobs set out after the look change
// it and the wait returns at once.
void FunctionPool::measure_until_closed() {
  for (;;) {
    const std::uint32_t seen = jobs_signal_.load();
    if (jobs_closed_.load()) return;
    measure_pending_pairs();
    jobs_signal_.wait(seen);
  }
}

void FunctionPool::close_jobs() {
  jobs_closed_.store(true);
  jobs_signal_.fetch_add(1);
  jobs_signal_.notify_all();
}

// Jobs are taken in the order they were set out, so job k is taken by the time the
// ones before it are; those the workers did not take yet are measured here. While
// another thread measures job k, this one measures the jobs after it.
void FunctionPool::measure_job(std::size_t k) {
  std::size_t next = jobs_taken_.load();
  while (next <= k) {
    if (!jobs_taken_.compare_exchange_weak(next, next + 1)) continue;
    measure(jobs_[next]);
    next = jobs_taken_.load();
  }
  const PairJob& job = jobs_[k];
  while (!job.done.load(std::memory_order_acquire)) {
    next = jobs_taken_.load();
    if (next < jobs_out_.load(std::memory_order_acquire) && jobs_taken_.compare_exchange_weak(next, next + 1))
      measure(jobs_[next]);
    else
      job.done.wait(false, std::memory_order_acquire);
  }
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
        Body& body = bodies_.emplace_back();
        body.text = std::move(f.body);
        body.ready.reset_shared(body.text);
        const std::size_t length = body.text.size();
        if (body_at_.make_room(fn.body)) {
          body_at_[fn.body] = &body;
          body.older = newest_[length].load(std::memory_order_relaxed);
          newest_[length].store(fn.body, std::memory_order_release);
          set_out_job(fn.body);
        }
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
    jobs_signal_.fetch_add(1);
    jobs_signal_.notify_all();  // no system call while no measurer waits
  }
  return handles;
}

// The first function with a body is the body's own walk; each further one a copy.
void FunctionPool::compare_file(const std::vector<std::size_t>& handles, std::chrono::milliseconds budget) {
  const auto deadline = clock_->monotonic() + budget;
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
    if (b.is_duplicate()) ++duplicate_places_;
    if (b.functions == 2) raise(id, text_similarity(b.text, b.text));  // its first copy
  }
}

void FunctionPool::add_again(const std::vector<std::size_t>& handles) {
  for (std::size_t h : handles) {
    const std::uint32_t id = functions_[h].body;
    if (id == kNoBody) continue;
    ++bodies_[id].places;
    if (bodies_[id].is_duplicate()) ++duplicate_places_;
  }
}

bool FunctionPool::is_duplicate(std::size_t handle) const {
  const std::uint32_t id = functions_[handle].body;
  return id != kNoBody && bodies_[id].is_duplicate();
}

DuplicateFunction FunctionPool::record(std::size_t handle) const {
  const Function& fn = functions_[handle];
  const Body& b = bodies_[fn.body];
  return duplicate_record(fn.name, fn.line, b.text, paths_[fn.path], b.best);
}

}  // namespace halvo::code_scalability
