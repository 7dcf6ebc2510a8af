#pragma once
// Dynamic arrays of the geometry library. QX_SimpleArray holds elements that may be copied
// bitwise (numbers, points, faces); QX_ClassArray holds elements that need their own copy
// operations. Both index with int and without bounds test: the caller keeps indices in
// [0, Count()).
#include "host/quxel/Memory.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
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

// The storage of a QX_SimpleArray: the part of std::vector the arrays use, over memory that
// grows with realloc. Elements copy bitwise, so growing needs no element-wise move, and a
// large block grows by remapping its pages in place instead of copying them into fresh
// memory: a mesh that gains vertices keeps the pages it has. A block of more than QX_LargeBlock
// bytes is a mapping of its own, on huge pages where the system has them (Memory.h); the
// capacity tells which kind a block is, and a large one fills its mapping.
template <class Cell> class QX_BitwiseStore
{
    static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_destructible_v<Cell>);
    // a large block's mapped size follows from its capacity while a cell is below a page
    static_assert(sizeof(Cell) <= 4096);

public:
    QX_BitwiseStore() = default;
    QX_BitwiseStore(const QX_BitwiseStore& other) { assign(other.begin(), other.end()); }
    QX_BitwiseStore(QX_BitwiseStore&& other) noexcept { swap(other); }
    QX_BitwiseStore& operator=(const QX_BitwiseStore& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    QX_BitwiseStore& operator=(QX_BitwiseStore&& other) noexcept
    {
        QX_BitwiseStore(std::move(other)).swap(*this);
        return *this;
    }
    ~QX_BitwiseStore() { Release(); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    Cell* data() { return m_data; }
    const Cell* data() const { return m_data; }
    Cell& operator[](size_t i) { return m_data[i]; }
    const Cell& operator[](size_t i) const { return m_data[i]; }
    Cell& back() { return m_data[m_size - 1]; }
    const Cell& back() const { return m_data[m_size - 1]; }
    Cell* begin() { return m_data; }
    Cell* end() { return m_data + m_size; }
    const Cell* begin() const { return m_data; }
    const Cell* end() const { return m_data + m_size; }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        const size_t bytes = capacity * sizeof(Cell);
        if (bytes <= QX_LargeBlock)
        {
            void* grown = std::realloc(m_data, bytes);
            if (!grown)
                throw std::bad_alloc();
            m_data = static_cast<Cell*>(grown);
            m_capacity = capacity;
            return;
        }
        const size_t size = QX_LargeBlockSize(bytes);
        void* grown = nullptr;
        if (Large())
            grown = QX_RemapLargeBlock(m_data, MappedSize(), size);
        else if ((grown = QX_MapLargeBlock(size)) != nullptr)
        {
            if (m_size > 0)
                std::memcpy(grown, m_data, m_size * sizeof(Cell));
            std::free(m_data);
        }
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<Cell*>(grown);
        m_capacity = size / sizeof(Cell);
    }
    void push_back(const Cell& item)
    {
        if (m_size == m_capacity)
        {
            const Cell copy = item; // item may live in the block that moves
            Grow(m_size + 1);
            m_data[m_size++] = copy;
        }
        else
            m_data[m_size++] = item;
    }
    Cell& emplace_back()
    {
        Grow(m_size + 1);
        return *new (m_data + m_size++) Cell();
    }
    void append(const Cell* first, const Cell* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return;
        if (!std::less<const Cell*>()(first, m_data) &&
            std::less<const Cell*>()(first, m_data + m_capacity))
        {
            QX_BitwiseStore copy; // a run of this array itself
            copy.assign(first, last);
            append(copy.begin(), copy.end());
            return;
        }
        Grow(m_size + count);
        std::memcpy(m_data + m_size, first, count * sizeof(Cell));
        m_size += count;
    }
    void insert(size_t index, const Cell& item)
    {
        const Cell copy = item;
        Grow(m_size + 1);
        std::memmove(m_data + index + 1, m_data + index, (m_size - index) * sizeof(Cell));
        m_data[index] = copy;
        ++m_size;
    }
    void erase(size_t index)
    {
        std::memmove(m_data + index, m_data + index + 1, (m_size - index - 1) * sizeof(Cell));
        --m_size;
    }
    void resize(size_t count)
    {
        if (count > m_size)
        {
            reserve(count);
            for (size_t i = m_size; i < count; ++i)
                new (m_data + i) Cell();
        }
        m_size = count;
    }
    void clear() { m_size = 0; }
    Cell* grow_unwritten(size_t count)
    {
        Grow(m_size + count);
        Cell* first = m_data + m_size;
        m_size += count;
        return first;
    }
    void swap(QX_BitwiseStore& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    bool operator==(const QX_BitwiseStore& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    bool Large() const { return m_capacity * sizeof(Cell) > QX_LargeBlock; }
    // A large block fills its mapping but for less than one cell.
    size_t MappedSize() const { return QX_LargeBlockSize(m_capacity * sizeof(Cell)); }
    void Release()
    {
        if (Large())
            QX_UnmapLargeBlock(m_data, MappedSize());
        else
            std::free(m_data);
    }
    // Room for count elements, doubling so that appending one at a time stays linear.
    void Grow(size_t count)
    {
        if (count > m_capacity)
            reserve(std::max(count, 2 * m_capacity));
    }
    void assign(const Cell* first, const Cell* last)
    {
        m_size = 0;
        append(first, last);
    }

    Cell* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

template <class T, bool bitwise> class QX_ArrayBase
{
    using Cell = std::conditional_t<std::is_same_v<T, bool>, QX_BoolCell, T>;
    using Store = std::conditional_t<bitwise, QX_BitwiseStore<Cell>, std::vector<Cell>>;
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
    void Append(int count, const T* items)
    {
        const Cell* cells = reinterpret_cast<const Cell*>(items);
        if constexpr (bitwise)
            m_items.append(cells, cells + count);
        else
            m_items.insert(m_items.end(), cells, cells + count);
    }
    void Insert(int index, const T& item)
    {
        if constexpr (bitwise)
            m_items.insert(static_cast<size_t>(index), Cell(item));
        else
            m_items.insert(m_items.begin() + index, Cell(item));
    }
    void Remove(int index)
    {
        if constexpr (bitwise)
            m_items.erase(static_cast<size_t>(index));
        else
            m_items.erase(m_items.begin() + index);
    }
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
    void Destroy() { Store().swap(m_items); }
    void Zero() { std::fill(m_items.begin(), m_items.end(), Cell{}); }

    T* begin() { return Array(); }
    T* end() { return Array() + m_items.size(); }
    const T* begin() const { return Array(); }
    const T* end() const { return Array() + m_items.size(); }

    bool operator==(const QX_ArrayBase& other) const { return m_items == other.m_items; }

protected:
    Store m_items;
};

template <class T> class QX_SimpleArray : public QX_ArrayBase<T, true>
{
public:
    using QX_ArrayBase<T, true>::QX_ArrayBase;

    // Grows the count by count elements whose bytes are left as the block holds them and
    // answers the first, for a caller that writes them all before anything reads them: filling
    // a large array this way touches its memory once instead of first clearing it.
    T* AppendUnwritten(int count)
    {
        if (count <= 0)
            return this->Array() + this->Count();
        return reinterpret_cast<T*>(this->m_items.grow_unwritten(static_cast<size_t>(count)));
    }
};

template <class T> class QX_ClassArray : public QX_ArrayBase<T, false>
{
public:
    using QX_ArrayBase<T, false>::QX_ArrayBase;
};
