#ifndef QOR_GL_SEQUENCE_DETAIL_POST_TABLES_H
#define QOR_GL_SEQUENCE_DETAIL_POST_TABLES_H

#include <cstdint>

namespace Qor {
namespace GL {
namespace Internal {

/// Largest half-width of the bloom's Gaussian kernel; the shader holds 2·9+1 factors.
constexpr unsigned max_bloom_half_width = 9;

/** The normalised Gaussian of standard deviation radius (finite, > 0) into
factors[0..2n], the tap at -n first; returns the half-width n. */
unsigned compute_bloom_kernel(float radius, float* factors);

/// Entry i maps i/255 through the power 1/gamma.
void compute_gamma_curve(float gamma, std::uint8_t* curve);
/// Entry i is the sRGB encoding of i/255.
void compute_srgb_curve(std::uint8_t* curve);

/// n points of a hemisphere (z >= 0) as x, y, z triples, lengths 0.1 to 1.
void compute_occlusion_samples(unsigned n, float* points);
/// The 4x4 RGBA8 texels of the occlusion's rotation pattern, row by row.
void compute_occlusion_rotations(std::uint8_t* texels);

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
