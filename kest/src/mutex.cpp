/*
 * Wraps a robust pthread mutex, so that a lock whose owner died can be taken over; m_bCreated
 * keeps the other methods off a mutex that could not be created.
 */
#include "kest/mutex.h"

#include <cerrno>

#include "kest/assert.h"

namespace kest
{
mutex::mutex() : m_bCreated(false)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    m_bCreated = pthread_mutex_init(&m_hMutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    KEST_ASSERT_TEXT(m_bCreated, "m_hMutex");
}

mutex::~mutex()
{
    if (m_bCreated)
        pthread_mutex_destroy(&m_hMutex);
}

void mutex::lock()
{
    if (!m_bCreated)
        return;
    // EOWNERDEAD still means the lock was obtained. The mutex must be marked consistent before it
    // is unlocked, or it becomes unusable for good.
    if (pthread_mutex_lock(&m_hMutex) == EOWNERDEAD)
        pthread_mutex_consistent(&m_hMutex);
}

bool mutex::try_lock()
{
    if (!m_bCreated)
        return false;
    int iResult = pthread_mutex_trylock(&m_hMutex);
    if (iResult == EOWNERDEAD)
    {
        pthread_mutex_consistent(&m_hMutex);
        return true;
    }
    return iResult == 0;
}

void mutex::unlock()
{
    if (m_bCreated)
        pthread_mutex_unlock(&m_hMutex);
}
} // namespace kest
