/*
 * Reads the interface of a linked program back from GL into reflect_data. query_uniforms drives
 * the uniform part: it collects the active uniforms, has the named blocks claim their members, and
 * lays out what is left as a default block. Records are tied together by raw pointers into two
 * vectors, uniforms and uniform_blocks, so sorting, inserting and linking have to happen in the
 * order used here. Storage blocks and attributes are read by separate passes that take nothing
 * from the uniform records.
 */
#include <algorithm>
#include <set>
#include <stdexcept>
#include "core/format.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/backends/opengl/opengl_program.h"
#include "gl/extensions/arb_program_interface_query.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/** An active name as GL reports it, without a trailing "[0]"; empty for
names to leave out. */
string reflected_name(const vector<char>& buffer, GLsizei length)
{
	string name(buffer.data(), max(length, 0));
	if(!name.compare(0, 3, "gl_"))
		return string();
	// Only an index at the very end goes: "lights[0]" becomes "lights", while "lights[0].color"
	// stays whole.
	if(name.size()>3 && !name.compare(name.size()-3, 3, "[0]"))
		name.erase(name.size()-3);
	return name;
}

/** A name buffer of the length GL reports, terminator included. */
vector<char> name_buffer(GLint max_length)
{
	// At least one byte, so that data() points at real storage even when GL reports a length of 0.
	return vector<char>(max(max_length, 1));
}

} // namespace

void OpenGLProgram::query_uniforms()
{
	GLint count = 0;
	glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
	GLint max_length = 0;
	glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &max_length);

	vector<ReflectData::UniformInfo>& uniforms = reflect_data.uniforms;
	uniforms.reserve(count);
	// Names are kept by GL index, since the sort below breaks the match between index and
	// position; names left out stay empty.
	vector<string> names(count);
	vector<char> buffer = name_buffer(max_length);
	for(GLint i=0; i<count; ++i)
	{
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(id, i, buffer.size(), &length, &size, &type, buffer.data());
		string name = reflected_name(buffer, length);
		if(name.empty())
			continue;

		ReflectData::UniformInfo info;
		info.name = name;
		info.tag = Tag(name);
		info.array_size = size;
		info.type = from_gl_type(type);
		uniforms.push_back(info);
		names[i] = move(name);
	}

	stable_sort(uniforms.begin(), uniforms.end(),
		[](const ReflectData::UniformInfo& a, const ReflectData::UniformInfo& b){ return a.tag<b.tag; });

	if(GL_ARB_uniform_buffer_object)
	{
		// The pointers are taken only now that the sort is done, as sorting would leave them on
		// other records. Left-out uniforms keep a null entry.
		vector<ReflectData::UniformInfo*> by_index(count);
		for(GLint i=0; i<count; ++i)
			if(!names[i].empty())
				by_index[i] = reflect_data.find_uniform(Tag(names[i]));
		query_uniform_blocks(by_index);
	}

	// Added after query_uniform_blocks, so that split_block_arrays sees named blocks only. A
	// uniform that no block has claimed by now belongs here; without uniform buffer objects that
	// is all of them.
	reflect_data.uniform_blocks.emplace_back();
	ReflectData::UniformBlockInfo& default_block = reflect_data.uniform_blocks.back();
	unsigned offset = 0;
	for(ReflectData::UniformInfo& u: uniforms)
	{
		if(u.block)
			continue;

		u.location = glGetUniformLocation(id, u.name.c_str());
		u.block = &default_block;
		// A one-byte bool must not leave the values after it unaligned.
		offset = (offset+3)&~3U;
		// The layout is computed here, not read from GL: after a 1-byte value at 0 the next one
		// starts at 4, and if that is an array of 2 elements of 12 bytes, it ends at 28.
		u.offset = offset;
		const unsigned size = get_type_size(u.type);
		// The strides follow from the size, as the elements are packed: a 36-byte matrix of 3
		// columns gets a matrix stride of 12.
		u.array_stride = size;
		if(get_type_columns(u.type)>1)
			u.matrix_stride = size/get_type_columns(u.type);
		default_block.uniforms.push_back(&u);
		if(is_image(u.type) && u.location>=0)
			query_units(u);
		offset += u.array_size*size;
	}

	default_block.data_size = offset;
	default_block.sort_uniforms();
	default_block.update_layout_hash();
}

// Element 0 shares the location and binding of the uniform itself, so the loop starts at 1 and
// finds the others by name. An element without a record, or with a location of -1, keeps the
// binding it had. The caller makes sure that u.location is not negative.
void OpenGLProgram::query_units(ReflectData::UniformInfo& u)
{
	glGetUniformiv(id, u.location, &u.binding);
	if(u.array_size<2)
		return;
	// Each element has a unit of its own, which the program may have set apart.
	reflect_data.add_elements(u);
	for(unsigned i=1; i<u.array_size; ++i)
	{
		ReflectData::ElementInfo* e = reflect_data.find_element(Tag(format("%s[%d]", u.name, i)), false);
		const GLint location = (e ? glGetUniformLocation(id, e->name.c_str()) : -1);
		if(location>=0)
			glGetUniformiv(id, location, &e->binding);
	}
}

void OpenGLProgram::query_uniform_blocks(const vector<ReflectData::UniformInfo*>& by_index)
{
	GLint count = 0;
	glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &count);
	// Uniforms point at block records, and a vector that grows moves them; the room covers these
	// blocks and the default one that query_uniforms appends.
	reflect_data.uniform_blocks.reserve(count+1);

	for(GLint b=0; b<count; ++b)
	{
		reflect_data.uniform_blocks.emplace_back();
		ReflectData::UniformBlockInfo& block = reflect_data.uniform_blocks.back();

		GLint value = 0;
		glGetActiveUniformBlockiv(id, b, GL_UNIFORM_BLOCK_NAME_LENGTH, &value);
		vector<char> buffer = name_buffer(value);
		GLsizei length = 0;
		glGetActiveUniformBlockName(id, b, buffer.size(), &length, buffer.data());
		// Block names keep their "[0]", unlike uniform names, because split_block_arrays tells the
		// first element of an array by it.
		block.name.assign(buffer.data(), max(length, 0));
		block.tag = Tag(block.name);

		glGetActiveUniformBlockiv(id, b, GL_UNIFORM_BLOCK_DATA_SIZE, &value);
		block.data_size = value;
		glGetActiveUniformBlockiv(id, b, GL_UNIFORM_BLOCK_BINDING, &block.binding);
		glGetActiveUniformBlockiv(id, b, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &value);
		vector<GLint> indices(value);
		if(indices.empty())
		{
			block.update_layout_hash();
			continue;
		}
		glGetActiveUniformBlockiv(id, b, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data());

		for(GLint i: indices)
		{
			// Each listed index must lead to a record made by query_uniforms; an index out of
			// range, or one whose name was left out, ends the query with logic_error.
			ReflectData::UniformInfo* u = (i>=0 && static_cast<unsigned>(i)<by_index.size() ? by_index[i] : nullptr);
			if(!u)
				throw logic_error("OpenGLProgram::query_uniform_blocks");
			block.uniforms.push_back(u);
			u->block = &block;
		}

		// The four result arrays follow the order of indices, as block.uniforms does until
		// sort_uniforms runs, so one i fits them all. The sort therefore has to wait until the
		// offsets and strides are stored.
		const vector<GLuint> uindices(indices.begin(), indices.end());
		vector<GLint> offsets(indices.size());
		vector<GLint> array_strides(indices.size());
		vector<GLint> matrix_strides(indices.size());
		vector<GLint> row_major(indices.size());
		glGetActiveUniformsiv(id, uindices.size(), uindices.data(), GL_UNIFORM_OFFSET, offsets.data());
		glGetActiveUniformsiv(id, uindices.size(), uindices.data(), GL_UNIFORM_ARRAY_STRIDE, array_strides.data());
		glGetActiveUniformsiv(id, uindices.size(), uindices.data(), GL_UNIFORM_MATRIX_STRIDE, matrix_strides.data());
		glGetActiveUniformsiv(id, uindices.size(), uindices.data(), GL_UNIFORM_IS_ROW_MAJOR, row_major.data());
		for(unsigned i=0; i<block.uniforms.size(); ++i)
		{
			ReflectData::UniformInfo& u = *block.uniforms[i];
			u.offset = offsets[i];
			if(u.array_size>1)
				u.array_stride = array_strides[i];
			if(get_type_columns(u.type)>1)
			{
				u.matrix_stride = matrix_strides[i];
				u.row_major = row_major[i];
			}
		}

		block.sort_uniforms();
		block.update_layout_hash();
	}

	split_block_arrays();
}

// The first pass works out names and copies while the old pointers still hold. The second edits
// the uniforms vector, which invalidates those pointers, and then finds every member again by
// name.
void OpenGLProgram::split_block_arrays()
{
	/* GL names the members of every element of a block array as those of
	the first (P.v); each later element gets records of its own (P[1].v),
	so that values can be given to it alone. */
	vector<ReflectData::UniformInfo>& uniforms = reflect_data.uniforms;
	vector<ReflectData::UniformInfo> copies;
	vector<vector<string>> member_names;
	set<string> replaced;
	for(ReflectData::UniformBlockInfo& block: reflect_data.uniform_blocks)
	{
		member_names.emplace_back();
		const string::size_type bracket = block.name.find('[');
		// For "P[1]" the text from the bracket on differs from "[0]", so compare gives a nonzero
		// value and the block counts as later; "P[0]" and a plain "P" do not.
		const bool later_element = (bracket!=string::npos && block.name.compare(bracket, string::npos, "[0]"));
		for(ReflectData::UniformInfo* u: block.uniforms)
		{
			if(!later_element)
			{
				member_names.back().push_back(u->name);
				continue;
			}
			replaced.insert(u->name);
			ReflectData::UniformInfo copy = *u;
			const string base = block.name.substr(0, bracket)+".";
			// In block "P[1]" the base is "P.", so "P.v" becomes "P[1].v". A name without that
			// prefix is kept whole behind the block name.
			copy.name = block.name+"."+(u->name.compare(0, base.size(), base) ? u->name : u->name.substr(base.size()));
			copy.tag = Tag(copy.name);
			copy.block = &block;
			member_names.back().push_back(copy.name);
			copies.push_back(move(copy));
		}
	}
	// Without later elements nothing has moved, and the pointers and hashes from
	// query_uniform_blocks stand.
	if(copies.empty())
		return;

	// A record that only later elements showed, their first being inactive, goes.
	for(const vector<string>& names: member_names)
		for(const string& n: names)
			replaced.erase(n);
	uniforms.erase(remove_if(uniforms.begin(), uniforms.end(),
		[&replaced](const ReflectData::UniformInfo& u){ return replaced.count(u.name); }), uniforms.end());
	uniforms.insert(uniforms.end(), make_move_iterator(copies.begin()), make_move_iterator(copies.end()));
	stable_sort(uniforms.begin(), uniforms.end(),
		[](const ReflectData::UniformInfo& a, const ReflectData::UniformInfo& b){ return a.tag<b.tag; });
	// member_names has one entry per block, in the same order. The lookup has a record to find for
	// each name, as names still in use were taken out of replaced and the copies were inserted.
	for(unsigned i=0; i<reflect_data.uniform_blocks.size(); ++i)
	{
		ReflectData::UniformBlockInfo& block = reflect_data.uniform_blocks[i];
		block.uniforms.clear();
		for(const string& name: member_names[i])
		{
			ReflectData::UniformInfo* u = reflect_data.find_uniform(Tag(name));
			u->block = &block;
			block.uniforms.push_back(u);
		}
		block.sort_uniforms();
		block.update_layout_hash();
	}
}

// Records name, tag and binding only; the members are not read. The device must have program
// interface queries, which are not tested for here.
void OpenGLProgram::query_storage_blocks()
{
	GLint count = 0;
	glGetProgramInterfaceiv(id, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
	for(GLint i=0; i<count; ++i)
	{
		const GLenum props[2] = { GL_NAME_LENGTH, GL_BUFFER_BINDING };
		GLint values[2] = { 0, 0 };
		glGetProgramResourceiv(id, GL_SHADER_STORAGE_BLOCK, i, 2, props, 2, nullptr, values);
		vector<char> buffer = name_buffer(values[0]);
		GLsizei length = 0;
		glGetProgramResourceName(id, GL_SHADER_STORAGE_BLOCK, i, buffer.size(), &length, buffer.data());

		reflect_data.uniform_blocks.emplace_back();
		ReflectData::UniformBlockInfo& block = reflect_data.uniform_blocks.back();
		block.name.assign(buffer.data(), max(length, 0));
		block.tag = Tag(block.name);
		block.binding = values[1];
	}
}

void OpenGLProgram::query_attributes()
{
	GLint count = 0;
	glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
	GLint max_length = 0;
	glGetProgramiv(id, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &max_length);

	vector<char> buffer = name_buffer(max_length);
	for(GLint i=0; i<count; ++i)
	{
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveAttrib(id, i, buffer.size(), &length, &size, &type, buffer.data());
		string name = reflected_name(buffer, length);
		// Built-in inputs such as gl_VertexID have no location to ask for and are left out.
		if(name.empty())
			continue;

		ReflectData::AttributeInfo info;
		info.location = glGetAttribLocation(id, name.c_str());
		info.name = move(name);
		info.array_size = size;
		info.type = from_gl_type(type);
		reflect_data.attributes.push_back(info);
	}

	sort(reflect_data.attributes.begin(), reflect_data.attributes.end(),
		[](const ReflectData::AttributeInfo& a, const ReflectData::AttributeInfo& b){ return a.name<b.name; });
}

} // namespace GL
} // namespace Qor
