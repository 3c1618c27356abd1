#pragma once
// A priority queue kept as a binary heap in a vector. top() is an element that no other element is
// greater than in the order of Less.
#include "kest/assert.h"
#include "kest/heap.h"
#include "kest/vector.h"

namespace kest
{
template <typename T, typename Container = vector<T>, typename Less = less<T>> class priority_queue
{
public:
    priority_queue() {}
    explicit priority_queue(const Less& cLess) : m_cLess(cLess) {}

    bool empty() const { return m_cContainer.size() == 0; }
    int size() const { return m_cContainer.size(); }
    void clear() { m_cContainer.clear(); }
    void reserve(int iSize) { m_cContainer.reserve(iSize); }

    const T& top() const { return m_cContainer[0]; }

    void push(const T& tValue)
    {
        m_cContainer.push_back(tValue);
        heap_adjust_up(m_cContainer.begin(), m_cContainer.size() - 1, m_cLess);
    }

    void pop()
    {
        KEST_ASSERT(!empty());
        if (empty())
            return;
        heap_pop(m_cContainer.begin(), m_cContainer.size(), m_cLess);
        m_cContainer.pop_back();
    }

    // Restores the heap after the key of tValue (an element equal to it) changed. Linear search.
    void modify(const T& tValue)
    {
        typename Container::iterator it = m_cContainer.begin();
        for (; it != m_cContainer.end(); ++it)
            if (*it == tValue)
                break;
        KEST_ASSERT(it != m_cContainer.end());
        if (it == m_cContainer.end())
            return;
        heap_modify(m_cContainer.begin(), it - m_cContainer.begin(), m_cContainer.size(), m_cLess);
    }

    // The heap itself, in heap order.
    const Container& container() const { return m_cContainer; }

protected:
    Container m_cContainer;
    Less m_cLess;
};
} // namespace kest
