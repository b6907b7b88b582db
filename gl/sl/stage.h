#ifndef QOR_GL_SL_STAGE_H
#define QOR_GL_SL_STAGE_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "gl/sl/errors.h"
#include "gl/sl/features.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/function_index.h"
#include "gl/sl/source_map.h"
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

/** A variable that could become an interface variable between stages. */
struct PotentialInterface
{
	std::string name;
	/** The name under which the value travels to the next stage; empty for
	a member of an interface block. */
	std::string interface_name;
	VariableDeclaration* declaration = nullptr;
	/** The entry of the same name in the previous stage that this one forwards. */
	PotentialInterface* previous = nullptr;
	bool in_block = false;
	bool is_input = false;
	bool referenced = false;
};

/** The syntax tree of one shader stage with the name tables the passes fill
in.  The maps hold links into the content, the shared stage or the built-in
module, never ownership. */
struct Stage
{
	enum Type: int
	{
		SHARED = 0,
		VERTEX = 1,
		TESS_CONTROL = 2,
		TESS_EVAL = 3,
		GEOMETRY = 4,
		FRAGMENT = 5,
		COMPUTE = 6
	};

	Type type;
	/** The stage before this one in its module; null for the first and the
	shared stage. */
	Stage* previous = nullptr;
	Block content;
	/** Asked for every type name and function call on every resolve pass. */
	std::unordered_map<std::string, TypeDeclaration*> types;
	/** Under "interface block_name" and under the instance name. */
	std::map<std::string, VariableDeclaration*> interface_blocks;
	/** Under the name followed by the signature. */
	std::map<std::string, FunctionDeclaration*> functions;
	/** The function resolver's keys and times, kept between its runs. */
	FunctionIndex function_index;
	std::map<std::string, std::int32_t> locations;
	std::map<std::string, std::int32_t> texture_bindings;
	std::map<std::string, std::int32_t> uniform_block_bindings;
	std::map<std::string, PotentialInterface> potential_interfaces;
	/** What FreshNames holds taken in the stage. */
	FreshNameSet fresh_names;
	int n_clip_distances = 0;
	/** What the stage's generated output needs. */
	Features required_features;
	/** Where a version directive set the required GLSL version, for the
	message when the target lacks it. */
	int version_source = 0;
	int version_line = 0;
	/** Where the stage pragma began the stage, for the message when the
	target lacks the stage. */
	int pragma_source = 0;
	int pragma_line = 0;
	std::vector<Diagnostic> diagnostics;

	explicit Stage(Type);
	/** Clones the content; the maps still name the source stage's nodes. */
	Stage(const Stage&) = default;
	Stage& operator=(const Stage&) = delete;

	static const char* get_stage_name(Type);
};

/** A parsed shader module: its sources, the shared section and the stages
in ascending type order. */
struct Module
{
	SourceMap source_map;
	Stage shared;
	/** Stages keep their addresses: previous links and map links point into them. */
	std::list<Stage> stages;

	Module();
	~Module();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
