#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/sl/compiler.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

/* The reference compiler's message about a name on a known line of an
imported source leads back to that source and line, whatever the version's
meaning of the line directive. */
TEST(LineMapping, ErrorsNameTheImportedSourceAndLine)
{
	DataFile::BuiltinSource files;
	// A value changed in a loop stays where it is written.
	files.add_object("lib.glsl", "uniform float scale;\n\nfloat helper(float x)\n{\n  float y = x;\n  for(int i=0; i<3; ++i)\n\n    y = y*scale+x;\n  return y;\n}\n");
	DataFile::Collection collection;
	collection.add_source(files);
	const char text[] =
		"import lib;\n"
		"#pragma QOR stage(vertex)\n"
		"void main()\n"
		"{\n"
		"  gl_Position = vec4(helper(1.0));\n"
		"}\n";

	const struct
	{
		GraphicsApi api;
		Version version;
	} targets[] =
	{
		{ OPENGL, Version(2, 0) },
		{ OPENGL, Version(3, 2) },
		{ OPENGL, Version(3, 3) },
		{ OPENGL, Version(4, 6) },
		{ OPENGL_ES, Version(2, 0) },
		{ OPENGL_ES, Version(3, 0) }
	};
	for(const auto& t: targets)
	{
		SCOPED_TRACE(t.version.major*10+t.version.minor);
		Compiler compiler(Features::from_api_version(t.api, t.version));
		IO::Memory io(text, sizeof(text)-1);
		compiler.load_source(io, &collection, "main.glsl");
		compiler.compile(Compiler::PROGRAM);
		std::string glsl = compiler.get_stage_glsl(Stage::VERTEX);
		std::string::size_type pos = glsl.find("y*scale");
		ASSERT_NE(std::string::npos, pos) << glsl;
		glsl.replace(pos+2, 5, "undeclared_name");

		GlslangResult result = run_glslang({ { ".vert", glsl } });
		EXPECT_NE(0, result.status);
		std::string log = compiler.get_source_map().translate_errors(result.log);
		EXPECT_NE(std::string::npos, log.find("lib.glsl:8: 'undeclared_name' : undeclared identifier")) << log << glsl;
	}
}
