#pragma once
// The functions a run's function scan has found so far, across all files, and
// which of them are duplicates: a function counts as one when its body is as
// similar to another function's body as the threshold asks (text similarity,
// between bodies of comparable length). Identical bodies are grouped, so a
// body copied into many files costs one comparison set.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/analysis/compared_text.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "support/time/clock.h"

namespace halvo::code_scalability {

class FunctionPool {
 public:
  // At most this many bodies are compared with each new one.
  static constexpr std::size_t kMaxComparisons = 256;

  // The budgets of the comparisons are measured on `clock`'s monotonic time.
  FunctionPool(const time::Clock& clock, double threshold, PairMeasure measure = PairMeasure::bounded);

  // Adds the functions of one file, each compared with the bodies found
  // before it (also those of this file) until `budget` is spent. Returns the
  // functions' handles in text order; each stands in the result once.
  std::vector<std::size_t> add_file(std::string path, std::vector<FoundFunction> functions,
                                    std::chrono::milliseconds budget);
  // add_file in two steps, so that the comparisons can be measured ahead on other
  // threads: enter_file takes the functions in and sets out the first comparisons
  // of each new body as a pair job; compare_file then makes the comparisons, as
  // add_file would have at the time of enter_file. Files are compared in the order
  // they were entered; entering may run ahead of comparing.
  std::vector<std::size_t> enter_file(std::string path, std::vector<FoundFunction> functions);
  void compare_file(const std::vector<std::size_t>& handles, std::chrono::milliseconds budget);
  // Measures pair jobs set out by enter_file until none is left; safe on any thread
  // while the pool's own thread goes on entering and comparing. A job no thread took
  // by the time its file is compared is measured then, on the pool's own thread.
  void measure_pending_pairs();
  // Measures pair jobs as they are set out until close_jobs is called (on any thread).
  void measure_until_closed();
  void close_jobs();
  // Lets the given functions stand in the result once more (a scan repeated).
  void add_again(const std::vector<std::size_t>& handles);

  bool is_duplicate(std::size_t handle) const;
  // How many places in the result stand for duplicates now.
  std::size_t duplicate_places() const { return duplicate_places_; }
  // The record of a duplicate: its own location, the best similarity found.
  DuplicateFunction record(std::size_t handle) const;

 private:
  static constexpr std::uint32_t kNoBody = UINT32_MAX;
  static constexpr std::size_t kMaxComparedBody = 5000;  // the longest body the duplicate search compares
  struct Body {
    std::string text;
    ComparedText ready;       // the text made ready for its pairs, once in its place
    double best = -1.0;       // highest similarity to another function's body
    std::size_t places = 0;   // places in the result of functions with this body
    std::size_t functions = 0;
    std::atomic<bool> duplicate{false};  // set on the pool's own thread only; pair jobs read it
    std::uint32_t slot = kNoBody;   // its place in its length's bucket, once there
    std::uint32_t job = kNoBody;    // its pair job
    std::uint32_t older = kNoBody;  // the body of the same length entered before it
    bool is_duplicate() const { return duplicate.load(std::memory_order_relaxed); }
  };
  // The distinct bodies of one byte length, in the order they came, and for each
  // place the nearest place at or before it whose body is not yet a duplicate
  // (itself when its body is not; -1 when there is none), kept with path
  // halving, so a walk that passes over duplicates jumps them.
  struct Bucket {
    std::vector<std::uint32_t> ids;
    std::vector<std::int64_t> open;
    std::size_t open_count = 0;  // places whose body is not yet a duplicate
    std::size_t compared = 0;    // leading places whose bodies have been compared; the others,
                                 // entered ahead, are newer than the body being compared
    std::int64_t open_at_or_before(std::int64_t pos);
  };
  // Items by number in chunks that never move: other threads may read the items
  // published to them while more are added.
  template <class T>
  class Chunks {
   public:
    static constexpr std::size_t kChunk = 1024;
    static constexpr std::size_t kMaxChunks = 4096;  // 4 million items
    // Makes room for item k, every item before it having room; false beyond the last chunk.
    bool make_room(std::size_t k) {
      if (k >= kChunk * kMaxChunks) return false;
      auto& chunk = chunks_[k / kChunk];
      if (!chunk) chunk = std::make_unique<T[]>(kChunk);
      return true;
    }
    T& operator[](std::size_t k) { return chunks_[k / kChunk][k % kChunk]; }
    const T& operator[](std::size_t k) const { return chunks_[k / kChunk][k % kChunk]; }

   private:
    std::unique_ptr<std::unique_ptr<T[]>[]> chunks_ = std::make_unique<std::unique_ptr<T[]>[]>(kMaxChunks);
  };
  // The pairs of a new body as its walk meets them, measured ahead: the first kJobPairs
  // places of the walk (all it can take while the body is not a duplicate). Once one
  // reaches the threshold the body is a duplicate, and the walk passes over the bodies
  // known as duplicates by then: those the job sees as such already are left out.
  static constexpr std::size_t kJobPairs = kMaxComparisons;
  static constexpr std::size_t kKeptHits = 8;  // a pair alike beyond them is left to the walk
  struct PairJob {
    std::uint32_t body = kNoBody;
    std::uint32_t count = 0;  // places of the walk the job covers
    std::array<std::uint64_t, kJobPairs / 64> measured{};  // by place: the pair's measure is known
    std::uint32_t hits = 0;  // the measured pairs that reach the threshold, by place
    std::array<std::uint16_t, kKeptHits> hit_at{};
    std::array<double, kKeptHits> hit_similarity{};
    std::atomic<bool> done{false};
  };
  struct Function {
    std::uint32_t path = 0;
    std::string name;
    std::uint64_t line = 1;
    std::uint32_t body = kNoBody;  // kNoBody: too long to compare
  };

  void raise(std::uint32_t body, double similarity);
  static std::size_t reach(std::size_t length, bool up);
  // Calls visit(length) for the lengths a walk from a body of `length` meets, nearest
  // first, until it returns false; false then.
  template <class Visit>
  static bool for_each_length(std::size_t length, Visit&& visit);
  void compare_new(std::uint32_t body, std::chrono::steady_clock::time_point deadline);
  void set_out_job(std::uint32_t body);
  // Measures the pending jobs up to job k, then waits for job k (another thread's),
  // measuring later ones meanwhile.
  void measure_job(std::size_t k);
  void measure(PairJob& job) const;

  const time::Clock* clock_;
  double threshold_;
  PairMeasure measure_;
  std::vector<std::string> paths_;
  std::deque<Body> bodies_;  // stable addresses: by_text_ views into them
  std::unordered_map<std::string_view, std::uint32_t> by_text_;
  std::vector<Bucket> by_length_;  // distinct bodies by byte length
  // The same for the pair jobs: for each length its newest body, each body naming the one
  // before it (`older`), reached through body_at_.
  std::unique_ptr<std::atomic<std::uint32_t>[]> newest_;
  Chunks<const Body*> body_at_;
  std::vector<Function> functions_;
  // What the files' scans leave over (bodies already known, or too long), made on the
  // blocking workers: freed while the workers are still at work, each would wait for the
  // heap of the worker that made it, so it goes with the pool.
  std::vector<std::vector<FoundFunction>> spent_;
  std::size_t duplicate_places_ = 0;
  // A job is read by other threads once `jobs_out_` counts it.
  Chunks<PairJob> jobs_;
  std::size_t job_count_ = 0;
  std::atomic<std::size_t> jobs_out_{0};
  std::atomic<std::size_t> jobs_taken_{0};
  // Counts the times jobs were set out or closed, for measurers to wait on: the pool's
  // thread never waits for them.
  std::atomic<std::uint32_t> jobs_signal_{0};
  std::atomic<bool> jobs_closed_{false};
};

}  // namespace halvo::code_scalability
