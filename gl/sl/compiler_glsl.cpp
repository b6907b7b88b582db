#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"
#include "gl/error.h"
#include "gl/sl/compiler.h"
#include "gl/sl/dump_tree.h"
#include "gl/sl/glsl/formatter.h"

namespace Qor {
namespace GL {
namespace SL {

std::string Compiler::get_stage_glsl(Stage::Type type) const
{
	require_compiled("Compiler::get_stage_glsl");
	Stage* stage = find_stage(type);
	if(!stage)
		throw key_error(std::string(Stage::get_stage_name(type)));
	return Formatter(compiled_mode==MODULE).apply(*stage);
}

std::string Compiler::get_stage_dump(Stage::Type type, bool colour) const
{
	Stage* stage = find_stage(type);
	if(!stage)
		throw key_error(std::string(Stage::get_stage_name(type)));
	return DumpTree(colour).apply(*stage);
}

std::string Compiler::get_combined_glsl() const
{
	require_compiled("Compiler::get_combined_glsl");

	std::string text;
	const SourceMap& source_map = module->source_map;
	unsigned end = source_map.base_index+source_map.names.size();
	for(unsigned i=1; i<end; ++i)
		// Escaped as the pragma's reader unescapes it; bytes above 127 stay as they are.
		text += format("#pragma QOR source(%d, \"%s\")\n", i, c_escape(source_map.get_name(i), false));

	for(Stage& stage: module->stages)
	{
		text += format("#pragma QOR stage(%s)\n", Stage::get_stage_name(stage.type));
		// The version line the formatter writes first is reported where the source's directive stood.
		if(stage.version_source>0 && stage.version_line>0)
			text += format("#line %d %d\n", stage.version_line, stage.version_source);
		text += Formatter(compiled_mode==MODULE).apply(stage);
		text += '\n';
	}

	return text;
}

} // namespace SL
} // namespace GL
} // namespace Qor
