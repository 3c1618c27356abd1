#pragma once
// A growable array. Elements live in one block; when it must grow, the capacity starts at 32 or doubles
// until the new size fits and the elements are moved as raw bytes, so element types must not depend on
// their own address (kest strings, lists and pointers don't). Element access and iterators check their index.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "kest/assert.h"

namespace kest
{
template <typename T> class vector
{
public:
    typedef T value_type;
    typedef int size_type;

    template <typename V, typename Value> class iterator_base
    {
    public:
        iterator_base() : m_pVector(nullptr), m_iPos(0) {}
        iterator_base(V* pVector, int iPos) : m_pVector(pVector), m_iPos(iPos) {}
        // A const iterator from a mutable one.
        template <typename V2, typename Value2>
        iterator_base(const iterator_base<V2, Value2>& o) : m_pVector(o.m_pVector), m_iPos(o.m_iPos)
        {
        }

        Value& operator*() const
        {
            KEST_ASSERT_TEXT(m_iPos >= 0 && m_iPos < m_pVector->m_iSize, "iPos < m_iSize");
            if (m_iPos < 0 || m_iPos >= m_pVector->m_iSize)
                return vector::spare();
            return m_pVector->m_pBuffer[m_iPos];
        }
        Value* operator->() const { return &**this; }
        Value& operator[](int i) const { return *(*this + i); }

        iterator_base& operator++()
        {
            ++m_iPos;
            return *this;
        }
        iterator_base operator++(int)
        {
            iterator_base t = *this;
            ++m_iPos;
            return t;
        }
        iterator_base& operator--()
        {
            --m_iPos;
            return *this;
        }
        iterator_base operator--(int)
        {
            iterator_base t = *this;
            --m_iPos;
            return t;
        }
        iterator_base& operator+=(int i)
        {
            m_iPos += i;
            return *this;
        }
        iterator_base& operator-=(int i)
        {
            m_iPos -= i;
            return *this;
        }
        iterator_base operator+(int i) const { return iterator_base(m_pVector, m_iPos + i); }
        iterator_base operator-(int i) const { return iterator_base(m_pVector, m_iPos - i); }
        int operator-(const iterator_base& o) const { return m_iPos - o.m_iPos; }
        bool operator==(const iterator_base& o) const { return m_iPos == o.m_iPos && m_pVector == o.m_pVector; }
        bool operator!=(const iterator_base& o) const { return !(*this == o); }
        bool operator<(const iterator_base& o) const { return m_iPos < o.m_iPos; }
        bool operator<=(const iterator_base& o) const { return m_iPos <= o.m_iPos; }
        bool operator>(const iterator_base& o) const { return m_iPos > o.m_iPos; }
        bool operator>=(const iterator_base& o) const { return m_iPos >= o.m_iPos; }

        // Index of the element this iterator stands on.
        int index() const { return m_iPos; }

        V* m_pVector;
        int m_iPos;
    };

    typedef iterator_base<vector, T> iterator;
    typedef iterator_base<const vector, const T> const_iterator;

    vector() : m_pBuffer(nullptr), m_iSize(0), m_iCapacity(0) {}
    explicit vector(int iSize) : vector() { resize(iSize); }
    vector(int iSize, const T& tValue) : vector() { resize(iSize, tValue); }
    // A copy takes exactly the room its elements need.
    vector(const vector& other) : vector()
    {
        reserve_exact(other.m_iSize);
        for (int i = 0; i < other.m_iSize; ++i)
            new (m_pBuffer + i) T(other.m_pBuffer[i]);
        m_iSize = other.m_iSize;
    }
    vector(vector&& other) : m_pBuffer(other.m_pBuffer), m_iSize(other.m_iSize), m_iCapacity(other.m_iCapacity)
    {
        other.m_pBuffer = nullptr;
        other.m_iSize = other.m_iCapacity = 0;
    }
    ~vector()
    {
        clear();
        std::free(m_pBuffer);
    }

    vector& operator=(const vector& other)
    {
        if (this != &other)
        {
            clear();
            reserve_exact(other.m_iSize);
            for (int i = 0; i < other.m_iSize; ++i)
                new (m_pBuffer + i) T(other.m_pBuffer[i]);
            m_iSize = other.m_iSize;
        }
        return *this;
    }
    vector& operator=(vector&& other)
    {
        if (this != &other)
        {
            clear();
            std::free(m_pBuffer);
            m_pBuffer = other.m_pBuffer;
            m_iSize = other.m_iSize;
            m_iCapacity = other.m_iCapacity;
            other.m_pBuffer = nullptr;
            other.m_iSize = other.m_iCapacity = 0;
        }
        return *this;
    }

    int size() const { return m_iSize; }
    bool empty() const { return m_iSize == 0; }
    int capacity() const { return m_iCapacity; }
    T* data() { return m_pBuffer; }
    const T* data() const { return m_pBuffer; }

    T& operator[](int iPos)
    {
        KEST_ASSERT_TEXT(iPos >= 0 && iPos < m_iSize, "iPos < m_iSize");
        if (iPos < 0 || iPos >= m_iSize)
            return spare();
        return m_pBuffer[iPos];
    }
    const T& operator[](int iPos) const
    {
        KEST_ASSERT_TEXT(iPos >= 0 && iPos < m_iSize, "iPos < m_iSize");
        if (iPos < 0 || iPos >= m_iSize)
            return spare();
        return m_pBuffer[iPos];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_iSize - 1]; }
    const T& back() const { return (*this)[m_iSize - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_iSize); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_iSize); }

    // Makes room for iCapacity elements without changing the size.
    void reserve(int iCapacity)
    {
        if (iCapacity <= m_iCapacity)
            return;
        // Doubled in 64 bits and capped at the largest int, so a huge request cannot overflow and loop.
        long long iNew = m_iCapacity > 0 ? m_iCapacity : 16;
        do
            iNew *= 2;
        while (iNew < iCapacity);
        if (iNew > 0x7FFFFFFF)
            iNew = 0x7FFFFFFF;
        T* p = (T*)std::realloc((void*)m_pBuffer, (size_t)iNew * sizeof(T));
        if (p == nullptr)
            std::abort(); // out of memory
        m_pBuffer = p;
        m_iCapacity = (int)iNew;
    }

    // Makes room for exactly iCapacity elements when there is less (for blocks that stay small, such as a
    // waypoint's paths); reserve() rounds up instead.
    void reserve_exact(int iCapacity)
    {
        if (iCapacity <= m_iCapacity)
            return;
        T* p = (T*)std::realloc((void*)m_pBuffer, (size_t)iCapacity * sizeof(T));
        if (p == nullptr)
            std::abort(); // out of memory
        m_pBuffer = p;
        m_iCapacity = iCapacity;
    }

    void resize(int iSize)
    {
        if (iSize < 0)
            iSize = 0;
        reserve(iSize);
        for (int i = m_iSize; i < iSize; ++i)
            new (m_pBuffer + i) T();
        for (int i = iSize; i < m_iSize; ++i)
            m_pBuffer[i].~T();
        m_iSize = iSize;
    }
    void resize(int iSize, const T& tValue)
    {
        if (iSize < 0)
            iSize = 0;
        T tCopy(tValue);
        reserve(iSize);
        for (int i = m_iSize; i < iSize; ++i)
            new (m_pBuffer + i) T(tCopy);
        for (int i = iSize; i < m_iSize; ++i)
            m_pBuffer[i].~T();
        m_iSize = iSize;
    }

    void push_back(const T& tValue)
    {
        if (m_iSize == m_iCapacity)
        {
            T tCopy(tValue); // tValue may live in this vector
            reserve(m_iSize + 1);
            new (m_pBuffer + m_iSize) T(std::move(tCopy));
        }
        else
            new (m_pBuffer + m_iSize) T(tValue);
        ++m_iSize;
    }
    void push_back(T&& tValue)
    {
        if (m_iSize == m_iCapacity)
        {
            T tCopy(std::move(tValue));
            reserve(m_iSize + 1);
            new (m_pBuffer + m_iSize) T(std::move(tCopy));
        }
        else
            new (m_pBuffer + m_iSize) T(std::move(tValue));
        ++m_iSize;
    }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (m_iSize == m_iCapacity)
        {
            T tValue(std::forward<Args>(args)...); // the arguments may live in this vector
            reserve(m_iSize + 1);
            new (m_pBuffer + m_iSize) T(std::move(tValue));
        }
        else
            new (m_pBuffer + m_iSize) T(std::forward<Args>(args)...);
        return m_pBuffer[m_iSize++];
    }
    void pop_back()
    {
        KEST_ASSERT(m_iSize > 0);
        if (m_iSize > 0)
            m_pBuffer[--m_iSize].~T();
    }

    // Inserts before position iPos (0..size), shifting the tail.
    void insert(int iPos, const T& tValue)
    {
        KEST_ASSERT(iPos <= m_iSize);
        if (iPos < 0 || iPos > m_iSize)
            iPos = m_iSize;
        T tCopy(tValue);
        reserve(m_iSize + 1);
        std::memmove((void*)(m_pBuffer + iPos + 1), (void*)(m_pBuffer + iPos), (size_t)(m_iSize - iPos) * sizeof(T));
        new (m_pBuffer + iPos) T(std::move(tCopy));
        ++m_iSize;
    }
    iterator insert(iterator it, const T& tValue)
    {
        insert(it.m_iPos, tValue);
        return iterator(this, it.m_iPos);
    }

    // Removes the element at iPos, shifting the tail.
    void erase(int iPos)
    {
        KEST_ASSERT(iPos < m_iSize);
        if (iPos < 0 || iPos >= m_iSize)
            return;
        m_pBuffer[iPos].~T();
        std::memmove((void*)(m_pBuffer + iPos), (void*)(m_pBuffer + iPos + 1),
                     (size_t)(m_iSize - iPos - 1) * sizeof(T));
        --m_iSize;
    }
    iterator erase(iterator it)
    {
        erase(it.m_iPos);
        return iterator(this, it.m_iPos);
    }
    // Removes [first, last).
    iterator erase(iterator first, iterator last)
    {
        int iFrom = first.m_iPos, iTo = last.m_iPos;
        if (iFrom < 0)
            iFrom = 0;
        if (iTo > m_iSize)
            iTo = m_iSize;
        if (iFrom >= iTo)
            return iterator(this, iFrom);
        for (int i = iFrom; i < iTo; ++i)
            m_pBuffer[i].~T();
        std::memmove((void*)(m_pBuffer + iFrom), (void*)(m_pBuffer + iTo), (size_t)(m_iSize - iTo) * sizeof(T));
        m_iSize -= iTo - iFrom;
        return iterator(this, iFrom);
    }

    void clear()
    {
        for (int i = 0; i < m_iSize; ++i)
            m_pBuffer[i].~T();
        m_iSize = 0;
    }

    // Index of the first element equal to tValue, or -1.
    int find(const T& tValue) const
    {
        for (int i = 0; i < m_iSize; ++i)
            if (m_pBuffer[i] == tValue)
                return i;
        return -1;
    }

private:
    template <typename V, typename Value> friend class iterator_base;

    // What a bad index gets after its assertion: zeroed bytes of one element outside every vector, so the
    // caller's mistake never reads or writes past a block.
    static T& spare()
    {
        alignas(T) static unsigned char s_aSpare[sizeof(T)];
        std::memset((void*)s_aSpare, 0, sizeof(s_aSpare));
        return *reinterpret_cast<T*>(s_aSpare);
    }

    T* m_pBuffer;
    int m_iSize;
    int m_iCapacity;
};
} // namespace kest
