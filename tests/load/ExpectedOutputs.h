#pragma once
// The listings and block table files that the fixture images must give, worked out by hand
// from the images' sources: explicit lines where there is code, data lines elsewhere.

#include <gtest/gtest.h>

#include <string>

std::string WorkedExampleListing();
std::string WorkedExampleBlockFile();

std::string ProgramListing();
std::string ProgramBlockFile();

std::string EndOfBankListing();
std::string EndOfBankBlockFile();

std::string TwoBanksListing();
std::string TwoBanksBlockFile();

// FlagCarry's first block depends on Z at the start of the trace: known clear (a fresh
// process) or not.
std::string FlagCarryListing(bool StartsWithZClear);
std::string FlagCarryBlockFile(bool StartsWithZClear);

std::string BlankListing();
std::string BlankBlockFile();

std::string EndlessListing();
std::string EndlessBlockFile();

// Whole texts compared line by line, so that a failure names the first line that differs
// instead of printing two listings of 16000 lines.
::testing::AssertionResult SameText(const std::string& Actual, const std::string& Expected);
