#pragma once
// A short text built in place, without the bookkeeping of std::string: the listing's lines are
// at most 18 characters, so building them this way keeps the listing pass cheap.

#include <algorithm>
#include <array>
#include <cstring>
#include <cstddef>
#include <string_view>

class ShortText {
 public:
  static constexpr std::size_t Capacity = 32;

  ShortText& operator+=(char Character) {
    if (Size < Capacity) Data[Size++] = Character;
    return *this;
  }
  ShortText& operator+=(std::string_view Text) {
    const std::size_t Count = std::min(Text.size(), Capacity - Size);
    if (Count == 0) return *this;  // an empty view may carry no pointer at all
    std::memcpy(Data.data() + Size, Text.data(), Count);
    Size += Count;
    return *this;
  }
  std::string_view View() const { return {Data.data(), Size}; }

 private:
  std::array<char, Capacity> Data;  // only the first Size characters are ever read
  std::size_t Size = 0;
};
