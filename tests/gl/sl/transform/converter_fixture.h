/*
 * Supplies the converter tests with empty stages and target features, and turns a converted stage
 * back into text that can be compared with a literal. The tests fill the stage with tree nodes
 * between the two steps.
 */
#ifndef QOR_TESTS_GL_SL_TRANSFORM_CONVERTER_FIXTURE_H
#define QOR_TESTS_GL_SL_TRANSFORM_CONVERTER_FIXTURE_H

#include <string>
#include "gl/sl/glsl/formatter.h"
#include "tests/gl/sl/tree_builder.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Tree {

inline Features target(GraphicsApi api, const Version& version)
{
	Features f;
	f.target_api = api;
	f.glsl_version = version;
	return f;
}

inline Stage make_stage(Stage::Type type, GraphicsApi api = OPENGL, const Version& version = Version())
{
	Stage stage(type);
	stage.required_features.target_api = api;
	stage.required_features.glsl_version = version;
	return stage;
}

/** The stage's error messages, one a line. */
inline std::string error_text(const Stage& stage)
{
	std::string text;
	for(const Diagnostic& d: stage.diagnostics)
		if(d.severity==Diagnostic::ERR)
			text += d.message+"\n";
	return text;
}

/** The stage as GLSL without its header. */
inline std::string body_text(Stage& stage)
{
	std::string text = Formatter().apply(stage);
	// The header ends at the first blank line, and the 2 skips both of its newlines; the text must
	// contain such a line.
	return text.substr(text.find("\n\n")+2);
}

inline std::string last_line(Stage& stage)
{
	std::string text = Formatter().apply(stage);
	// Without any newline rfind gives npos, which wraps to 0 here, so a single line is returned
	// whole.
	return text.substr(text.rfind('\n')+1);
}

} // namespace Tree
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
