#pragma once
// The way a user went through a listing by following operands and going to addresses, as a web
// browser keeps its pages: Back returns along it, Forward goes again where Back came from, and
// a new step from anywhere but the end of the way forgets what lay ahead.

#include <cstddef>
#include <optional>
#include <vector>

class FollowTrail {
 public:
  // The user left line From for another.
  void Left(std::size_t From) {
    Behind.push_back(From);
    Ahead.clear();
  }
  // Where Back goes from line Current, and Current is kept for Forward; none at the start.
  std::optional<std::size_t> Back(std::size_t Current) { return Step(Behind, Ahead, Current); }
  std::optional<std::size_t> Forward(std::size_t Current) { return Step(Ahead, Behind, Current); }
  void Clear() {
    Behind.clear();
    Ahead.clear();
  }

 private:
  static std::optional<std::size_t> Step(std::vector<std::size_t>& From,
                                         std::vector<std::size_t>& To, std::size_t Current) {
    if (From.empty()) return std::nullopt;
    const std::size_t Line = From.back();
    From.pop_back();
    To.push_back(Current);
    return Line;
  }
  std::vector<std::size_t> Behind;
  std::vector<std::size_t> Ahead;
};
