#pragma once

// The sun's and the moon's positions that the Chinese calendar needs after its tables: the
// moments of the 24 solar terms and of the new moons, and the civil day (UTC+8) they fall on.
// Plain functions, no state. Times are Julian days; "TT" marks terrestrial time (the time of
// the theories), the civil day is reached by ΔT and the eight hours of Beijing time.
namespace tevuna::calendar::astro {

// ΔT = TT - UT in seconds at a decimal year, by the polynomials of F. Espenak and J. Meeus,
// "Five Millennium Canon of Solar Eclipses" (NASA/TP-2006-214141), for the years 1900-2500
// and their long-term parabola outside them. Uncertain by about a minute at 2500.
double DeltaTSeconds(double decimalYear);

// Apparent geocentric ecliptic longitude of the sun in degrees, 0..360, at a TT Julian day.
double SunApparentLongitude(double jdeTT);

// TT Julian day at which the sun's apparent longitude reaches longitude (degrees), searched
// from the estimate jdeEstimate (within about ten days of it).
double SunLongitudeMoment(double longitude, double jdeEstimate);

// TT Julian day of term number term (1 小寒 .. 24 冬至) of calendar year year.
double SolarTermMoment(int year, int term);

// TT Julian day of the new moon of lunation k (k = 0 is the new moon of 2000-01-06).
double NewMoonMoment(int k);

// Lunation number of the last new moon at or before a TT Julian day.
int LunationAtOrBefore(double jdeTT);

// Julian day in Beijing time (UTC+8) of a TT Julian day.
double BeijingTime(double jdeTT);

// Day number of the engine (0001-01-01 is day 1) of the Beijing civil day holding a TT
// Julian day.
int BeijingDayNumber(double jdeTT);

} // namespace tevuna::calendar::astro
