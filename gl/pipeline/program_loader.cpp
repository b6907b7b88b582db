/*
 * Reads a program's module statement from a data file, gathering the specialisation values before
 * the stages are built.
 */
#include "datafile/collection_item_type.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"

using namespace std;

namespace Qor {
namespace GL {

Program::Loader::Loader(Program& p, DataFile::Collection* c):
	CollectionObjectLoader<Program>(p, c)
{
	add("module", &Loader::module);
}

Program::Loader::Loader(Program& p, DataFile::Collection& c):
	Loader(p, &c)
{ }

void Program::Loader::module(const string& name)
{
	// Declared before the loader, which keeps a reference to it. load_sub must fill it before
	// add_stages reads it.
	map<string, int> spec_values;
	SpecializationLoader ldr(spec_values);
	load_sub(ldr);
	obj.add_stages(get_collection().get<Module>(name), spec_values);
}

Program::SpecializationLoader::SpecializationLoader(map<string, int>& v):
	values(v)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Program::SpecializationLoader::init_actions()
{
	// One keyword is registered with two signatures, for boolean and integer values.
	add("specialize", &SpecializationLoader::specialize_bool);
	add("specialize", &SpecializationLoader::specialize_int);
}

void Program::SpecializationLoader::specialize_bool(const string& name, bool value)
{
	// True is stored as 1 and false as 0; a repeated name replaces the earlier value.
	values[name] = value;
}

void Program::SpecializationLoader::specialize_int(const string& name, int value)
{
	values[name] = value;
}

} // namespace GL
} // namespace Qor
