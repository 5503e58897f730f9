#include "TextConversions.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace
{
    bool isClassicSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // Default stream formatting in the classic locale, whatever the process's own.
    template <typename Number>
    std::string toClassicText (Number value)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }
}

std::string floatToStdString (float value)
{
    return toClassicText (value);
}

std::string intToStdString (int value)
{
    return toClassicText (value);
}

int stdStringToInt (std::string text)
{
    std::istringstream stream (text);
    stream.imbue (std::locale::classic());

    // On a failed read the stream stores 0, on an overflow the nearest limit.
    int value = 0;
    stream >> value;
    return value;
}

float stdStringToFloat (std::string text)
{
    const char* position = text.data();
    const char* const end = position + text.size();

    while (position != end && isClassicSpace (*position))
        ++position;

    // The number reader takes a leading "-" but no "+"; handle both here so
    // that either sign is read once and only once.
    bool negative = false;

    if (position != end && (*position == '+' || *position == '-'))
    {
        negative = (*position == '-');
        ++position;
    }

    if (position == end || *position == '+' || *position == '-')
        throw std::invalid_argument ("invalid stof argument");

    float value = 0.0f;
    const auto result = std::from_chars (position, end, value);

    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument ("invalid stof argument");

    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range ("stof argument out of range");

    return negative ? -value : value;
}
