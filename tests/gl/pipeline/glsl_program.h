#ifndef QOR_TESTS_GL_PIPELINE_GLSL_PROGRAM_H
#define QOR_TESTS_GL_PIPELINE_GLSL_PROGRAM_H

#include <string>
#include "gl/pipeline/program.h"
#include "gl/sl/source_map.h"

namespace QorTest {

/** A program built from GLSL written for the driver, past our compiler. */
class GlslProgram: public Qor::GL::Program
{
public:
	GlslProgram() = default;
	GlslProgram(const std::string& vertex, const std::string& fragment, GlslStages stages = GlslStages())
	{
		using Qor::GL::SL::Stage;
		stages.stages.emplace_back(Stage::VERTEX, vertex);
		if(!fragment.empty())
			stages.stages.emplace_back(Stage::FRAGMENT, fragment);
		add_stages(stages, Qor::GL::SL::SourceMap());
	}

	using Program::add_stages;
};

} // namespace QorTest

#endif
