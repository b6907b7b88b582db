#ifndef QOR_GL_PIPELINE_GLSL_MODULE_H
#define QOR_GL_PIPELINE_GLSL_MODULE_H

#include <string>
#include "gl/pipeline/module.h"
#include "gl/sl/source_map.h"

namespace Qor {
namespace GL {

/**
A module kept as validated shading-language text with every stage and
import merged in; programs compile it again for their device.
*/
class GlslModule: public Module
{
private:
	std::string source;
	SL::SourceMap source_map;

public:
	GlslModule() = default;

	Format get_format() const override { return GLSL; }

private:
	void compile(SL::Compiler&) override;

public:
	/** The combined text with its source and stage pragmas. */
	const std::string& get_source() const { return source; }
	/** Names the sources of that text in driver logs. */
	const SL::SourceMap& get_source_map() const { return source_map; }
};

} // namespace GL
} // namespace Qor

#endif
