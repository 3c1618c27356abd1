/*
 * Keeps elements in individually allocated nodes linked in a circle through a sentinel that stands
 * both before the first and after the last element. Because of it, insertion and removal need no
 * special case for an empty list or for either end. The insertion functions go through emplace(),
 * and the count changes together with the links. Moves are built on swap(), which trades sentinels
 * and leaves the nodes alone. Iterators carry the sentinel so that dereferencing can tell an
 * element from end().
 */
#pragma once
// A doubly-linked ring with a sentinel node and an element count. The sentinel lives on the heap, so a
// list may itself be moved as raw bytes (e.g. inside a kest::vector).
#include <cstdlib>
#include <new>
#include <utility>

#include "kest/assert.h"

namespace kest
{
template <typename T> class list
{
    // Holds only the links, so code that walks or relinks the ring never touches element data. A
    // cast to node is meaningful only for positions other than the sentinel.
    struct node_base
    {
        node_base* m_pPrev;
        node_base* m_pNext;
    };
    struct node : node_base
    {
        template <typename... Args> node(Args&&... args) : m_tData(std::forward<Args>(args)...) {}
        T m_tData;
    };

public:
    typedef T value_type;

    template <typename Value> class iterator_base
    {
    public:
        iterator_base() : m_pCurrent(nullptr), m_pHead(nullptr) {}
        iterator_base(node_base* pCurrent, node_base* pHead) : m_pCurrent(pCurrent), m_pHead(pHead) {}
        // Lets an iterator be passed where a const_iterator is expected; both hold the same kind
        // of node pointers.
        template <typename Value2>
        iterator_base(const iterator_base<Value2>& o) : m_pCurrent(o.m_pCurrent), m_pHead(o.m_pHead)
        {
        }

        Value& operator*() const
        {
            KEST_ASSERT_TEXT(m_pCurrent && m_pCurrent != m_pHead, "m_pCurrent");
            return static_cast<node*>(m_pCurrent)->m_tData;
        }
        Value* operator->() const { return &**this; }
        iterator_base& operator++()
        {
            m_pCurrent = m_pCurrent->m_pNext;
            return *this;
        }
        iterator_base operator++(int)
        {
            iterator_base t = *this;
            m_pCurrent = m_pCurrent->m_pNext;
            return t;
        }
        // From end() this reaches the last element, since the sentinel's m_pPrev is the tail. From
        // begin() it reaches the sentinel.
        iterator_base& operator--()
        {
            m_pCurrent = m_pCurrent->m_pPrev;
            return *this;
        }
        iterator_base operator--(int)
        {
            iterator_base t = *this;
            m_pCurrent = m_pCurrent->m_pPrev;
            return t;
        }
        // Only the node is compared, so the end() positions of two lists differ because each list
        // has its own sentinel.
        bool operator==(const iterator_base& o) const { return m_pCurrent == o.m_pCurrent; }
        bool operator!=(const iterator_base& o) const { return m_pCurrent != o.m_pCurrent; }

        node_base* m_pCurrent;
        node_base* m_pHead;
    };
    typedef iterator_base<T> iterator;
    typedef iterator_base<const T> const_iterator;

    // The sentinel has the size of a node and zeroed data, so dereferencing end() after its assertion reads
    // and writes only the sentinel's own bytes.
    list() : m_pHead(static_cast<node_base*>(std::calloc(1, sizeof(node)))), m_iSize(0)
    {
        if (m_pHead == nullptr)
            std::abort(); // out of memory
        m_pHead->m_pPrev = m_pHead->m_pNext = m_pHead;
    }
    list(const list& other) : list()
    {
        for (const T& t : other)
            push_back(t);
    }
    // Delegating to list() first gives this object a sentinel to trade, so the source ends up as a
    // valid empty list that can be used again.
    list(list&& other) : list() { swap(other); }
    ~list()
    {
        clear();
        // The sentinel came from calloc and no T was ever constructed in it, so it is freed as raw
        // memory and no destructor runs for it.
        std::free(m_pHead);
    }
    list& operator=(const list& other)
    {
        if (this != &other)
        {
            clear();
            for (const T& t : other)
                push_back(t);
        }
        return *this;
    }
    list& operator=(list&& other)
    {
        if (this != &other)
        {
            clear();
            swap(other);
        }
        return *this;
    }

    // Constant time. Nodes stay linked to their own sentinel, so iterators, end() included, remain
    // valid and follow the elements into the other list.
    void swap(list& other)
    {
        node_base* p = m_pHead;
        m_pHead = other.m_pHead;
        other.m_pHead = p;
        int i = m_iSize;
        m_iSize = other.m_iSize;
        other.m_iSize = i;
    }

    int size() const { return m_iSize; }
    bool empty() const { return m_iSize == 0; }

    iterator begin() { return iterator(m_pHead->m_pNext, m_pHead); }
    iterator end() { return iterator(m_pHead, m_pHead); }
    const_iterator begin() const { return const_iterator(m_pHead->m_pNext, m_pHead); }
    const_iterator end() const { return const_iterator(m_pHead, m_pHead); }

    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return *iterator(m_pHead->m_pPrev, m_pHead); }
    const T& back() const { return *const_iterator(m_pHead->m_pPrev, m_pHead); }

    // Inserts before it; returns an iterator to the new element.
    template <typename... Args> iterator emplace(iterator it, Args&&... args)
    {
        // The node is built before any link changes: if T's constructor throws, the ring is
        // intact, and args may refer to an element of this list.
        node* p = new node(std::forward<Args>(args)...);
        node_base* pNext = it.m_pCurrent;
        p->m_pNext = pNext;
        p->m_pPrev = pNext->m_pPrev;
        // Must come before the next line, which overwrites the only link to the old predecessor.
        // With A as sole element and it == end(), pNext is the sentinel and its m_pPrev is A, so
        // the new node lands between A and the sentinel.
        pNext->m_pPrev->m_pNext = p;
        pNext->m_pPrev = p;
        ++m_iSize;
        return iterator(p, m_pHead);
    }
    iterator insert(iterator it, const T& t) { return emplace(it, t); }
    void push_back(const T& t) { emplace(end(), t); }
    void push_back(T&& t) { emplace(end(), std::move(t)); }
    void push_front(const T& t) { emplace(begin(), t); }
    template <typename... Args> T& emplace_back(Args&&... args) { return *emplace(end(), std::forward<Args>(args)...); }

    // Removes the element at it; returns the next position.
    iterator erase(iterator it)
    {
        KEST_ASSERT_TEXT(it.m_pCurrent && it.m_pCurrent != m_pHead, "m_pCurrent");
        if (it.m_pCurrent == nullptr || it.m_pCurrent == m_pHead)
            return end();
        // Read before the delete, as the node's links die with it. Other iterators to the erased
        // element become invalid, so a loop should continue from the returned position.
        node_base* pNext = it.m_pCurrent->m_pNext;
        it.m_pCurrent->m_pPrev->m_pNext = pNext;
        pNext->m_pPrev = it.m_pCurrent->m_pPrev;
        delete static_cast<node*>(it.m_pCurrent);
        --m_iSize;
        return iterator(pNext, m_pHead);
    }
    void pop_front()
    {
        // Popping an empty list does nothing and does not reach the assertion in erase().
        if (m_iSize > 0)
            erase(begin());
    }
    void pop_back()
    {
        if (m_iSize > 0)
            erase(iterator(m_pHead->m_pPrev, m_pHead));
    }

    void clear()
    {
        node_base* p = m_pHead->m_pNext;
        while (p != m_pHead)
        {
            node_base* pNext = p->m_pNext;
            delete static_cast<node*>(p);
            p = pNext;
        }
        m_pHead->m_pPrev = m_pHead->m_pNext = m_pHead;
        m_iSize = 0;
    }

private:
    node_base* m_pHead;
    int m_iSize;
};
} // namespace kest
