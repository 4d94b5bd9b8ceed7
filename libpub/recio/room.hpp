// Room for the text of a loaded file and the index of its lines (internal to the record layer).
#pragma once

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace recio::detail {

// Room for a large loaded file and its index, never filled first. Each page of fresh memory
// costs a fault when first touched, which on some machines takes longer than copying the page:
// room of kLargeRoom bytes or more is mapped in large pages of kLargePage bytes where the system
// gives them (a fault for each of them instead of one per small page; from a quarter of a large
// page on, clearing the whole page costs less than the faults of the small pages), otherwise it is
// taken from the heap.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeRoom = kLargePage / 4;

class Room {
 public:
  Room() = default;
  explicit Room(std::size_t n) : size_(n) {
    if (n >= kLargeRoom) {
      const std::size_t len = (n + kLargePage - 1) / kLargePage * kLargePage;
      // Aligned to the large page: mapped one page more, the ends let go.
      void* raw = ::mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (raw != MAP_FAILED) {
        const auto at = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (at + kLargePage - 1) / kLargePage * kLargePage;
        if (aligned > at) ::munmap(raw, aligned - at);
        if (const std::size_t tail = at + len + kLargePage - (aligned + len); tail > 0)
          ::munmap(reinterpret_cast<void*>(aligned + len), tail);
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
#endif
        mapped_ = len;
        bytes_ = reinterpret_cast<char*>(aligned);
        return;
      }
    }
    heap_ = std::make_unique_for_overwrite<char[]>(n);
    bytes_ = heap_.get();
  }
  Room(Room&& o) noexcept { *this = std::move(o); }
  Room& operator=(Room&& o) noexcept {
    if (this != &o) {
      release();
      heap_ = std::move(o.heap_);
      bytes_ = std::exchange(o.bytes_, nullptr);
      size_ = std::exchange(o.size_, 0);
      mapped_ = std::exchange(o.mapped_, 0);
    }
    return *this;
  }
  ~Room() { release(); }
  char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  void release() {
    if (mapped_ > 0) ::munmap(bytes_, mapped_);
    mapped_ = 0;
    heap_.reset();
    bytes_ = nullptr;
    size_ = 0;
  }
  std::unique_ptr<char[]> heap_;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped (0: on the heap)
};

// Where each line of a loaded text starts, and then one past its last line: in room that grows
// by doubling (see Room).
class LineStarts {
 public:
  void reserve(std::size_t n) {
    if (n <= capacity()) return;
    Room more(n * sizeof(std::size_t));
    if (n_ > 0) std::memcpy(more.data(), room_.data(), n_ * sizeof(std::size_t));
    room_ = std::move(more);
  }
  void push_back(std::size_t v) {
    if (n_ == capacity()) reserve(std::max<std::size_t>(64, 2 * n_));
    at()[n_++] = v;
  }
  std::size_t operator[](std::size_t i) const { return at()[i]; }
  std::size_t size() const { return n_; }
  void clear() {
    room_ = Room();
    n_ = 0;
  }

 private:
  std::size_t capacity() const { return room_.size() / sizeof(std::size_t); }
  std::size_t* at() const { return reinterpret_cast<std::size_t*>(room_.data()); }
  Room room_;
  std::size_t n_ = 0;
};

// Pushes onto `starts` where each line after a line end in bytes [from, to) of `text` starts: 64
// bytes a step where the processor compares 16 at once, else byte by byte.
inline void index_lines(const char* text, std::size_t from, std::size_t to, LineStarts& starts) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i end = _mm_set1_epi8('\n');
  const auto ends16 = [&](std::size_t at) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, end)));
  };
  for (; i + 64 <= to; i += 64) {
    std::uint64_t m = ends16(i) | ends16(i + 16) << 16 | ends16(i + 32) << 32 | ends16(i + 48) << 48;
    for (; m != 0; m &= m - 1) starts.push_back(i + static_cast<std::size_t>(std::countr_zero(m)) + 1);
  }
#endif
  for (; i < to; ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
}

}  // namespace recio::detail
