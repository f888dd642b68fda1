/*
 * Holds pointers to preset records in one array and frees the records it still holds when it is
 * cleared or destroyed. Removing, exchanging and sorting move only the pointers, so a record keeps
 * its address until it is destroyed. RemoveAt passes ownership back to the caller, while Delete
 * builds on it and frees the record.
 */
#include "presets/PresetList.h"

#include <stdlib.h>

#include <algorithm>

PresetList::~PresetList() {
  Clear();
  free(items_);
}

PresetRecord* PresetList::At(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return items_[index];
}

int PresetList::IndexOf(const PresetRecord* record) const {
  for (int i = 0; i < count_; ++i)
    if (items_[i] == record) return i;
  return -1;
}

// Capacity goes from 0 to 16, then 32, 64. A failed realloc leaves the old array valid and no
// field changed.
bool PresetList::Grow() {
  int capacity = capacity_ ? capacity_ * 2 : 16;
  void* grown = realloc(items_, sizeof(PresetRecord*) * static_cast<size_t>(capacity));
  if (!grown) return false;
  items_ = static_cast<PresetRecord**>(grown);
  capacity_ = capacity;
  return true;
}

bool PresetList::Append(PresetRecord* record) {
  if (!record) return false;
  if (count_ == capacity_ && !Grow()) return false;
  items_[count_++] = record;
  return true;
}

PresetRecord* PresetList::RemoveAt(int index) {
  if (index < 0 || index >= count_) return nullptr;
  PresetRecord* record = items_[index];
  // Closes the gap so that the remaining records keep their order.
  for (int i = index + 1; i < count_; ++i) items_[i - 1] = items_[i];
  --count_;
  return record;
}

bool PresetList::Delete(PresetRecord* record) {
  // An absent record gives -1, which RemoveAt answers with nullptr, so nothing is freed.
  PresetRecord* removed = RemoveAt(IndexOf(record));
  if (!removed) return false;
  PresetRecord::Destroy(removed);
  return true;
}

void PresetList::Exchange(int a, int b) {
  if (a < 0 || b < 0 || a >= count_ || b >= count_) return;
  PresetRecord* held = items_[a];
  items_[a] = items_[b];
  items_[b] = held;
}

// std::stable_sort takes its buffer with a non-throwing allocation and merges in
// place when none can be had, so a full heap slows the sort but never fails it.
void PresetList::StableSort(bool (*before)(const PresetRecord* a, const PresetRecord* b)) {
  if (!before || count_ < 2) return;
  std::stable_sort(items_, items_ + count_, before);
}

// Keeps the array and its capacity for later appends.
void PresetList::Clear() {
  while (count_ > 0) PresetRecord::Destroy(items_[--count_]);
}

void PresetList::Swap(PresetList& other) {
  PresetRecord** items = items_;
  int count = count_, capacity = capacity_;
  items_ = other.items_;
  count_ = other.count_;
  capacity_ = other.capacity_;
  other.items_ = items;
  other.count_ = count;
  other.capacity_ = capacity;
}
