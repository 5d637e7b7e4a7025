/*
 * Finds the moments the Chinese calendar is built on, solar terms and new moons, and the Beijing
 * civil day each falls on, by plain functions with no shared state. SolarTermMoment turns a term
 * number into a target longitude and a mean-motion guess; SunLongitudeMoment refines the guess
 * with Newton steps on SunApparentLongitude, which sums the earth's VSOP87 series through series.
 * NewMoonMoment is a closed formula, and LunationAtOrBefore searches over it. All of these return
 * TT Julian days, which BeijingDayNumber turns into engine day numbers by subtracting
 * DeltaTSeconds and adding eight hours.
 */
#include "calendar/Astronomy.h"

#include <array>
#include <cmath>

namespace tevuna::calendar::astro {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180;
// Julian day of 2000-01-01 12:00 TT, the zero of the VSOP87 time argument.
constexpr double kJ2000 = 2451545.0;
// Julian day number of the engine's day number 0.
constexpr double kDayNumberOrigin = 1721425;

// One VSOP87 term, amplitude × cos(phase + frequency × τ), with τ in Julian millennia.
struct Term {
    double amplitude, phase, frequency;
};

// The earth's heliocentric longitude, VSOP87 (P. Bretagnon and G. Francou, 1988) truncated as
// in J. Meeus, "Astronomical Algorithms", 2nd ed., appendix III: about one arcsecond over
// these centuries, which is some 25 seconds of the sun's motion. Amplitudes in 1e-8 rad,
// frequencies in radians per Julian millennium from J2000.
constexpr Term kL0[] = {{175347046, 0, 0},
                        {3341656, 4.6692568, 6283.0758500},
                        {34894, 4.62610, 12566.15170},
                        {3497, 2.7441, 5753.3849},
                        {3418, 2.8289, 3.5231},
                        {3136, 3.6277, 77713.7715},
                        {2676, 4.4181, 7860.4194},
                        {2343, 6.1352, 3930.2097},
                        {1324, 0.7425, 11506.7698},
                        {1273, 2.0371, 529.6910},
                        {1199, 1.1096, 1577.3435},
                        {990, 5.233, 5884.927},
                        {902, 2.045, 26.298},
                        {857, 3.508, 398.149},
                        {780, 1.179, 5223.694},
                        {753, 2.533, 5507.553},
                        {505, 4.583, 18849.228},
                        {492, 4.205, 775.523},
                        {357, 2.920, 0.067},
                        {317, 5.849, 11790.629},
                        {284, 1.899, 796.298},
                        {271, 0.315, 10977.079},
                        {243, 0.345, 5486.778},
                        {206, 4.806, 2544.314},
                        {205, 1.869, 5573.143},
                        {202, 2.458, 6069.777},
                        {156, 0.833, 213.299},
                        {132, 3.411, 2942.463},
                        {126, 1.083, 20.775},
                        {115, 0.645, 0.980},
                        {103, 0.636, 4694.003},
                        {102, 0.976, 15720.839},
                        {102, 4.267, 7.114},
                        {99, 6.21, 2146.17},
                        {98, 0.68, 155.42},
                        {86, 5.98, 161000.69},
                        {85, 1.30, 6275.96},
                        {85, 3.67, 71430.70},
                        {80, 1.81, 17260.15},
                        {79, 3.04, 12036.46},
                        {75, 1.76, 5088.63},
                        {74, 3.50, 3154.69},
                        {74, 4.68, 801.82},
                        {70, 0.83, 9437.76},
                        {62, 3.98, 8827.39},
                        {61, 1.82, 7084.90},
                        {57, 2.78, 6286.60},
                        {56, 4.39, 14143.50},
                        {56, 3.47, 6279.55},
                        {52, 0.19, 12139.55},
                        {52, 1.33, 1748.02},
                        {51, 0.28, 5856.48},
                        {49, 0.49, 1194.45},
                        {41, 5.37, 8429.24},
                        {41, 2.40, 19651.05},
                        {39, 6.17, 10447.39},
                        {37, 6.04, 10213.29},
                        {37, 2.57, 1059.38},
                        {36, 1.71, 2352.87},
                        {36, 1.78, 6812.77},
                        {33, 0.59, 17789.85},
                        {30, 0.44, 83996.85},
                        {30, 2.74, 1349.87},
                        {25, 3.16, 4690.48}};
// The L1 series, multiplied by τ before summing; its leading constant is the earth's mean motion,
// about 6283.18 rad per millennium scaled by 1e8.
constexpr Term kL1[] = {{628331966747.0, 0, 0},     {206059, 2.678235, 6283.075850},
                        {4303, 2.6351, 12566.1517}, {425, 1.590, 3.523},
                        {119, 5.796, 26.298},       {109, 2.966, 1577.344},
                        {93, 2.59, 18849.23},       {72, 1.14, 529.69},
                        {68, 1.87, 398.15},         {67, 4.41, 5507.55},
                        {59, 2.89, 5223.69},        {56, 2.17, 155.42},
                        {45, 0.40, 796.30},         {36, 0.47, 775.52},
                        {29, 2.65, 7.11},           {21, 5.34, 0.98},
                        {19, 1.85, 5486.78},        {19, 4.97, 213.30},
                        {17, 2.99, 6275.96},        {16, 0.03, 2544.31},
                        {16, 1.43, 2146.17},        {15, 1.21, 10977.08},
                        {12, 2.83, 1748.02},        {12, 3.26, 5088.63},
                        {12, 5.27, 1194.45},        {12, 2.08, 4694.00},
                        {11, 0.77, 553.57},         {10, 1.30, 6286.60},
                        {10, 4.24, 1349.87},        {9, 2.70, 242.73},
                        {9, 5.64, 951.72},          {8, 5.30, 2352.87},
                        {6, 2.65, 9437.76},         {6, 4.67, 4690.48}};
// L2 to L5 are multiplied by τ² to τ⁵, so they count only far from 2000.
constexpr Term kL2[] = {
    {52919, 0, 0},     {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},
    {16, 5.19, 26.30}, {16, 3.68, 155.42},        {10, 0.76, 18849.23},    {9, 2.06, 77713.77},
    {7, 0.83, 775.52}, {5, 4.66, 1577.34},        {4, 1.03, 7.11},         {4, 3.44, 5573.14},
    {3, 5.14, 796.30}, {3, 6.05, 5507.55},        {3, 1.19, 242.73},       {3, 6.12, 529.69},
    {3, 0.31, 398.15}, {3, 2.28, 553.57},         {2, 4.38, 5223.69},      {2, 3.75, 0.98}};
constexpr Term kL3[] = {{289, 5.844, 6283.076}, {35, 0, 0},      {17, 5.49, 12566.15},
                        {3, 5.20, 155.42},      {1, 4.72, 3.52}, {1, 5.30, 18849.23},
                        {1, 5.97, 242.73}};
// A zero frequency with phase 3.142 (about π) makes this a constant negative term.
constexpr Term kL4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
constexpr Term kL5[] = {{1, 3.14, 0}};

// Sums one series at τ; the caller combines the series in Horner form, so nothing is raised to a
// power here.
template <std::size_t N> double series(const Term (&terms)[N], double millennia)
{
    double sum = 0;
    for (const Term &term : terms)
        sum += term.amplitude * std::cos(term.phase + term.frequency * millennia);
    return sum;
}

double normalizedDegrees(double degrees)
{
    // fmod keeps the sign of its argument, so a negative angle needs 360 added: -30 gives 330, and
    // 725 gives 5.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360 : degrees;
}

double sinDeg(double degrees)
{
    return std::sin(degrees * kRadPerDeg);
}

} // namespace

// Each interval's polynomial is centred on its own year; the tests run in rising order, so every
// branch relies on the ones before it having failed.
double DeltaTSeconds(double y)
{
    // Espenak and Meeus, "Polynomial expressions for Delta T", by interval.
    if (y < 1900 || y >= 2150) {
        const double u = (y - 1820) / 100;
        // Long-term parabola, used before 1900 and from 2150 on: at 1800, u = -0.2 gives -18.72 s.
        return -20 + 32 * u * u;
    }
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t -
               0.000197 * t * t * t * t;
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y < 1961) {
        const double t = y - 1950;
        // This interval is centred on 1950, not on its start year.
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t +
               0.000651814 * t * t * t * t + 0.00002373599 * t * t * t * t * t;
    }
    if (y < 2050) {
        const double t = y - 2000;
        // At 2020, t = 20 gives 62.92 + 6.443 + 2.236 ≈ 71.6 s.
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    // The parabola less a term that vanishes at 2150, so this joins the outer branch there: at
    // 2100, u = 2.8 gives 230.88 - 28.14 = 202.74 s.
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

double SunApparentLongitude(double jdeTT)
{
    // τ in Julian millennia from J2000, the unit in which the series' frequencies are given.
    const double millennia = (jdeTT - kJ2000) / 365250;
    const double t = millennia;
    // L = (L0 + L1τ + L2τ² + … + L5τ⁵) / 1e8 in radians; it can fall outside one turn and is
    // normalized only at the end.
    const double earth =
        (series(kL0, t) +
         t * (series(kL1, t) +
              t * (series(kL2, t) +
                   t * (series(kL3, t) + t * (series(kL4, t) + t * series(kL5, t)))))) /
        1e8;
    // Geocentric: the opposite direction; then to the FK5 frame (Meeus 25.9, -0.09033").
    double longitude = earth / kRadPerDeg + 180 - 0.09033 / 3600;
    // Nutation in longitude, Meeus ch. 22's short form (0.5"), and the aberration
    // -20.4898"/R with the earth's distance R from its leading VSOP87 terms.
    const double centuries = millennia * 10;
    // Meeus' arguments in degrees, t in Julian centuries: the moon's ascending node, the sun's
    // mean longitude and the moon's mean longitude.
    const double node = 125.04452 - 1934.136261 * centuries;
    const double sunMean = 280.4665 + 36000.7698 * centuries;
    const double moonMean = 218.3165 + 481267.8813 * centuries;
    // Nutation in longitude, in arcseconds.
    const double nutation = -17.20 * sinDeg(node) - 1.32 * sinDeg(2 * sunMean) -
                            0.23 * sinDeg(2 * moonMean) + 0.21 * sinDeg(2 * node);
    // The earth–sun distance in AU from the largest R0 terms plus the leading R1 term times τ;
    // amplitudes are in 1e-8 AU, so a value near 1 results.
    const double distance =
        (100013989 + 1670700 * std::cos(3.0984635 + 6283.0758500 * t) +
         13956 * std::cos(3.05525 + 12566.15170 * t) + 3084 * std::cos(5.1985 + 77713.7715 * t) +
         1628 * std::cos(1.1739 + 5753.3849 * t) + 1576 * std::cos(2.8469 + 7860.4194 * t) +
         t * 103019 * std::cos(1.107490 + 6283.075850 * t)) /
        1e8;
    // Both corrections are in arcseconds; dividing by 3600 gives degrees.
    longitude += (nutation - 20.4898 / distance) / 3600;
    return normalizedDegrees(longitude);
}

double SunLongitudeMoment(double longitude, double jdeEstimate)
{
    // Newton's steps with the mean motion (360° in 365.2422 days): the true motion differs by
    // 3 %, so each step gains about 1.5 digits; six reach far below a second.
    double jde = jdeEstimate;
    for (int i = 0; i < 8; ++i) {
        double difference = longitude - SunApparentLongitude(jde);
        // Wraps the difference into -180..180 so a target near 0° is not chased around the circle:
        // target 0 and sun 359.9 give -359.9, floor(-0.4997) = -1, so the step is +0.1°.
        difference -= 360 * std::floor((difference + 180) / 360);
        // One degree of the mean motion takes 365.2422/360 ≈ 1.0146 days.
        jde += difference * (365.2422 / 360);
        // 1e-7° is about 9 ms of the sun's motion; at most eight steps are taken either way.
        if (std::fabs(difference) < 1e-7)
            break;
    }
    return jde;
}

double SolarTermMoment(int year, int term)
{
    // Term 1 (小寒) at 285°, then every 15°; a mean-motion estimate from the 2000 冬至
    // (2000-12-21 13:37 UTC, JDE 2451900.07).
    const double longitude = normalizedDegrees(285.0 + 15.0 * (term - 1));
    // Term 24 of 2000 gives 2451900.07 - 365.2422 + 365.2416 ≈ 2451900.07, the 2000 冬至 itself;
    // each term adds about 15.22 days and each year 365.2422.
    const double estimate = 2451900.07 + (year - 2001) * 365.2422 + 15.2184 * term;
    // Term 24 maps to 285 + 345 = 630, normalized to 270, the 冬至 longitude.
    return SunLongitudeMoment(longitude, estimate);
}

double NewMoonMoment(int lunation)
{
    // Meeus, "Astronomical Algorithms", 2nd ed., ch. 49 (true phases): mean new moon and the
    // periodic and planetary terms. Against ELP-2000/82 its error is a few seconds in the
    // book's tests and grows slowly with the distance from 2000 (well under a minute here).
    const double k = lunation;
    // T in Julian centuries, at 1236.85 lunations per century.
    const double t = k / 1236.85;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    // Mean new moon; lunation 0 gives 2451550.09766, the one of 2000-01-06.
    const double mean =
        2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    // Eccentricity factor of the earth's orbit: terms with the sun's anomaly m once take e, and
    // terms with 2m take e².
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    // m is the sun's mean anomaly, mp the moon's, f the moon's argument of latitude and node the
    // longitude of its ascending node, all in radians.
    const double m = (2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3) * kRadPerDeg;
    const double mp =
        (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) *
        kRadPerDeg;
    const double f =
        (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) *
        kRadPerDeg;
    const double node = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * kRadPerDeg;
    // Sum of the periodic terms, in days.
    double correction = -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m) +
                        0.01608 * std::sin(2 * mp) + 0.01039 * std::sin(2 * f) +
                        0.00739 * e * std::sin(mp - m) - 0.00514 * e * std::sin(mp + m) +
                        0.00208 * e * e * std::sin(2 * m) - 0.00111 * std::sin(mp - 2 * f) -
                        0.00057 * std::sin(mp + 2 * f) + 0.00056 * e * std::sin(2 * mp + m) -
                        0.00042 * std::sin(3 * mp) + 0.00042 * e * std::sin(m + 2 * f) +
                        0.00038 * e * std::sin(m - 2 * f) - 0.00024 * e * std::sin(2 * mp - m) -
                        0.00017 * std::sin(node) - 0.00007 * std::sin(mp + 2 * m) +
                        0.00004 * std::sin(2 * mp - 2 * f) + 0.00004 * std::sin(3 * m) +
                        0.00003 * std::sin(mp + m - 2 * f) + 0.00003 * std::sin(2 * mp + 2 * f) -
                        0.00003 * std::sin(mp + m + 2 * f) + 0.00003 * std::sin(mp - m + 2 * f) -
                        0.00002 * std::sin(mp - m - 2 * f) - 0.00002 * std::sin(3 * mp + m) +
                        0.00002 * std::sin(4 * mp);
    // The planetary arguments A1..A14 and their amplitudes in days.
    struct Planetary {
        double start, perLunation, amplitude;
    };
    // Each row is start + perLunation × k in degrees with its amplitude in days.
    static constexpr std::array<Planetary, 14> kPlanetary = {{{299.77, 0.107408, 0.000325},
                                                              {251.88, 0.016321, 0.000165},
                                                              {251.83, 26.651886, 0.000164},
                                                              {349.42, 36.412478, 0.000126},
                                                              {84.66, 18.206239, 0.000110},
                                                              {141.74, 53.303771, 0.000062},
                                                              {207.14, 2.453732, 0.000060},
                                                              {154.84, 7.306860, 0.000056},
                                                              {34.52, 27.261239, 0.000047},
                                                              {207.19, 0.121824, 0.000042},
                                                              {291.34, 1.844379, 0.000040},
                                                              {161.72, 24.198154, 0.000037},
                                                              {239.56, 25.513099, 0.000035},
                                                              {331.55, 3.592518, 0.000023}}};
    for (std::size_t i = 0; i < kPlanetary.size(); ++i) {
        double argument = kPlanetary[i].start + kPlanetary[i].perLunation * k;
        // Only A1 has a T² term.
        if (i == 0)
            argument -= 0.009173 * t2;
        correction += kPlanetary[i].amplitude * sinDeg(argument);
    }
    return mean + correction;
}

int LunationAtOrBefore(double jdeTT)
{
    // The true new moon lies within 0.6 days of the mean one: estimate, then step.
    int k = static_cast<int>(std::floor((jdeTT - 2451550.09766) / 29.530588861));
    // Steps forward while the next new moon is still at or before jdeTT, then back while this one
    // is after it; a jdeTT exactly at a new moon returns that lunation.
    while (NewMoonMoment(k + 1) <= jdeTT)
        ++k;
    while (NewMoonMoment(k) > jdeTT)
        --k;
    return k;
}

double BeijingTime(double jdeTT)
{
    // A decimal year precise enough for ΔT, which changes slowly.
    const double decimalYear = 2000 + (jdeTT - kJ2000) / 365.25;
    // ΔT in seconds becomes days: 64 s is about 0.00074 day, subtracted before the eight hours of
    // UTC+8 are added.
    return jdeTT - DeltaTSeconds(decimalYear) / 86400 + 8.0 / 24;
}

int BeijingDayNumber(double jdeTT)
{
    // Julian days start at noon, so adding 0.5 before floor gives the Julian day number of the
    // civil date; subtracting 1721425 makes 0001-01-01 (JDN 1721426) day 1.
    return static_cast<int>(std::floor(BeijingTime(jdeTT) + 0.5) - kDayNumberOrigin);
}

} // namespace tevuna::calendar::astro
