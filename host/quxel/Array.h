#pragma once
// Dynamic arrays of the geometry library. QX_SimpleArray holds elements that may be copied
// bitwise (numbers, points, faces); QX_ClassArray holds elements that need their own copy
// operations. Both index with int and without bounds test: the caller keeps indices in
// [0, Count()).
#include <algorithm>
#include <cassert>
#include <type_traits>
#include <vector>

// std::vector<bool> packs bits and can hand out neither bool& nor bool*, so an array of bool
// keeps each flag in a byte-sized cell of its own.
struct QX_BoolCell
{
    bool value = false;
    QX_BoolCell() = default;
    QX_BoolCell(bool v) : value(v) {}
    friend bool operator==(const QX_BoolCell&, const QX_BoolCell&) = default;
};

template <class T> class QX_ArrayBase
{
    using Cell = std::conditional_t<std::is_same_v<T, bool>, QX_BoolCell, T>;
    static_assert(sizeof(Cell) == sizeof(T));

    static T& Item(T& item) { return item; }
    static const T& Item(const T& item) { return item; }
    static bool& Item(QX_BoolCell& cell) { return cell.value; }
    static const bool& Item(const QX_BoolCell& cell) { return cell.value; }

public:
public:
    QX_ArrayBase() = default;
    // Reserves room for capacity elements; the count stays 0.
    explicit QX_ArrayBase(int capacity) { Reserve(capacity); }

    int Count() const { return static_cast<int>(m_items.size()); }
    int Capacity() const { return static_cast<int>(m_items.capacity()); }
    bool IsEmpty() const { return m_items.empty(); }

    T& operator[](int i)
    {
        assert(i >= 0 && i < Count());
        return Item(m_items[static_cast<size_t>(i)]);
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < Count());
        return Item(m_items[static_cast<size_t>(i)]);
    }

    T* Array() { return reinterpret_cast<T*>(m_items.data()); }
    const T* Array() const { return reinterpret_cast<const T*>(m_items.data()); }
    T* At(int i) { return i >= 0 && i < Count() ? Array() + i : nullptr; }
    const T* At(int i) const { return i >= 0 && i < Count() ? Array() + i : nullptr; }
    T& Last() { return Item(m_items.back()); }
    const T& Last() const { return Item(m_items.back()); }

    void Append(const T& item) { m_items.push_back(Cell(item)); }
    T& AppendNew() { return Item(m_items.emplace_back()); }
    void Append(int count, const T* items) { m_items.insert(m_items.end(), items, items + count); }
    void Insert(int index, const T& item) { m_items.insert(m_items.begin() + index, Cell(item)); }
    void Remove(int index) { m_items.erase(m_items.begin() + index); }
    void Reserve(int capacity)
    {
        if (capacity > 0)
            m_items.reserve(static_cast<size_t>(capacity));
    }
    // Grows with default-constructed elements or cuts off the tail.
    void SetCount(int count) { m_items.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    void SetCapacity(int capacity)
    {
        if (capacity < Count())
            SetCount(capacity);
        Reserve(capacity);
    }
    void Empty() { m_items.clear(); }
    void Destroy() { std::vector<Cell>().swap(m_items); }
    void Zero() { std::fill(m_items.begin(), m_items.end(), Cell{}); }

    T* begin() { return Array(); }
    T* end() { return Array() + m_items.size(); }
    const T* begin() const { return Array(); }
    const T* end() const { return Array() + m_items.size(); }

    bool operator==(const QX_ArrayBase& other) const { return m_items == other.m_items; }

protected:
    std::vector<Cell> m_items;
};

template <class T> class QX_SimpleArray : public QX_ArrayBase<T>
{
public:
    using QX_ArrayBase<T>::QX_ArrayBase;
};

template <class T> class QX_ClassArray : public QX_ArrayBase<T>
{
public:
    using QX_ArrayBase<T>::QX_ArrayBase;
};
