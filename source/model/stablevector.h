// A vector whose elements never move: appending keeps every element where it is, and a copy
// is a deep copy (no shared data that could detach), so pointers into it stay valid.
#ifndef STABLEVECTOR_H
#define STABLEVECTOR_H

#include <deque>
#include <utility>

// Puts an int-indexed interface in Qt's manner over a std::deque. Growth happens only at the end,
// which keeps pointers and references to elements valid but invalidates iterators, so a loop over
// begin() and end() must not append. No single element can be removed; clear() drops them all and
// ends every pointer into them.
template <class T>
class StableVector {
 public:
  using value_type = T;
  using iterator = typename std::deque<T>::iterator;
  using const_iterator = typename std::deque<T>::const_iterator;

  int size() const { return static_cast<int>(d.size()); }
  int count() const { return size(); }
  bool isEmpty() const { return d.empty(); }
  bool empty() const { return d.empty(); }

  // `i` must lie in 0 to size() - 1: nothing checks it, and the cast turns -1 into the largest
  // std::size_t.
  T& operator[](int i) { return d[static_cast<std::size_t>(i)]; }
  const T& operator[](int i) const { return d[static_cast<std::size_t>(i)]; }
  // Unchecked like operator[], so it does not throw as std::deque::at does.
  const T& at(int i) const { return d[static_cast<std::size_t>(i)]; }
  // The checked read, by copy: with three elements, value(3) and value(-1) both give T().
  T value(int i) const { return i >= 0 && i < size() ? at(i) : T(); }

  // This and the other end accessors need a non-empty vector.
  T& first() { return d.front(); }
  const T& first() const { return d.front(); }
  const T& constFirst() const { return d.front(); }
  T& last() { return d.back(); }
  const T& last() const { return d.back(); }
  const T& constLast() const { return d.back(); }

  void append(const T& t) { d.push_back(t); }
  void append(T&& t) { d.push_back(std::move(t)); }
  void push_back(const T& t) { d.push_back(t); }
  void push_back(T&& t) { d.push_back(std::move(t)); }
  void clear() { d.clear(); }

  iterator begin() { return d.begin(); }
  iterator end() { return d.end(); }
  const_iterator begin() const { return d.begin(); }
  const_iterator end() const { return d.end(); }
  const_iterator cbegin() const { return d.cbegin(); }
  const_iterator cend() const { return d.cend(); }
  const_iterator constBegin() const { return d.cbegin(); }
  const_iterator constEnd() const { return d.cend(); }

 private:
  std::deque<T> d;
};

#endif  // STABLEVECTOR_H
