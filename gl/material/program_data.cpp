#include "gl/material/program_data.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/buffer.h"
#include "gl/bufferable.h"
#include "gl/color.h"
#include "gl/error.h"
#include "gl/matrix.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

template<typename T, typename... Args>
void components(ProgramData& data, Tag tag, DataType type, Args... args)
{
	const T v[] = { args... };
	data.add_uniform(tag, type, 1, v);
}

template<unsigned N>
void vector_uniform(ProgramData& data, Tag tag, const LinAl::Vector<float, N>& v)
{
	float f[N];
	for(unsigned i=0; i<N; ++i)
		f[i] = v[i];
	data.add_uniform(tag, (N==2 ? FLOAT_VEC2 : N==3 ? FLOAT_VEC3 : FLOAT_VEC4), 1, f);
}

} // namespace

ProgramData::ProgramData() = default;

ProgramData::ProgramData(ProgramData&& other) noexcept:
	records(move(other.records)),
	values(move(other.values)),
	generation(other.generation),
	change_mask(other.change_mask),
	buffer(move(other.buffer)),
	chain_tail(other.chain_tail)
{
	other.records.clear();
	other.values.clear();
	// The source keeps its generation; its next change raises it, so nobody takes it for unchanged.
	other.change_mask = 0;
	other.chain_tail = nullptr;
}

ProgramData& ProgramData::operator=(ProgramData&& other) noexcept
{
	if(&other==this)
		return *this;

	records = move(other.records);
	values = move(other.values);
	generation = other.generation;
	change_mask = other.change_mask;
	dynamic = false;
	buffer = move(other.buffer);
	chain_tail = other.chain_tail;

	other.records.clear();
	other.values.clear();
	other.change_mask = 0;
	other.chain_tail = nullptr;
	return *this;
}

ProgramData::~ProgramData() = default;

void ProgramData::uniform(Tag tag, int v) { add_uniform(tag, INT, 1, &v); }
void ProgramData::uniform(Tag tag, unsigned v) { add_uniform(tag, UNSIGNED_INT, 1, &v); }
void ProgramData::uniform(Tag tag, float v) { add_uniform(tag, FLOAT, 1, &v); }

void ProgramData::uniform(Tag tag, int x, int y) { components<int>(*this, tag, INT_VEC2, x, y); }
void ProgramData::uniform(Tag tag, int x, int y, int z) { components<int>(*this, tag, INT_VEC3, x, y, z); }
void ProgramData::uniform(Tag tag, int x, int y, int z, int w) { components<int>(*this, tag, INT_VEC4, x, y, z, w); }

void ProgramData::uniform(Tag tag, unsigned x, unsigned y)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC2, x, y);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC3, x, y, z);
}

void ProgramData::uniform(Tag tag, unsigned x, unsigned y, unsigned z, unsigned w)
{
	components<unsigned>(*this, tag, UNSIGNED_INT_VEC4, x, y, z, w);
}

void ProgramData::uniform(Tag tag, float x, float y) { components<float>(*this, tag, FLOAT_VEC2, x, y); }
void ProgramData::uniform(Tag tag, float x, float y, float z) { components<float>(*this, tag, FLOAT_VEC3, x, y, z); }

void ProgramData::uniform(Tag tag, float x, float y, float z, float w)
{
	components<float>(*this, tag, FLOAT_VEC4, x, y, z, w);
}

void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 2>& v) { vector_uniform(*this, tag, v); }
void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 3>& v) { vector_uniform(*this, tag, v); }
void ProgramData::uniform(Tag tag, const LinAl::Vector<float, 4>& v) { vector_uniform(*this, tag, v); }

void ProgramData::uniform(Tag tag, const Color& c)
{
	uniform(tag, c.r, c.g, c.b, c.a);
}

void ProgramData::uniform(Tag tag, const LinAl::Matrix<float, 3, 3>& m) { uniform_matrix3(tag, m.data()); }
void ProgramData::uniform(Tag tag, const Matrix& m) { uniform_matrix4(tag, m.data()); }

void ProgramData::uniform2(Tag tag, const int* v) { add_uniform(tag, INT_VEC2, 1, v); }
void ProgramData::uniform2(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC2, 1, v); }
void ProgramData::uniform2(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC2, 1, v); }
void ProgramData::uniform3(Tag tag, const int* v) { add_uniform(tag, INT_VEC3, 1, v); }
void ProgramData::uniform3(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC3, 1, v); }
void ProgramData::uniform3(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC3, 1, v); }
void ProgramData::uniform4(Tag tag, const int* v) { add_uniform(tag, INT_VEC4, 1, v); }
void ProgramData::uniform4(Tag tag, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC4, 1, v); }
void ProgramData::uniform4(Tag tag, const float* v) { add_uniform(tag, FLOAT_VEC4, 1, v); }

void ProgramData::uniform_matrix2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2, 1, v); }
void ProgramData::uniform_matrix3x2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3x2, 1, v); }
void ProgramData::uniform_matrix4x2(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4x2, 1, v); }
void ProgramData::uniform_matrix2x3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2x3, 1, v); }
void ProgramData::uniform_matrix3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3, 1, v); }
void ProgramData::uniform_matrix4x3(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4x3, 1, v); }
void ProgramData::uniform_matrix2x4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT2x4, 1, v); }
void ProgramData::uniform_matrix3x4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT3x4, 1, v); }
void ProgramData::uniform_matrix4(Tag tag, const float* v) { add_uniform(tag, FLOAT_MAT4, 1, v); }

void ProgramData::uniform1_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT, n, v); }
void ProgramData::uniform1_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT, n, v); }
void ProgramData::uniform1_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC2, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC2, n, v); }
void ProgramData::uniform2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC2, n, v); }
void ProgramData::uniform3_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC3, n, v); }
void ProgramData::uniform3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC3, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const int* v) { add_uniform(tag, INT_VEC4, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const unsigned* v) { add_uniform(tag, UNSIGNED_INT_VEC4, n, v); }
void ProgramData::uniform4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_VEC4, n, v); }

void ProgramData::uniform_matrix2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2, n, v); }
void ProgramData::uniform_matrix3x2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3x2, n, v); }
void ProgramData::uniform_matrix4x2_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4x2, n, v); }
void ProgramData::uniform_matrix2x3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2x3, n, v); }
void ProgramData::uniform_matrix3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3, n, v); }
void ProgramData::uniform_matrix4x3_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4x3, n, v); }
void ProgramData::uniform_matrix2x4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT2x4, n, v); }
void ProgramData::uniform_matrix3x4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT3x4, n, v); }
void ProgramData::uniform_matrix4_array(Tag tag, unsigned n, const float* v) { add_uniform(tag, FLOAT_MAT4, n, v); }

void ProgramData::add_uniform(Tag tag, DataType type, unsigned count, const void* bytes)
{
	// Offsets are 32-bit; a uniform of no bytes would share its offset with the next one.
	const uint64_t element_size = get_type_size(type);
	const uint64_t size = count*element_size;
	if(!size || !bytes || values.size()+size>numeric_limits<uint32_t>::max())
		throw invalid_argument("ProgramData::add_uniform");

	auto i = lower_bound(records.begin(), records.end(), tag,
		[](const UniformRecord& r, Tag t){ return r.tag<t; });
	const uint32_t index = i-records.begin();

	if(i!=records.end() && i->tag==tag)
	{
		if(i->type!=type)
			throw invalid_operation("ProgramData::uniform");
		if(count>i->array_size)
		{
			const uint32_t end = i->data_offset+i->data_size;
			const uint32_t extra = size-i->data_size;
			values.insert(values.begin()+end, extra, 0);
			for(UniformRecord& r: records)
				if(r.data_offset>i->data_offset)
					r.data_offset += extra;
			i->array_size = count;
			i->data_size = size;
		}
	}
	else
	{
		if(records.size()>=MAX_UNIFORMS)
			throw too_many_uniforms(tag.str());
		// Room first, so that a failed allocation leaves the store as it was.
		records.reserve(records.size()+1);
		const uint32_t offset = values.size();
		values.resize(offset+size);
		i = records.insert(records.begin()+index, UniformRecord{ tag, type, count, offset, static_cast<uint32_t>(size) });
		flag_changed(ALL);
	}

	// memmove: copying from this store's own bytes is allowed.
	memmove(values.data()+i->data_offset, bytes, size);
	flag_changed(1u<<index);
}

void ProgramData::copy_uniform(const ProgramData& source, Tag tag)
{
	int i = source.locate_uniform(tag);
	if(i<0)
		throw key_error(tag);
	const UniformRecord rec = source.records[i];
	add_uniform(rec.tag, rec.type, rec.array_size, source.values.data()+rec.data_offset);
}

void ProgramData::copy_uniforms(const ProgramData& source)
{
	for(unsigned i=0; i<source.records.size(); ++i)
	{
		const UniformRecord rec = source.records[i];
		add_uniform(rec.tag, rec.type, rec.array_size, source.values.data()+rec.data_offset);
	}
}

void ProgramData::remove_uniform(Tag tag)
{
	int i = locate_uniform(tag);
	if(i<0)
		return;

	const UniformRecord rec = records[i];
	values.erase(values.begin()+rec.data_offset, values.begin()+rec.data_offset+rec.data_size);
	for(UniformRecord& r: records)
		if(r.data_offset>rec.data_offset)
			r.data_offset -= rec.data_size;
	records.erase(records.begin()+i);
	flag_changed(ALL);
}

vector<Tag> ProgramData::get_uniform_tags() const
{
	vector<Tag> tags;
	tags.reserve(records.size());
	for(const UniformRecord& r: records)
		tags.push_back(r.tag);
	return tags;
}

const ProgramData::UniformRecord* ProgramData::find_uniform(Tag tag) const
{
	int i = locate_uniform(tag);
	return (i<0 ? nullptr : &records[i]);
}

int ProgramData::locate_uniform(Tag tag) const
{
	auto i = lower_bound(records.begin(), records.end(), tag,
		[](const UniformRecord& r, Tag t){ return r.tag<t; });
	if(i==records.end() || i->tag!=tag)
		return -1;
	return i-records.begin();
}

void ProgramData::flag_changed(uint32_t mask)
{
	if(!change_mask)
	{
		if(generation && !dynamic)
		{
			dynamic = true;
			// Storage cannot change usage; the next apply gives a fresh buffer the dynamic one.
			if(buffer && buffer->get_size())
				replace_buffer();
		}
		++generation;
	}
	change_mask |= mask;
}

void ProgramData::replace_buffer()
{
	// Made before the old one goes, so that the addresses differ: bindings are recognised by address.
	unique_ptr<Buffer> fresh = make_unique<Buffer>();
	if(chain_tail)
		chain_tail->change_buffer(fresh.get());
	buffer = move(fresh);
}

// Stand-in until the uniform blocks arrive: draws run without uniform values.
void ProgramData::apply(const Program&, PipelineState&, unsigned) const
{ }

} // namespace GL
} // namespace Qor
