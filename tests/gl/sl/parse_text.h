#ifndef QOR_TESTS_GL_SL_PARSE_TEXT_H
#define QOR_TESTS_GL_SL_PARSE_TEXT_H

#include <string>
#include "gl/sl/parser.h"
#include "tests/gl/sl/tree_text.h"

namespace Qor {
namespace GL {
namespace SL {

/** Parses text as module "m" with source index 1, no cache; gives the printout
of the shared content and each stage's ("| vertex: ..."), then "!" and the
error text when the parse failed. */
inline std::string parse_text(const std::string& text, Module* out = nullptr)
{
	Module local;
	Module& module = out ? *out : local;
	std::string error;
	try
	{
		Parser parser(nullptr);
		parser.parse(module, text, "m", 1);
	}
	catch(const invalid_shader_source& e)
	{
		error = std::string("!")+e.what();
	}
	std::string result = tree_text(module.shared.content);
	for(const Stage& s: module.stages)
		result += std::string(" | ")+Stage::get_stage_name(s.type)+": "+tree_text(s.content);
	return result+error;
}

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
