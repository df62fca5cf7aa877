#pragma once

#include <string>

namespace config {

// A float as configuration errors show it: plain decimal notation, never an
// exponent, with the fewest digits that read back to the same value and ".0"
// added when the digits show no decimal point (1e16 gives
// "10000000000000000.0", 2.5e-5 gives "0.000025"). Non-finite values give
// "inf", "-inf" and "NaN".
std::string plain_float_text(double value);

// A float as the -D dump shows it: the shortest digits that read back to the
// same value with at least one fractional digit (80.0, 85.5), switching to an
// exponent with a lower-case "e" and no "+" when the magnitude is 1e16 or more
// or below 1e-4 and not zero (1e16, 2.5e-5). Non-finite values give "inf",
// "-inf" and "NaN".
std::string debug_float_text(double value);

} // namespace config
