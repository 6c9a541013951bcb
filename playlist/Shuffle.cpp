/*
 * Keeps a cursor over a shuffled array: Next and Prev move it first and read afterwards, so the
 * constructor parks it at -1 and the first Next returns element 0.
 */
#include "playlist/Shuffle.h"

#include <algorithm>
#include <chrono>
#include <numeric>

sfShuffle::sfShuffle(int count)
    : random_(unsigned(std::chrono::steady_clock::now().time_since_epoch().count())) {
  build(count);
  position_ = -1;
}

void sfShuffle::Rebuild(int count) {
  build(count);
  position_ = 0;
}

void sfShuffle::build(int count) {
  count_ = std::max(count, 0);
  // The extra -1 gives order_[0] something to hold at a count of 0, so Next(0) returns -1 instead
  // of reading past the end.
  order_.assign(size_t(count_) + 1, -1);
  std::iota(order_.begin(), order_.begin() + count_, 0);
  std::shuffle(order_.begin(), order_.begin() + count_, random_);
}

int sfShuffle::Next(int count) {
  ++position_;
  if (position_ > count - 1 || count != count_) Rebuild(count);
  return order_[size_t(position_)];
}

int sfShuffle::Prev(int count) {
  --position_;
  if (position_ < 0 || count != count_) Rebuild(count);
  return order_[size_t(position_)];
}

int ShuffleIndex(sfShuffle *shuffle, int count, bool forward, bool rebuild) {
  if (!shuffle || count <= 1) return 0;
  if (rebuild) shuffle->Rebuild(count);
  const int index = forward ? shuffle->Next(count) : shuffle->Prev(count);
  return index < 0 ? 0 : index;
}
