#pragma once
// Whether printable bytes read as words a person wrote, for the project's data rows
// (DataRows.h, TextRule::Words): a run of bytes ca65 could write as a string is only written as
// one where it reads as words. Font bitmaps, period tables, tile rows and compressed bytes are
// often all printable ("<ff~fff", "~wpjd^YTOKFB?;84", "CDCDCDC") and are numbers to whoever
// reads the source.
//
// Where each decision is made: the thresholds and the character table in TextWords.cpp, one
// test each in ReadsAsWords.

#include <cstdint>
#include <span>

// Printable bytes read as words when all of these hold:
//   - at least PlainShare of them are letters, digits, spaces or punctuation (not []\^_`{|}~,
//     which bitmaps and tables are full of);
//   - most of the letters stand in words: a run of letters in one case (all lower, all upper,
//     or a capital and lower case), with a vowel (an upper-case word of up to four letters may
//     be an abbreviation without one), no letter three times in a row, not two letters taking
//     turns, and vowels neither too few nor too many;
//   - there is a word of four letters or more, or words of three letters in all and a space;
//   - no MonotonicMaximum bytes in a row climb (or fall) each from the one before: period and
//     pitch tables, a character set's codes; nor CountingMaximum that count up by one, as
//     tile numbers do (VWXY);
//   - not most of them equal to the byte two before: rows of tiles, alternating pairs.
bool ReadsAsWords(std::span<const std::uint8_t> Text);
