/*
 * Computes a SHA-256 digest and spells it as hex. Sha256Hex feeds the whole 64-byte blocks
 * straight from the input to Compress, then copies what is left into a padded tail of one or two
 * blocks. The eight-word state carries the result from block to block, so blocks must go in input
 * order and the tail last. Nothing is kept between calls.
 */
#include "Sha256.h"

#include <array>
#include <cstdint>

namespace {
using Word = std::uint32_t;

// clang-format off
// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<Word, 64> RoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<Word, 8> InitialState{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// clang-format on

constexpr std::size_t BlockSize = 64;

// Count must stay between 1 and 31, as a shift by 32 is undefined; the counts used here run from 2
// to 25.
constexpr Word Rotate(Word Value, int Count) { return (Value >> Count) | (Value << (32 - Count)); }

// Updates State in place from exactly 64 readable bytes at Block.
void Compress(std::array<Word, 8>& State, const unsigned char* Block) {
  std::array<Word, 64> Schedule{};
  // Words are read high byte first on any host: bytes 61 62 63 80 give 0x61626380.
  for (std::size_t Index = 0; Index < 16; ++Index)
    Schedule[Index] = Word{Block[4 * Index]} << 24 | Word{Block[4 * Index + 1]} << 16 |
                      Word{Block[4 * Index + 2]} << 8 | Word{Block[4 * Index + 3]};
  for (std::size_t Index = 16; Index < 64; ++Index) {
    const Word Early = Schedule[Index - 15];
    const Word Late = Schedule[Index - 2];
    const Word Sigma0 = Rotate(Early, 7) ^ Rotate(Early, 18) ^ (Early >> 3);
    const Word Sigma1 = Rotate(Late, 17) ^ Rotate(Late, 19) ^ (Late >> 10);
    Schedule[Index] = Schedule[Index - 16] + Sigma0 + Schedule[Index - 7] + Sigma1;
  }
  std::array<Word, 8> Work = State;
  for (std::size_t Index = 0; Index < 64; ++Index) {
    // The binding is a copy of Work, so assigning Work below cannot disturb the values being read.
    const auto [A, B, C, D, E, F, G, H] = Work;
    const Word Sum1 = Rotate(E, 6) ^ Rotate(E, 11) ^ Rotate(E, 25);
    const Word Choose = (E & F) ^ (~E & G);
    const Word First = H + Sum1 + Choose + RoundConstants[Index] + Schedule[Index];
    const Word Sum0 = Rotate(A, 2) ^ Rotate(A, 13) ^ Rotate(A, 22);
    const Word Majority = (A & B) ^ (A & C) ^ (B & C);
    Work = {First + Sum0 + Majority, A, B, C, D + First, E, F, G};
  }
  for (std::size_t Index = 0; Index < 8; ++Index) State[Index] += Work[Index];
}
}  // namespace

std::string Sha256Hex(std::string_view Bytes) {
  std::array<Word, 8> State = InitialState;
  const auto* Data = reinterpret_cast<const unsigned char*>(Bytes.data());
  // Rounds down to full blocks: 150 bytes give 128, leaving 22 for the tail. Empty input gives 0
  // for both, so Data is never read.
  std::size_t Whole = Bytes.size() / BlockSize * BlockSize;
  for (std::size_t At = 0; At < Whole; At += BlockSize) Compress(State, Data + At);
  // The rest, a 1 bit, zeros, and the length in bits as 64 bits: one block or two.
  std::array<unsigned char, 2 * BlockSize> Tail{};
  const std::size_t Rest = Bytes.size() - Whole;
  for (std::size_t Index = 0; Index < Rest; ++Index) Tail[Index] = Data[Whole + Index];
  Tail[Rest] = 0x80;
  // The 9 are the 0x80 byte and the 8 length bytes: a Rest of 55 still fits one block, 56 needs
  // two.
  const std::size_t TailSize = Rest + 9 <= BlockSize ? BlockSize : 2 * BlockSize;
  const std::uint64_t Bits = static_cast<std::uint64_t>(Bytes.size()) * 8;
  // Stores the length with its lowest byte last: 3 bytes are 24 bits, so the block ends in 0x18.
  for (std::size_t Index = 0; Index < 8; ++Index)
    Tail[TailSize - 1 - Index] = static_cast<unsigned char>(Bits >> (8 * Index));
  for (std::size_t At = 0; At < TailSize; At += BlockSize) Compress(State, Tail.data() + At);

  static constexpr char Digits[] = "0123456789abcdef";
  std::string Hex;
  // Goes from the top four bits down and keeps leading zeros, so each word gives eight digits.
  for (const Word Each : State)
    for (int Shift = 28; Shift >= 0; Shift -= 4) Hex += Digits[(Each >> Shift) & 0xF];
  return Hex;
}
