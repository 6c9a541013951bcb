#pragma once
// The shuffle order: a random permutation of the entry indexes, walked forward or back and
// rebuilt whenever a pass ends or the entry count changes.
#include <random>
#include <vector>

class sfShuffle {
 public:
  explicit sfShuffle(int count);
  void Rebuild(int count);  // new order, position 0
  int Next(int count);
  int Prev(int count);
  int Count() const { return count_; }
  int Position() const { return position_; }
  const std::vector<int> &Order() const { return order_; }

 private:
  void build(int count);
  std::vector<int> order_;  // count + 1 long; the last element stays -1
  int count_ = 0;
  int position_ = -1;
  std::mt19937 random_;
};

// The next index of the shuffle order: 0 without an instance or for count <= 1.
int ShuffleIndex(sfShuffle *shuffle, int count, bool forward, bool rebuild);
