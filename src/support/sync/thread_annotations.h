#pragma once
// Which lock guards which state, said to the compiler: clang's thread-safety
// analysis (-Wthread-safety) checks each use against it; other compilers see
// nothing. Shared fields say HALVO_GUARDED_BY(their mutex), functions that expect a
// lock held HALVO_REQUIRES(it), functions that take it themselves HALVO_EXCLUDES(it).
// The capabilities are the project's own mutexes (sync/mutex.h).

#if defined(__clang__)
#define HALVO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HALVO_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (a mutex): what the other annotations name.
#define HALVO_CAPABILITY(name) HALVO_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock from construction to destruction.
#define HALVO_SCOPED_CAPABILITY HALVO_THREAD_ANNOTATION(scoped_lockable)
// Read and written only with the lock held.
#define HALVO_GUARDED_BY(lock) HALVO_THREAD_ANNOTATION(guarded_by(lock))
// What the pointer points to is read and written only with the lock held.
#define HALVO_PT_GUARDED_BY(lock) HALVO_THREAD_ANNOTATION(pt_guarded_by(lock))
// The caller holds the lock (for HALVO_REQUIRES_SHARED, at least for reading).
#define HALVO_REQUIRES(...) HALVO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define HALVO_REQUIRES_SHARED(...) HALVO_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// The caller does not hold the lock: the function takes it.
#define HALVO_EXCLUDES(...) HALVO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes, or lets go of, the lock (no argument: the object itself).
#define HALVO_ACQUIRE(...) HALVO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define HALVO_ACQUIRE_SHARED(...) HALVO_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define HALVO_RELEASE(...) HALVO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define HALVO_RELEASE_SHARED(...) HALVO_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define HALVO_RELEASE_GENERIC(...) HALVO_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define HALVO_TRY_ACQUIRE(...) HALVO_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The function returns the lock named (an accessor of a mutex).
#define HALVO_RETURN_CAPABILITY(lock) HALVO_THREAD_ANNOTATION(lock_returned(lock))
// The function is not checked: for the few whose locking the analysis cannot
// follow (say why beside it).
#define HALVO_NO_THREAD_SAFETY_ANALYSIS HALVO_THREAD_ANNOTATION(no_thread_safety_analysis)
