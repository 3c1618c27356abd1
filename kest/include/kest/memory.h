/*
 * Implements two owners of heap objects, both of which free them with plain delete, so they must
 * be given pointers from non-array new or null. A unique_ptr passes its object on through
 * release() and reset(). Each non-null shared_ptr holds one share in a counter: copies go through
 * acquire(), destruction through release(), and the last share deletes object and counter. The
 * count is a plain int, so owners of one object in different threads need outside locking to copy
 * or drop shares.
 */
#pragma once
// Owning pointers: unique_ptr (single owner) and shared_ptr (reference count in a separately allocated int).
#include <utility>

#include "kest/assert.h"

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
// GCC cannot see that a shared count still held by another owner is above zero.
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace kest
{
template <typename T> class unique_ptr
{
public:
    unique_ptr() : m_pPtr(nullptr) {}
    explicit unique_ptr(T* p) : m_pPtr(p) {}
    unique_ptr(const unique_ptr&) = delete;
    unique_ptr& operator=(const unique_ptr&) = delete;
    unique_ptr(unique_ptr&& o) : m_pPtr(o.release()) {}
    // Accepts a pointer to a derived class. The object is later deleted as a T, so T then needs a
    // virtual destructor.
    template <typename U> unique_ptr(unique_ptr<U>&& o) : m_pPtr(o.release()) {}
    unique_ptr& operator=(unique_ptr&& o)
    {
        if (this != &o)
            reset(o.release());
        return *this;
    }
    ~unique_ptr() { delete m_pPtr; }

    // The new pointer is stored before the old object is deleted, so a destructor that looks back
    // at this owner sees the new value.
    void reset(T* p = nullptr)
    {
        T* pOld = m_pPtr;
        m_pPtr = p;
        delete pOld;
    }
    // The caller becomes responsible for deleting the returned object.
    T* release()
    {
        T* p = m_pPtr;
        m_pPtr = nullptr;
        return p;
    }
    T* get() const { return m_pPtr; }
    T* operator->() const
    {
        KEST_ASSERT_TEXT(m_pPtr, "ptr");
        return m_pPtr;
    }
    T& operator*() const
    {
        KEST_ASSERT_TEXT(m_pPtr, "ptr");
        return *m_pPtr;
    }
    explicit operator bool() const { return m_pPtr != nullptr; }

private:
    T* m_pPtr;
};

template <typename T> class shared_ptr
{
public:
    shared_ptr() : m_pPtr(nullptr), m_pCounter(nullptr) {}
    // Starts a fresh count at 1, so a raw pointer may be wrapped just once; further owners must be
    // copied from an existing shared_ptr. Null gets no counter.
    explicit shared_ptr(T* p) : m_pPtr(p), m_pCounter(p ? new int(1) : nullptr) {}
    shared_ptr(const shared_ptr& o) : m_pPtr(o.m_pPtr), m_pCounter(o.m_pCounter) { acquire(); }
    template <typename U> shared_ptr(const shared_ptr<U>& o) : m_pPtr(o.m_pPtr), m_pCounter(o.m_pCounter) { acquire(); }
    shared_ptr(shared_ptr&& o) : m_pPtr(o.m_pPtr), m_pCounter(o.m_pCounter)
    {
        o.m_pPtr = nullptr;
        o.m_pCounter = nullptr;
    }
    ~shared_ptr() { release(); }

    shared_ptr& operator=(const shared_ptr& o)
    {
        if (m_pCounter != o.m_pCounter || m_pPtr != o.m_pPtr)
        {
            // The copy takes its share of the new object before t's destructor drops the old one.
            // This matters when o lives inside the old object, as in p = p->next, where releasing
            // first would destroy o before it was read.
            shared_ptr t(o);
            swap(t);
        }
        return *this;
    }
    shared_ptr& operator=(shared_ptr&& o)
    {
        if (this != &o)
        {
            release();
            m_pPtr = o.m_pPtr;
            m_pCounter = o.m_pCounter;
            o.m_pPtr = nullptr;
            o.m_pCounter = nullptr;
        }
        return *this;
    }

    void reset(T* p = nullptr)
    {
        // After the swap t holds the previous object, and its destructor gives up that share.
        shared_ptr t(p);
        swap(t);
    }
    void swap(shared_ptr& o)
    {
        std::swap(m_pPtr, o.m_pPtr);
        std::swap(m_pCounter, o.m_pCounter);
    }

    T* get() const { return m_pPtr; }
    int use_count() const { return m_pCounter ? *m_pCounter : 0; }
    T* operator->() const
    {
        KEST_ASSERT(m_pPtr);
        return m_pPtr;
    }
    T& operator*() const
    {
        KEST_ASSERT(m_pPtr);
        return *m_pPtr;
    }
    explicit operator bool() const { return m_pPtr != nullptr; }
    // Compares object addresses only; counters play no part.
    template <typename U> bool operator==(const shared_ptr<U>& o) const { return m_pPtr == o.m_pPtr; }
    template <typename U> bool operator!=(const shared_ptr<U>& o) const { return m_pPtr != o.m_pPtr; }

private:
    template <typename U> friend class shared_ptr;
    template <typename U, typename V> friend shared_ptr<U> static_pointer_cast(const shared_ptr<V>& p);

    void acquire()
    {
        if (m_pCounter)
            ++*m_pCounter;
    }
    void release()
    {
        // With two owners the count goes from 2 to 1 and the object stays; the next release takes
        // it to 0 and deletes both allocations. The pointers are cleared either way, so a repeated
        // call has no effect.
        if (m_pCounter && --*m_pCounter == 0)
        {
            delete m_pPtr;
            delete m_pCounter;
        }
        m_pPtr = nullptr;
        m_pCounter = nullptr;
    }

    T* m_pPtr;
    // Null exactly when m_pPtr is null.
    int* m_pCounter;
};

// Shares ownership of p's object as a U (a class derived from or base of T).
template <typename U, typename V> shared_ptr<U> static_pointer_cast(const shared_ptr<V>& p)
{
    shared_ptr<U> r;
    // Nothing is checked at run time, so a cast to a derived class requires that the object really
    // is a U. The source keeps its share and the count rises by one.
    r.m_pPtr = static_cast<U*>(p.m_pPtr);
    r.m_pCounter = p.m_pCounter;
    r.acquire();
    return r;
}

template <typename T, typename... Args> shared_ptr<T> make_shared(Args&&... args)
{
    return shared_ptr<T>(new T(std::forward<Args>(args)...));
}
} // namespace kest

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
