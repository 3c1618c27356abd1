#pragma once
// A priority queue kept as a binary heap in a vector. top() is an element that no other element is
// greater than in the order of Less.
//
// Placed(element, iPos) is told every position an element is stored at (heap_no_placement: nobody), so
// that a caller who keeps those positions can restore the heap with modify_at() instead of a search.
#include "kest/assert.h"
#include "kest/heap.h"
#include "kest/vector.h"

namespace kest
{
template <typename T, typename Container = vector<T>, typename Less = less<T>, typename Placed = heap_no_placement>
class priority_queue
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
        const int iPos = m_cContainer.size() - 1;
        m_cPlaced(m_cContainer.data()[iPos], iPos);
        heap_adjust_up(m_cContainer.data(), iPos, m_cLess, m_cPlaced);
    }

    void pop()
    {
        KEST_ASSERT(!empty());
        if (empty())
            return;
        heap_pop(m_cContainer.data(), m_cContainer.size(), m_cLess, m_cPlaced);
        m_cContainer.pop_back();
    }

    // Restores the heap after the key of tValue (an element equal to it) changed. Linear search.
    void modify(const T& tValue)
    {
        int i = m_cContainer.find(tValue);
        KEST_ASSERT_TEXT(i >= 0, "it != m_cContainer.end()");
        if (i < 0)
            return;
        modify_at(i);
    }

    // Restores the heap after the key of the element at iPos changed; iPos as last told to Placed.
    void modify_at(int iPos)
    {
        KEST_ASSERT(0 <= iPos && iPos < m_cContainer.size());
        if (iPos < 0 || iPos >= m_cContainer.size())
            return;
        heap_modify(m_cContainer.data(), iPos, m_cContainer.size(), m_cLess, m_cPlaced);
    }

    // The element at iPos, whose key the caller may change before modify_at(iPos).
    T& at(int iPos) { return m_cContainer[iPos]; }

    // The heap itself, in heap order.
    const Container& container() const { return m_cContainer; }
    Placed& placed() { return m_cPlaced; }

protected:
    Container m_cContainer;
    Less m_cLess;
    Placed m_cPlaced;
};
} // namespace kest
