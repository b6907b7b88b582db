/*
 * Builds a program once from a module or from ready stage texts, then answers lookups of its
 * uniforms, blocks and attributes. Both forms of add_stages run begin_stages, a step that depends
 * on the source, and finish_stages, which completes the shared reflect_data. The lookups are
 * binary searches over lists in reflect_data, so they rely on the order those lists were left in
 * by the build.
 */
#include <algorithm>
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/error.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"

using namespace std;

namespace Qor {
namespace GL {

Program::Program() = default;

Program::Program(const Module& module, const map<string, int>& spec_values)
{
	add_stages(module, spec_values);
}

// Runs before the members and the base are destroyed. The address may later belong to another
// object, so it can't identify this program any longer.
Program::~Program()
{
	OpenGLPipelineState::forget_object(this);
}

// A throw from the switch skips finish_stages, so the reflection is completed only after the
// stages were added.
void Program::add_stages(const Module& module, const map<string, int>& spec_values)
{
	begin_stages();
	// A module of another class that claims a format is misuse, not a bad cast.
	switch(module.get_format())
	{
	case Module::GLSL:
		if(!dynamic_cast<const GlslModule*>(&module))
			throw invalid_argument("Program::add_stages");
		add_glsl_stages(module, spec_values);
		break;
	case Module::SPIRV:
		if(const SpirVModule* spirv = dynamic_cast<const SpirVModule*>(&module))
		{
			build_from_spirv(*spirv, spec_values);
			break;
		}
		throw invalid_argument("Program::add_stages");
	default: throw invalid_argument("Program::add_stages");
	}
	finish_stages();
}

void Program::add_stages(const GlslStages& glsl, const SL::SourceMap& source_map)
{
	begin_stages();
	add_glsl_stages(glsl, source_map);
	finish_stages();
}

// The check comes before the clearing, so a refused second call leaves the reflection of the built
// program as it was.
void Program::begin_stages()
{
	if(has_stages())
		throw invalid_operation("Program::add_stages");
	reflect_data.clear();
}

// add_block_elements and update_used_bindings copy the bindings as they stand, so a binding
// changed after them would not show in the lookups.
void Program::finish_stages()
{
	finalize_uniforms();
	reflect_data.add_block_elements();
	reflect_data.update_used_bindings();
	for(const ReflectData::UniformInfo& u: reflect_data.uniforms)
		require_type(u.type);
	for(const ReflectData::AttributeInfo& a: reflect_data.attributes)
		require_type(a.type);
}

// Comparing the name as well turns away "P[0].v", which find_uniform resolves to the record "P.v".
// Members of blocks at a binding point give -1 through the block test.
int Program::get_uniform_location(const string& name) const
{
	if(!name.empty() && name.back()==']')
		throw invalid_argument("Program::get_uniform_location");
	const ReflectData::UniformInfo* u = reflect_data.find_uniform(Tag(name));
	return (u && u->name==name && u->block && u->block->binding<0 ? u->location : -1);
}

int Program::get_uniform_location(Tag tag) const
{
	const ReflectData::UniformInfo* u = reflect_data.find_uniform(tag);
	return (u && u->block && u->block->binding<0 ? u->location : -1);
}

// A uniform's own record wins, even when its binding is -1; names such as "tex[1]" have no record
// and come from the element list.
int Program::get_uniform_binding(Tag tag) const
{
	if(const ReflectData::UniformInfo* u = reflect_data.find_uniform(tag))
		return u->binding;
	const ReflectData::ElementInfo* e = reflect_data.find_element(tag, false);
	return (e ? e->binding : -1);
}

// A block array's bare name "P" has no block record, as its first block is "P[0]", so it is found
// among the elements.
int Program::get_uniform_block_binding(Tag tag) const
{
	const vector<ReflectData::UniformBlockInfo>& blocks = reflect_data.uniform_blocks;
	auto i = lower_bound(blocks.begin(), blocks.end(), tag,
		[](const ReflectData::UniformBlockInfo& b, Tag t){ return b.tag<t; });
	if(i!=blocks.end() && i->tag==tag)
		return i->binding;
	const ReflectData::ElementInfo* e = reflect_data.find_element(tag, true);
	return (e ? e->binding : -1);
}

const ReflectData::UniformInfo& Program::get_uniform_info(Tag tag) const
{
	const ReflectData::UniformInfo* u = reflect_data.find_uniform(tag);
	if(!u)
		throw key_error(tag);
	return *u;
}

int Program::get_attribute_location(const string& name) const
{
	if(!name.empty() && name.back()==']')
		throw invalid_argument("Program::get_attribute_location");
	const ReflectData::AttributeInfo* a = find_attribute(name);
	return (a ? a->location : -1);
}

const ReflectData::AttributeInfo& Program::get_attribute_info(const string& name) const
{
	const ReflectData::AttributeInfo* a = find_attribute(name);
	if(!a)
		throw key_error(name);
	return *a;
}

// Needs the attributes sorted by name; the pointer is into that list and lasts until the list
// changes.
const ReflectData::AttributeInfo* Program::find_attribute(const string& name) const
{
	const vector<ReflectData::AttributeInfo>& attrs = reflect_data.attributes;
	auto i = lower_bound(attrs.begin(), attrs.end(), name,
		[](const ReflectData::AttributeInfo& a, const string& n){ return a.name<n; });
	return (i!=attrs.end() && i->name==name ? &*i : nullptr);
}

// Texture unit 2 is asked for as 2|0x1000000, which is 16777218, while plain 2 means block binding
// 2.
bool Program::uses_binding(int binding) const
{
	return binary_search(reflect_data.used_bindings.begin(), reflect_data.used_bindings.end(), binding);
}

} // namespace GL
} // namespace Qor
