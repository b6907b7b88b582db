/*
 * Turns the uniform statements of a data file into values in a ProgramData. Statements for single
 * values go straight to the object's uniform overloads, while an array block is first gathered by
 * ArrayLoader into a byte buffer and then handed over in one add_uniform call. The element type
 * and size come either from the array keyword or from the first element read, and later elements
 * must match them. Empty or mixed contents raise logic_error before anything of that array reaches
 * the ProgramData.
 */
#include <cstring>
#include <stdexcept>
#include "gl/material/program_data.h"

using namespace std;

namespace Qor {
namespace GL {

ProgramData::Loader::Loader(ProgramData& d):
	ObjectLoader<ProgramData>(d)
{
	// One keyword carries eight signatures, so the number and type of the arguments choose the
	// method; the suffixed keywords below name one form outright.
	add("uniform", &Loader::uniform1i);
	add("uniform", &Loader::uniform1f);
	add("uniform", &Loader::uniform2i);
	add("uniform", &Loader::uniform2f);
	add("uniform", &Loader::uniform3i);
	add("uniform", &Loader::uniform3f);
	add("uniform", &Loader::uniform4i);
	add("uniform", &Loader::uniform4f);
	add("uniform1i", &Loader::uniform1i);
	add("uniform1f", &Loader::uniform1f);
	add("uniform2i", &Loader::uniform2i);
	add("uniform2f", &Loader::uniform2f);
	add("uniform3i", &Loader::uniform3i);
	add("uniform3f", &Loader::uniform3f);
	add("uniform4i", &Loader::uniform4i);
	add("uniform4f", &Loader::uniform4f);
	// The bound ArrayElement becomes the first argument of uniform_array, and the name from the
	// file the second.
	add("uniform1i_array", &Loader::uniform_array, ArrayElement{ INT, 1 });
	add("uniform1f_array", &Loader::uniform_array, ArrayElement{ FLOAT, 1 });
	add("uniform2f_array", &Loader::uniform_array, ArrayElement{ FLOAT, 2 });
	add("uniform3f_array", &Loader::uniform_array, ArrayElement{ FLOAT, 3 });
	add("uniform4f_array", &Loader::uniform_array, ArrayElement{ FLOAT, 4 });
	// Size 0 marks the element as open: ArrayLoader then adopts type and size from the first
	// element, and the type given here is not used.
	add("uniform_array", &Loader::uniform_array, ArrayElement{ static_cast<DataType>(0), 0 });
}

void ProgramData::Loader::uniform1i(const string& n, int x) { obj.uniform(Tag(n), x); }
void ProgramData::Loader::uniform1f(const string& n, float x) { obj.uniform(Tag(n), x); }
void ProgramData::Loader::uniform2i(const string& n, int x, int y) { obj.uniform(Tag(n), x, y); }
void ProgramData::Loader::uniform2f(const string& n, float x, float y) { obj.uniform(Tag(n), x, y); }
void ProgramData::Loader::uniform3i(const string& n, int x, int y, int z) { obj.uniform(Tag(n), x, y, z); }

void ProgramData::Loader::uniform3f(const string& n, float x, float y, float z)
{
	obj.uniform(Tag(n), x, y, z);
}

void ProgramData::Loader::uniform4i(const string& n, int x, int y, int z, int w)
{
	obj.uniform(Tag(n), x, y, z, w);
}

void ProgramData::Loader::uniform4f(const string& n, float x, float y, float z, float w)
{
	obj.uniform(Tag(n), x, y, z, w);
}

void ProgramData::Loader::uniform_array(ArrayElement element, const string& name)
{
	ArrayLoader ldr(element.type, element.size);
	load_sub(ldr);

	const unsigned count = ldr.get_count();
	if(!count)
		throw logic_error("empty uniform array");

	static const DataType int_types[] = { INT, INT_VEC2, INT_VEC3, INT_VEC4 };
	static const DataType float_types[] = { FLOAT, FLOAT_VEC2, FLOAT_VEC3, FLOAT_VEC4 };
	const DataType type = ldr.get_type();
	const unsigned size = ldr.get_element_size();
	if(type!=INT && type!=FLOAT)
		throw logic_error("unsupported array type");
	if(size<1 || size>4)
		throw logic_error("unsupported combination of array type and element size");

	const DataType* types = (type==INT ? int_types : float_types);
	// Size 3 with type FLOAT picks types[2], FLOAT_VEC3; the checks above keep the index within 0
	// to 3.
	obj.add_uniform(Tag(name), types[size-1], count, ldr.get_values());
}


ProgramData::ArrayLoader::ArrayLoader(DataType t, unsigned s):
	type(t),
	element_size(s)
{
	add("uniform", &ArrayLoader::uniform1i);
	add("uniform1i", &ArrayLoader::uniform1i);
	add("uniform", &ArrayLoader::uniform1f);
	add("uniform1f", &ArrayLoader::uniform1f);
	add("uniform", &ArrayLoader::uniform2f);
	add("uniform2f", &ArrayLoader::uniform2f);
	add("uniform", &ArrayLoader::uniform3f);
	add("uniform3f", &ArrayLoader::uniform3f);
	add("uniform", &ArrayLoader::uniform4f);
	add("uniform4f", &ArrayLoader::uniform4f);
}

unsigned ProgramData::ArrayLoader::get_count() const
{
	// The size of values is in bytes and a component takes 4, so three 2-component elements give
	// 24/(2*4) = 3. The test avoids a division by zero while no element has fixed the size.
	return (element_size ? values.size()/(element_size*4) : 0);
}

void ProgramData::ArrayLoader::uniform1i(int x)
{
	add_element(INT, 1, &x);
}

void ProgramData::ArrayLoader::uniform1f(float x)
{
	add_element(FLOAT, 1, &x);
}

void ProgramData::ArrayLoader::uniform2f(float x, float y)
{
	const float v[] = { x, y };
	add_element(FLOAT, 2, v);
}

void ProgramData::ArrayLoader::uniform3f(float x, float y, float z)
{
	const float v[] = { x, y, z };
	add_element(FLOAT, 3, v);
}

void ProgramData::ArrayLoader::uniform4f(float x, float y, float z, float w)
{
	const float v[] = { x, y, z, w };
	add_element(FLOAT, 4, v);
}

// A mismatch throws before values is touched, so the earlier elements stay intact.
void ProgramData::ArrayLoader::add_element(DataType t, unsigned n, const void* data)
{
	if(!element_size)
	{
		type = t;
		element_size = n;
	}
	else if(t!=type || n!=element_size)
		throw logic_error("heterogeneous array contents");

	const size_t end = values.size();
	values.resize(end+n*4);
	// The address is taken after the resize, which may move the buffer.
	memcpy(values.data()+end, data, n*4);
}

} // namespace GL
} // namespace Qor
