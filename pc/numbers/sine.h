// The sine of a Single argument, computed with a 64-bit significand and
// rounded to Single: always exactly the Single nearest the extended sine
// (static_cast<float>(sinl(a)) on the x87), but fast.
#pragma once

#include <cstdint>

namespace pc {

float SIN_SINGLE(float a);

namespace sine_detail {

// sin(a) in double, within 2^-50 relative: our own reductions (by pi/2 in
// three parts below 2^23, by a table of 2/pi above) and series. Portable:
// the same bits on every target.
double sin_double(float a);
// Whether a double sine lies too near a rounding midpoint between two
// Singles (or too near zero) to round it alone; then the extended sine decides.
bool near_midpoint(double s);
// The extended sine rounded to Single: the fallback.
float sin_extended(float a);
// The sine in double-double (about 2^-90 relative) rounded to Single: the
// extended sine where long double is neither the x87's nor quadruple.
float sin_double_double(float a);

}  // namespace sine_detail
}  // namespace pc
