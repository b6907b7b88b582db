#ifndef QOR_GL_PIPELINE_UNIFORM_BLOCK_H
#define QOR_GL_PIPELINE_UNIFORM_BLOCK_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/opengl_uniform_block.h"
#include "gl/bufferable.h"
#include "gl/pipeline/reflect_data.h"

namespace Qor {
namespace GL {

/**
The data bytes of one uniform block of a program, laid out as the program's
reflection describes the block.  A block with a binding point goes into a
buffer; the default block's bytes go to the program's uniform calls.
*/
class UniformBlock: public OpenGLUniformBlock, public Bufferable
{
private:
	std::vector<std::uint8_t> data;
	/* Default block only: which uniforms, by offset, were ever stored.  Several
	default blocks applied for one draw override each other member by member. */
	std::vector<bool> stored;

public:
	/** Zero-filled data of the block's size. */
	explicit UniformBlock(const ReflectData::UniformBlockInfo&);
	~UniformBlock() override;

	std::uint64_t get_data_size() const override { return data.size(); }
	const void* get_data_pointer() const override { return data.empty() ? nullptr : data.data(); }
	/** The device's uniform-buffer offset alignment. */
	unsigned get_alignment() const override;

	/** Writes count tightly packed elements of the uniform's type, spread
	out by the block's strides; at most the uniform's array size.  A
	default-block uniform without location is left alone. */
	void store(const ReflectData::UniformInfo&, unsigned count, const void* values);

	/** Whether a default-block uniform at this offset was stored. */
	bool is_stored(unsigned offset) const { return offset<stored.size() && stored[offset]; }
};

} // namespace GL
} // namespace Qor

#endif
