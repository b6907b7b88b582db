/*
 * Checks the rewriting of compile errors against the log of a real GL driver. The engine's
 * compiler turns a module and its import into GLSL, the test spoils one name in that text, and raw
 * GL calls compile it to get a log for the compiler's source map to translate. The GL calls need
 * the context that the fixture sets up.
 */
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/sl/compiler.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

using SourceMapDeviceTest = QorTest::GLDeviceTest;

namespace {

std::string compile_log(const std::string& text)
{
	const char* source = text.c_str();
	unsigned shader = glCreateShader(GL_VERTEX_SHADER);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	int length = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
	// GL counts the terminating null in the length, so returning through c_str() cuts it off
	// again; with no log the string stays empty.
	std::string log(length>0 ? length : 0, '\0');
	if(length>0)
		glGetShaderInfoLog(shader, length, nullptr, &log[0]);
	glDeleteShader(shader);
	return log.c_str();
}

} // namespace

/* The driver's own log about a name planted on a known line of an imported
source is rewritten to the "name:line:" form. */
TEST_F(SourceMapDeviceTest, TranslatesTheDriversLog)
{
	ASSERT_TRUE(GL_ARB_shader_objects);
	DataFile::BuiltinSource files;
	files.add_object("lib.glsl", "uniform float scale;\n\nfloat helper(float x)\n{\n  float y = x;\n  for(int i=0; i<3; ++i)\n    y = y*scale+x;\n  return y;\n}\n");
	DataFile::Collection collection;
	collection.add_source(files);
	const char text[] =
		"import lib;\n"
		"#pragma QOR stage(vertex)\n"
		"void main()\n"
		"{\n"
		"  gl_Position = vec4(helper(1.0));\n"
		"}\n";

	Compiler compiler(device.get_info().glsl_features);
	IO::Memory io(text, sizeof(text)-1);
	compiler.load_source(io, &collection, "main.glsl");
	compiler.compile(Compiler::PROGRAM);
	std::string glsl = compiler.get_stage_glsl(Stage::VERTEX);
	std::string::size_type pos = glsl.find("y*scale");
	ASSERT_NE(std::string::npos, pos) << glsl;
	// Skips the two characters of "y*" and replaces the five of "scale"; no newline is added, so
	// the line numbers stay as they were.
	glsl.replace(pos+2, 5, "undeclared_name");

	/* The driver counts the line from the directive but drops its source
	number in compile errors, reporting source 0. */
	std::string log = compile_log(glsl);
	ASSERT_NE(std::string::npos, log.find("0:7(")) << log;
	std::string translated = compiler.get_source_map().translate_errors(log);
	// Source 0 bears the name <generated>, so that name appears here although the line is counted
	// in lib.glsl.
	EXPECT_NE(std::string::npos, translated.find("<generated>:7: error: `undeclared_name' undeclared\n")) << log << translated << glsl;
	EXPECT_EQ(std::string::npos, translated.find("0:7(")) << translated;
}
