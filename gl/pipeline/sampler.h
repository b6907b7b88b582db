#ifndef QOR_GL_PIPELINE_SAMPLER_H
#define QOR_GL_PIPELINE_SAMPLER_H

#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/backends/opengl/opengl_sampler.h"
#include "gl/color.h"
#include "gl/pipeline/predicate.h"
#include "gl/pipeline/texture_filter.h"
#include "gl/pipeline/texture_wrap.h"

namespace Qor {
namespace GL {

/**
Texture sampling state.  Setters only record the value and its bit in the
change mask; refresh sends the flagged parameters together.  A new sampler
holds the GL object's own defaults, so it has nothing to send.
*/
class Sampler: public OpenGLSampler
{
	friend class OpenGLSampler;

public:
	class Loader: public DataFile::ObjectLoader<Sampler>
	{
	public:
		explicit Loader(Sampler&);

	private:
		void init_actions() override;
		void border_color(float, float, float, float);
		void compare(Predicate);
		void filter(TextureFilter);
		void mag_filter(TextureFilter);
		void max_anisotropy(float);
		void min_filter(TextureFilter);
		void wrap(TextureWrap);
		void wrap_r(TextureWrap);
		void wrap_s(TextureWrap);
		void wrap_t(TextureWrap);
	};

	enum ChangeBit: std::uint32_t
	{
		MIN_FILTER = 0x01,
		MAG_FILTER = 0x02,
		MAX_ANISOTROPY = 0x04,
		WRAP_S = 0x08,
		WRAP_T = 0x10,
		WRAP_R = 0x20,
		BORDER_COLOR = 0x40,
		COMPARE = 0x80
	};

private:
	TextureFilter min_filter = NEAREST_MIPMAP_LINEAR;
	TextureFilter mag_filter = LINEAR;
	float max_anisotropy = 1.0f;
	TextureWrap wrap_s = REPEAT;
	TextureWrap wrap_t = REPEAT;
	TextureWrap wrap_r = REPEAT;
	Color border_color;
	bool compare = false;
	Predicate cmp_func = LEQUAL;
	std::uint32_t dirty = 0;

public:
	/// Needs a current GL context.
	Sampler() = default;
	Sampler(Sampler&&) = default;
	~Sampler();

	/// The minification filter, and NEAREST or LINEAR for magnification.
	void set_filter(TextureFilter);
	void set_min_filter(TextureFilter);
	/// std::invalid_argument for a mipmapped filter.
	void set_mag_filter(TextureFilter);
	/** std::invalid_argument below 1, std::out_of_range above the device's
	limit; only sent when the driver filters anisotropically. */
	void set_max_anisotropy(float);
	void set_wrap(TextureWrap);
	void set_wrap_s(TextureWrap);
	void set_wrap_t(TextureWrap);
	void set_wrap_r(TextureWrap);
	void set_border_color(const Color&);
	/// Depth comparison with the predicate.
	void set_compare(Predicate);
	void disable_compare();

	TextureFilter get_min_filter() const { return min_filter; }
	TextureFilter get_mag_filter() const { return mag_filter; }
	float get_max_anisotropy() const { return max_anisotropy; }
	TextureWrap get_wrap_s() const { return wrap_s; }
	TextureWrap get_wrap_t() const { return wrap_t; }
	TextureWrap get_wrap_r() const { return wrap_r; }
	const Color& get_border_color() const { return border_color; }
	bool is_compare_enabled() const { return compare; }
	Predicate get_compare_function() const { return cmp_func; }
	std::uint32_t get_dirty() const { return dirty; }

	/** Sends the changed parameters.  An enumeration out of range throws and
	keeps the mask; parameters sent before it stay sent. */
	void refresh();
};

} // namespace GL
} // namespace Qor

#endif
