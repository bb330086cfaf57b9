// The bytes of a fuzzer's input read as a stream of choices: once they run out
// every choice is 0, so any input, however short, makes a whole case.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::test {

class ByteSource {
 public:
  ByteSource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  unsigned Next() { return at_ < size_ ? bytes_[at_++] : 0; }
  // A choice from 0 to n - 1 (n > 0).
  unsigned Below(unsigned n) { return Next() % n; }
  int Below(int n) { return static_cast<int>(Below(static_cast<unsigned>(n))); }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace vexa::test
