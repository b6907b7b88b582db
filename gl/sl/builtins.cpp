/*
 * Builds the module of built-in GLSL declarations on the first request and hands out its stages by
 * type. The scalar types are made by hand, and the rest is parsed from a built-in source file.
 * Parsing asks for the built-ins again, so the order of steps matters: the attempt is noted, the
 * module is stored and the scalars are added before the parser runs.
 */
#include "gl/sl/builtins.h"
#include <memory>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "gl/sl/parser.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// The owner is made empty; the parse that fills it calls get_builtins again
// and must find the module under construction, not a static still being
// initialised.
std::shared_ptr<Module>& builtin_module()
{
	static std::shared_ptr<Module> module;
	return module;
}

bool creation_attempted = false;

void add_scalar_type(Stage& stage, const char* name, BasicTypeDeclaration::Kind kind, unsigned size, bool sign)
{
	NodePtr<BasicTypeDeclaration> type(new BasicTypeDeclaration);
	type->source = -1;
	type->line = 1;
	type->name = name;
	type->kind = kind;
	type->size = size;
	type->sign = sign;
	// The type map holds a plain pointer to a node the body owns, so it is taken before the move.
	stage.types[type->name] = type.get();
	stage.content.body.push_back(std::move(type));
}

const Module* get_builtin_module()
{
	std::shared_ptr<Module>& owner = builtin_module();
	// Reached by the nested call during the parse, which gets the unfinished module, and by later
	// calls, which get the finished one or null after a failure.
	if(creation_attempted)
		return owner.get();
	creation_attempted = true;

	std::unique_ptr<IO::Seekable> io = Resources::get_builtins().open("_builtin.glsl");
	if(!io)
		return nullptr;

	owner = std::make_shared<Module>();
	Stage& shared = owner->shared;
	add_scalar_type(shared, "void", BasicTypeDeclaration::VOID, 0, true);
	add_scalar_type(shared, "bool", BasicTypeDeclaration::BOOL, 1, true);
	add_scalar_type(shared, "int", BasicTypeDeclaration::INT, 32, true);
	add_scalar_type(shared, "uint", BasicTypeDeclaration::INT, 32, false);
	add_scalar_type(shared, "float", BasicTypeDeclaration::FLOAT, 32, true);

	try
	{
		Parser parser(nullptr);
		parser.parse(*owner, *io, builtin_source_name, -1);
	}
	catch(...)
	{
		// Drops the half-filled module, so that later calls return null instead of it.
		owner.reset();
		throw;
	}

	return owner.get();
}

} // namespace

const char builtin_source_name[] = "<builtin>";

const Stage* get_builtins(Stage::Type type)
{
	const Module* module = get_builtin_module();
	if(!module)
		return nullptr;
	if(type==Stage::SHARED)
		return &module->shared;
	for(const Stage& stage: module->stages)
		if(stage.type==type)
			return &stage;
	return nullptr;
}

} // namespace SL
} // namespace GL
} // namespace Qor
