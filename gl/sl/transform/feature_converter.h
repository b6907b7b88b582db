#ifndef QOR_GL_SL_TRANSFORM_FEATURE_CONVERTER_H
#define QOR_GL_SL_TRANSFORM_FEATURE_CONVERTER_H

#include <string>
#include "gl/sl/features.h"
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Base of the passes that adapt a stage to the target's GLSL version and
extensions.  Its checks raise the stage's required version and set its
required extension flags, which decide the header of the stage's GLSL. */
class FeatureConverter: protected TraversingVisitor
{
protected:
	Stage* stage = nullptr;
	Features features;

	FeatureConverter() = default;

public:
	/** Completes the stage's required version and converts the stage. */
	void apply(Stage&, const Features&);

protected:
	virtual void apply() = 0;

	bool is_es() const { return features.target_api==OPENGL_ES; }
	/** True when the target reaches the version, which the stage then requires. */
	bool check_version(const Version&);
	/** The version for OpenGL ES targets or the one for other APIs. */
	bool check_version(const Version& es, const Version& other);
	bool check_extension(bool Features::*);
	/** An extension whose qualifiers need layout syntax. */
	bool check_layout_extension(bool Features::*);

	bool supports_stage(Stage::Type);
	bool supports_unified_interface_syntax();
	bool supports_interface_blocks(const std::string& interface);
	bool supports_attribute_locations();
	bool supports_varying_locations();
	bool supports_uniform_locations();
	bool supports_binding();
	bool supports_block_locations();
	bool supports_centroid_sampling();
	bool supports_sample_sampling();

	/** An error without source position, as the target's limits have none. */
	void add_error(const std::string& message);
	/** At the node's line. */
	void add_error(const Node&, const std::string& message);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
