#pragma once
// Sorts of a singly linked list of the caller's records by an unsigned 32-bit key, without
// allocating: four stable byte passes (least significant byte first) over 256 buckets.
// The records hold their key (little-endian) and their next pointer (null at the end) at byte
// offsets the caller gives. Records with equal keys keep their input order.

#include <cstddef>

// Ascending; returns the new first record.
void* RadixSortListB(void* first, std::size_t keyOffset, std::size_t linkOffset);
// Descending; returns the new first record.
void* RadixSortList(void* first, std::size_t keyOffset, std::size_t linkOffset);

// Typed forms for a record type T.
template <class T>
T* RadixSortListB(T* first, std::size_t keyOffset, std::size_t linkOffset) {
  return static_cast<T*>(RadixSortListB(static_cast<void*>(first), keyOffset, linkOffset));
}
template <class T>
T* RadixSortList(T* first, std::size_t keyOffset, std::size_t linkOffset) {
  return static_cast<T*>(RadixSortList(static_cast<void*>(first), keyOffset, linkOffset));
}
