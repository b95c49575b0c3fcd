#pragma once
// SHA-256 (FIPS 180-4) of a whole text, in the 64 lower-case hex digits sha256sum prints: the
// project's manifest records with it what the tool wrote, so that a later run can tell a file
// the user changed from one it may replace.

#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view Bytes);
