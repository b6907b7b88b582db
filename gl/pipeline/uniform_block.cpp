/*
 * Keeps the bytes of a uniform block up to date from tightly packed values. A default block
 * (binding -1) takes those bytes unchanged and records which offsets were written. Any other block
 * has them spread out by the reflected array and matrix strides. Both paths end by marking the
 * block dirty.
 */
#include <algorithm>
#include <cstring>
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/device.h"
#include "gl/pipeline/uniform_block.h"

using namespace std;

namespace Qor {
namespace GL {

UniformBlock::UniformBlock(const ReflectData::UniformBlockInfo& info):
	OpenGLUniformBlock(info.binding>=0),
	data(info.data_size, 0)
{ }

UniformBlock::~UniformBlock()
{
	OpenGLPipelineState::forget_object(this);
}

unsigned UniformBlock::get_alignment() const
{
	return Device::get_current().get_info().limits.uniform_buffer_alignment;
}

void UniformBlock::store(const ReflectData::UniformInfo& uniform, unsigned count, const void* values)
{
	const unsigned size = get_type_size(uniform.type);
	const unsigned n = min(count, max(uniform.array_size, 1U));
	const uint8_t* src = static_cast<const uint8_t*>(values);
	uint8_t* dst = data.data()+uniform.offset;

	if(uniform.block->binding==-1)
	{
		if(uniform.location<0)
			return;
		if(n)
		{
			memcpy(dst, src, n*size);
			if(stored.empty())
				stored.resize(data.size());
			// Only the uniform's starting offset is flagged, even for an array, so is_stored has
			// to be asked with that offset.
			stored[uniform.offset] = true;
		}
		mark_dirty();
		return;
	}

	const unsigned columns = get_type_columns(uniform.type);
	const unsigned column_size = size/columns;
	const bool matrix = (columns>1);
	if(matrix && uniform.row_major)
	{
		// The values come column after column; the block holds them row after row.
		const unsigned rows = get_type_rows(uniform.type);
		// In a 3x3 float matrix with matrix_stride 16, column 1 row 2 moves from byte 1*12+2*4=20
		// to byte 2*16+1*4=36.
		const unsigned element = column_size/rows;
		for(unsigned k=0; k<n; ++k)
			for(unsigned c=0; c<columns; ++c)
				for(unsigned r=0; r<rows; ++r)
					memcpy(dst+k*uniform.array_stride+r*uniform.matrix_stride+c*element, src+k*size+c*column_size+r*element, element);
	}
	else if((n==1 || uniform.array_stride==size) && (!matrix || uniform.matrix_stride==column_size))
	{
		// memcpy needs valid pointers even for zero bytes, so an empty store skips it.
		if(n)
			memcpy(dst, src, n*size);
	}
	else if(!matrix)
	{
		// Floats with an array stride of 16 go from bytes 0, 4, 8 to bytes 0, 16, 32.
		for(unsigned k=0; k<n; ++k)
			memcpy(dst+k*uniform.array_stride, src+k*size, size);
	}
	else
	{
		for(unsigned k=0; k<n; ++k)
			for(unsigned c=0; c<columns; ++c)
				memcpy(dst+k*uniform.array_stride+c*uniform.matrix_stride, src+k*size+c*column_size, column_size);
	}
	mark_dirty();
}

} // namespace GL
} // namespace Qor
