// An ordered sequence of preset records with a count. The order is the order of
// the file's sections, of the preset menu and of the Preset Manager's tree.
// The list owns its records.
#pragma once
#include "presets/PresetRecord.h"

class PresetList {
public:
  PresetList() = default;
  ~PresetList();
  PresetList(const PresetList&) = delete;
  PresetList& operator=(const PresetList&) = delete;

  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // nullptr for an index outside the list.
  PresetRecord* At(int index) const;
  int IndexOf(const PresetRecord* record) const;  // -1 when absent

  // Appends at the end; false when out of memory (the caller still owns the record).
  bool Append(PresetRecord* record);
  // Detaches the record at index and hands it to the caller; nullptr for a bad index.
  PresetRecord* RemoveAt(int index);
  // Detaches and frees the record; false when it is not in the list.
  bool Delete(PresetRecord* record);
  void Exchange(int a, int b);
  // Stable: records that before() does not order keep their relative order.
  void StableSort(bool (*before)(const PresetRecord* a, const PresetRecord* b));
  // Frees every record, from the last to the first.
  void Clear();
  // The two lists exchange their contents.
  void Swap(PresetList& other);

private:
  bool Grow();

  PresetRecord** items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};
