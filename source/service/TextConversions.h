#pragma once

#include <string>

// Number <-> narrow text conversions for the GUI settings file and the value
// labels. They never depend on the user's locale: the decimal point is always
// "." and digits are never grouped.

// General notation with 6 significant digits, trailing zeros dropped
// (0.1 -> "0.1", 0.00001 -> "1e-05", 1234567 -> "1.23457e+06").
std::string floatToStdString (float value);

// Plain decimal, "-" in front of negative values.
std::string intToStdString (int value);

// Skips leading white space, reads an optional sign and the decimal digits up
// to the first other character. No number gives 0; a number beyond the int
// range gives the nearest int limit.
int stdStringToInt (std::string text);

// Skips leading white space and reads the longest prefix that is a
// floating-point number (decimal notation, "inf" or "nan").
// Throws std::invalid_argument when there is no such prefix and
// std::out_of_range when the value lies outside the float range.
float stdStringToFloat (std::string text);
