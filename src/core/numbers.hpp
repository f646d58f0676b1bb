#pragma once
// Floating-point texts in the forms the platform's wire formats and messages use:
// the shortest digits that read back to the same value, with fixed rules for
// when exponent notation is used.

#include <string>

namespace velquarin::core {

// JSON form: plain notation when 1e-6 <= |x| < 1e21 (and for zero), exponent
// notation otherwise with at least one exponent digit ("1e+21", "1e-7").
// `x` must be finite; JSON has no form for NaN or infinities.
std::string FormatFloatJSON(double x);

// %g-style form (also the %v form of a float): exponent notation when the
// decimal exponent is below -4 or at least 6, with at least two exponent digits
// ("1e+06", "1.5e-07"), plain notation otherwise. "NaN", "+Inf", "-Inf".
std::string FormatFloatG(double x);

// YAML form: FormatFloatG, with ".nan", ".inf" and "-.inf" for the special values.
std::string FormatFloatYAML(double x);

}  // namespace velquarin::core
