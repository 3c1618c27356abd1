#pragma once
// A mutex over the operating system's one. try_lock also succeeds when the previous owner ended
// without unlocking.
#include <pthread.h>

namespace kest
{
class mutex
{
public:
    mutex();
    ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    // Waits without time limit.
    void lock();
    // Waits zero time; true if the mutex is now held.
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t m_hMutex;
    bool m_bCreated;
};
} // namespace kest
