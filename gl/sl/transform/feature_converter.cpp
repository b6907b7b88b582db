/*
 * Decides whether the target's GLSL version and extensions cover a feature, and writes what a
 * positive answer relies on into the stage's required features. The supports functions combine the
 * version and extension checks; in each "||" chain the first check that succeeds is the one
 * recorded, so the order of the alternatives matters. Asking is therefore not free: a true answer
 * can raise what the stage requires. The public apply has to run first, as it sets the stage and
 * the features that the checks use.
 */
#include "gl/sl/transform/feature_converter.h"

namespace Qor {
namespace GL {
namespace SL {

void FeatureConverter::apply(Stage& s, const Features& f)
{
	stage = &s;
	features = f;
	Features& required = stage->required_features;
	// A version of 0.0 counts as not set. It gets its lowest value before the conversion starts,
	// because the checks only ever raise it.
	if(!required.glsl_version.major && !required.glsl_version.minor)
		required.glsl_version = (required.target_api==OPENGL_ES ? Version(1, 0) : Version(1, 10));
	apply();
}

bool FeatureConverter::check_version(const Version& version)
{
	if(features.glsl_version<version)
		return false;
	Version& required = stage->required_features.glsl_version;
	// The requirement never drops: with 1.30 required, asking for 1.50 raises it to 1.50, while
	// asking for 1.20 leaves it alone.
	if(required<version)
		required = version;
	return true;
}

bool FeatureConverter::check_version(const Version& es, const Version& other)
{
	return check_version(is_es() ? es : other);
}

bool FeatureConverter::check_extension(bool Features::*flag)
{
	if(!(features.*flag))
		return false;
	stage->required_features.*flag = true;
	return true;
}

bool FeatureConverter::supports_stage(Stage::Type type)
{
	switch(type)
	{
	case Stage::TESS_CONTROL:
	case Stage::TESS_EVAL:
		return check_version(Version(3, 20), Version(4, 0));
	case Stage::GEOMETRY:
		return check_version(Version(3, 20), Version(1, 50));
	case Stage::COMPUTE:
		return check_version(Version(3, 10), Version(4, 30));
	default:
		return true;
	}
}

bool FeatureConverter::supports_unified_interface_syntax()
{
	return check_version(Version(3, 0), Version(1, 30));
}

bool FeatureConverter::supports_interface_blocks(const std::string& interface)
{
	if(interface=="uniform")
		return check_version(Version(3, 0), Version(1, 50)) || check_layout_extension(&Features::arb_uniform_buffer_object);
	if(interface=="buffer")
		return check_version(Version(3, 10), Version(4, 30)) ||
			(!is_es() && check_extension(&Features::arb_shader_storage_buffer_object));
	return check_version(Version(3, 20), Version(1, 50));
}

/* The extensions of locations use layout syntax, which GLSL has from 1.40
on: below it a location is left to the API. */
bool FeatureConverter::check_layout_extension(bool Features::*flag)
{
	// The version check may raise the requirement before the extension check fails, so a copy is
	// kept to undo it. On a 1.40 target without the extension, a stage at 1.30 would otherwise be
	// left requiring 1.40.
	Features required = stage->required_features;
	if(!is_es() && check_version(Version(1, 40)) && check_extension(flag))
		return true;
	stage->required_features = required;
	return false;
}

bool FeatureConverter::supports_attribute_locations()
{
	if(is_es())
		return check_version(Version(3, 0));
	return check_version(Version(3, 30)) || check_layout_extension(&Features::arb_explicit_attrib_location);
}

bool FeatureConverter::supports_varying_locations()
{
	return check_version(Version(3, 10), Version(4, 10)) || check_layout_extension(&Features::arb_separate_shader_objects);
}

bool FeatureConverter::supports_uniform_locations()
{
	if(check_version(Version(3, 10), Version(4, 30)))
		return true;
	// The extension takes a location only from GLSL 3.30 on or beside ARB_explicit_attrib_location.
	Features required = stage->required_features;
	// When the first extension is present but neither alternative after it holds, version 1.40 and
	// the first flag are already recorded; only the outer copy can take them back.
	if(check_layout_extension(&Features::arb_explicit_uniform_location) &&
			(check_version(Version(3, 30)) || check_extension(&Features::arb_explicit_attrib_location)))
		return true;
	stage->required_features = required;
	return false;
}

bool FeatureConverter::supports_binding()
{
	return check_version(Version(3, 10), Version(4, 20));
}

bool FeatureConverter::supports_block_locations()
{
	// On an ES target the extension flag is not consulted, so it cannot end up among the stage's
	// requirements.
	return check_version(Version(3, 20), Version(4, 40)) ||
		(!is_es() && check_extension(&Features::arb_enhanced_layouts));
}

bool FeatureConverter::supports_centroid_sampling()
{
	return check_version(Version(3, 0), Version(1, 20)) ||
		(!is_es() && check_extension(&Features::ext_gpu_shader4));
}

bool FeatureConverter::supports_sample_sampling()
{
	return check_version(Version(3, 20), Version(4, 0)) ||
		(!is_es() && check_extension(&Features::arb_gpu_shader5));
}

void FeatureConverter::add_error(const std::string& message)
{
	stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, 0, 0, message));
}

void FeatureConverter::add_error(const Node& node, const std::string& message)
{
	stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, node.source, node.line, message));
}

} // namespace SL
} // namespace GL
} // namespace Qor
