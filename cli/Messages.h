#pragma once
// The lines that nesdis-cli prints about each image.

#include <cstddef>
#include <string>

#include "Commands.h"

// "game.nes: 7 blocks -> game.txt"
std::string SummaryLine(const std::string& Image, const LoadResult& Result);

// "game.nes: <text>" for a refused image, "game.nes: <text>." for a failed file.
std::string RefusalLine(const std::string& Image, const std::string& RomError);
std::string FailureLine(const std::string& Image, const std::string& ErrorText);

// Why the trace was cut short, one line each; empty when it was not.
std::string TableFullWarning(const std::string& Image, std::size_t BlockCount);
std::string LoopsClosedWarning(const std::string& Image, std::size_t LoopsClosed);

// "game.nes: note: <text>", for what the user may want to know about a listing.
std::string NoteLine(const std::string& Image, const std::string& Note);
