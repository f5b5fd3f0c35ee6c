#pragma once
// A mutex that spins briefly before it sleeps, for state whose lock is held for
// well under a microsecond: a waiter usually gets it without a trip through the
// kernel. Known to the thread-safety analysis as sync::Mutex is (sync/mutex.h).
#include <pthread.h>

#include "support/sync/thread_annotations.h"

namespace halvo::sync {

class HALVO_CAPABILITY("mutex") AdaptiveMutex {
 public:
  AdaptiveMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~AdaptiveMutex() { pthread_mutex_destroy(&m_); }
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

  void lock() HALVO_ACQUIRE() { pthread_mutex_lock(&m_); }
  void unlock() HALVO_RELEASE() { pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_;
};

// Holds an AdaptiveMutex for its scope.
class HALVO_SCOPED_CAPABILITY AdaptiveLock {
 public:
  explicit AdaptiveLock(AdaptiveMutex& mutex) HALVO_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~AdaptiveLock() HALVO_RELEASE() { mutex_.unlock(); }
  AdaptiveLock(const AdaptiveLock&) = delete;
  AdaptiveLock& operator=(const AdaptiveLock&) = delete;

 private:
  AdaptiveMutex& mutex_;
};

}  // namespace halvo::sync
