// An iterator over a list that hands out its items by index, as values made when asked
// (list[index]) rather than references to items it holds: the views of a change's writes and
// reports, and of a patch's records, iterate with it.
#pragma once

#include <cstddef>

namespace VornicEditor
{

template <typename List, typename Item> class IndexedIterator final
{
public:
    using difference_type = std::ptrdiff_t;
    using value_type = Item;

    IndexedIterator() = default;
    IndexedIterator(const List* list, std::size_t index) : list_(list), index_(index) {}

    Item operator*() const { return (*list_)[index_]; }
    IndexedIterator& operator++()
    {
        ++index_;
        return *this;
    }
    IndexedIterator operator++(int)
    {
        IndexedIterator before = *this;
        ++index_;
        return before;
    }
    bool operator==(const IndexedIterator& other) const { return index_ == other.index_; }

private:
    const List* list_ = nullptr; // must outlive the iterator
    std::size_t index_ = 0;
};

} // namespace VornicEditor
