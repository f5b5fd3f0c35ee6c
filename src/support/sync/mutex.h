#pragma once
// The project's mutexes: the standard ones, made known to the thread-safety
// analysis (sync/thread_annotations.h), with a lock for a scope and a
// condition variable that waits with that lock. The standard library's own
// mutex is no capability the analysis knows, so shared state is guarded by
// these.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "support/sync/thread_annotations.h"

namespace halvo::sync {

class HALVO_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() HALVO_ACQUIRE() { mutex_.lock(); }
  void unlock() HALVO_RELEASE() { mutex_.unlock(); }
  bool try_lock() HALVO_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class Lock;
  std::mutex mutex_;
};

// Holds a mutex from its construction to its end; unlock() lets it go for a
// while, lock() takes it again. A CondVar waits with it.
class HALVO_SCOPED_CAPABILITY Lock {
 public:
  explicit Lock(Mutex& mutex) HALVO_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~Lock() HALVO_RELEASE() {}
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() HALVO_ACQUIRE() { lock_.lock(); }
  void unlock() HALVO_RELEASE() { lock_.unlock(); }

 private:
  friend class CondVar;
  std::unique_lock<std::mutex> lock_;
};

// Waits with a Lock held: the lock is let go while it waits and held again
// when it returns. The condition is looked at by the caller, in a loop around
// the wait, where the analysis sees the lock held.
class CondVar {
 public:
  void wait(Lock& lock) { cv_.wait(lock.lock_); }
  template <typename Clock, typename Duration>
  std::cv_status wait_until(Lock& lock, const std::chrono::time_point<Clock, Duration>& until) {
    return cv_.wait_until(lock.lock_, until);
  }
  template <typename Rep, typename Period>
  std::cv_status wait_for(Lock& lock, const std::chrono::duration<Rep, Period>& span) {
    return cv_.wait_for(lock.lock_, span);
  }
  void notify_one() noexcept { cv_.notify_one(); }
  void notify_all() noexcept { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

// A mutex that many may hold for reading at once, or one for writing.
class HALVO_CAPABILITY("mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock() HALVO_ACQUIRE() { mutex_.lock(); }
  void unlock() HALVO_RELEASE() { mutex_.unlock(); }
  void lock_shared() HALVO_ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() HALVO_RELEASE_SHARED() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a SharedMutex for writing for its scope.
class HALVO_SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mutex) HALVO_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~WriterLock() HALVO_RELEASE() { mutex_.unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Holds a SharedMutex for reading for its scope.
class HALVO_SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mutex) HALVO_ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.lock_shared(); }
  ~ReaderLock() HALVO_RELEASE() { mutex_.unlock_shared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mutex_;
};

}  // namespace halvo::sync
