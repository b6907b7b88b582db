/*
 * Turns a graphics API and its version into the GLSL features and binding ranges that output may
 * use, and tells whether a GLSL version fits such a set. from_api_version starts from the member
 * defaults and overwrites what the API decides, while latest calls it with a fixed version. API
 * versions hold one minor digit and GLSL versions two, so the two kinds must not be compared with
 * each other.
 */
#include "gl/sl/features.h"
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** API versions from which a flag or range applies; 0.0 for "never". */
struct Thresholds
{
	// The members stand in the order of the columns in gl_flags and es_flags; one added in the
	// middle shifts the meaning of the values after it.
	Version enhanced_layouts;
	Version explicit_attrib_location;
	Version explicit_uniform_location;
	Version gpu_shader5;
	Version separate_shader_objects;
	Version uniform_buffer_object;
	Version shader_storage_buffer_object;
	Version gpu_shader4;
	Version texture_array;
};

/** The first row the version reaches gives the range. */
struct RangeStep
{
	Version from;
	std::uint32_t range;
};

const Thresholds gl_flags = { { 4, 4 }, { 3, 3 }, { 4, 3 }, { 4, 0 }, { 4, 1 }, { 3, 2 }, { 4, 2 }, { 2, 1 }, { 3, 0 } };
const Thresholds es_flags = { { 3, 2 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 3, 1 }, { 3, 0 }, { 3, 1 }, { 3, 0 }, { 3, 0 } };

const RangeStep gl_uniform_ranges[] = { { { 4, 3 }, 84 }, { { 4, 0 }, 60 }, { { 3, 3 }, 36 }, { { 0, 0 }, 24 } };
const RangeStep gl_texture_ranges[] = { { { 4, 3 }, 96 }, { { 4, 0 }, 80 }, { { 3, 2 }, 48 }, { { 1, 4 }, 32 }, { { 0, 0 }, 16 } };
const RangeStep es_uniform_ranges[] = { { { 3, 2 }, 72 }, { { 3, 1 }, 36 }, { { 0, 0 }, 24 } };
const RangeStep es_texture_ranges[] = { { { 3, 2 }, 96 }, { { 3, 1 }, 48 }, { { 3, 0 }, 32 }, { { 0, 0 }, 8 } };

std::uint32_t pick_range(const RangeStep* steps, const Version& version)
{
	// No bound is checked: the search ends because the last row of a table starts at 0.0. Rows
	// must descend, as the first match wins: OpenGL 4.1 fails 4.3, meets 4.0 and gets 60 uniform
	// bindings.
	while(!(version>=steps->from))
		++steps;
	return steps->range;
}

void set_flags(Features& features, const Thresholds& t, const Version& v)
{
	features.arb_enhanced_layouts = v>=t.enhanced_layouts;
	features.arb_explicit_attrib_location = v>=t.explicit_attrib_location;
	features.arb_explicit_uniform_location = v>=t.explicit_uniform_location;
	features.arb_gpu_shader5 = v>=t.gpu_shader5;
	features.arb_separate_shader_objects = v>=t.separate_shader_objects;
	features.arb_uniform_buffer_object = v>=t.uniform_buffer_object;
	features.arb_shader_storage_buffer_object = v>=t.shader_storage_buffer_object;
	features.ext_gpu_shader4 = v>=t.gpu_shader4;
	features.ext_texture_array = v>=t.texture_array;
}

Version opengl_glsl_version(const Version& api)
{
	// The API's one minor digit becomes two: 2.1 gives 10+10, so GLSL 1.20, and 3.2 gives 20+30,
	// so 1.50. From 3.3 on the numbers agree, 3.3 giving 3.30.
	unsigned short minor = api.minor*10;
	if(api.major==2)
		return Version(1, minor+10);
	if(api.major==3 && api.minor<=2)
		return Version(1, minor+30);
	return Version(api.major, minor);
}

} // namespace

Features Features::from_api_version(GraphicsApi api, const Version& version)
{
	Features features;
	features.target_api = api;
	switch(api)
	{
	case OPENGL:
		features.glsl_version = opengl_glsl_version(version);
		set_flags(features, gl_flags, version);
		features.uniform_binding_range = pick_range(gl_uniform_ranges, version);
		features.texture_binding_range = pick_range(gl_texture_ranges, version);
		features.storage_texture_binding_range = 8;
		features.storage_buffer_binding_range = 8;
		features.arb_es2_compatibility = version>=Version(4, 1);
		features.arb_es3_compatibility = version>=Version(4, 3);
		break;
	case OPENGL_ES:
		// ES 2.0 goes with GLSL ES 1.00; after that the numbers agree, 3.1 giving 3.10.
		features.glsl_version = (version.major==2 ? Version(1, 0) : Version(version.major, version.minor*10));
		set_flags(features, es_flags, version);
		features.uniform_binding_range = pick_range(es_uniform_ranges, version);
		features.texture_binding_range = pick_range(es_texture_ranges, version);
		features.storage_texture_binding_range = 4;
		features.storage_buffer_binding_range = 4;
		break;
	case VULKAN:
		// The version argument has no effect here, and the extension flags keep their default of
		// false.
		features.glsl_version = Version(4, 60);
		features.uniform_binding_range = 72;
		features.texture_binding_range = 96;
		features.storage_texture_binding_range = 24;
		features.storage_buffer_binding_range = 24;
		break;
	default:
		throw std::invalid_argument("Features::from_api_version");
	}
	return features;
}

namespace {

const Version es_versions[] = { { 1, 0 }, { 3, 0 }, { 3, 10 }, { 3, 20 } };

bool is_set(const Version& v)
{
	// 0.0 counts as unset and then puts no upper limit on a version.
	return v.major || v.minor;
}

} // namespace

bool Features::has_glsl_version(const Version& version) const
{
	static const Version desktop_versions[] = { { 1, 10 }, { 1, 20 }, { 1, 30 }, { 1, 40 }, { 1, 50 },
		{ 3, 30 }, { 4, 0 }, { 4, 10 }, { 4, 20 }, { 4, 30 }, { 4, 40 }, { 4, 50 }, { 4, 60 } };
	if(target_api==OPENGL_ES)
		return is_es_version(version) && !(is_set(glsl_version) && glsl_version<version);
	// A desktop driver takes the ES versions its compatibility extensions name, whatever its own version.
	if(version==Version(1, 0))
		return arb_es2_compatibility;
	// Tested ahead of the limit below, because 3.00 is an ES version and absent from the desktop
	// list.
	if(version==Version(3, 0))
		return arb_es3_compatibility;
	if(is_set(glsl_version) && glsl_version<version)
		return false;
	// Being under the limit is not enough: 3.40 is refused even when glsl_version is 4.60, as the
	// list has no such version.
	return std::find(std::begin(desktop_versions), std::end(desktop_versions), version)!=std::end(desktop_versions);
}

bool Features::is_es_version(const Version& version)
{
	return std::find(std::begin(es_versions), std::end(es_versions), version)!=std::end(es_versions);
}

Features Features::latest(GraphicsApi api)
{
	switch(api)
	{
	case OPENGL: return from_api_version(api, Version(4, 6));
	case OPENGL_ES: return from_api_version(api, Version(3, 2));
	case VULKAN: return from_api_version(api, Version(1, 2));
	default: throw std::invalid_argument("Features::latest");
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
