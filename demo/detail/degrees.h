#ifndef DEMO_DETAIL_DEGREES_H
#define DEMO_DETAIL_DEGREES_H

/// Angles of the sequence file are written in degrees; the division is done in double precision.
inline float degrees_to_radians(float degrees)
{
	return static_cast<float>(degrees/57.29577951308232);
}

#endif
