// Uniform values stored into blocks: the default block through the upload
// calls and back through glGetUniform*, buffer-backed blocks at the driver's offsets.
#include <cstring>
#include "gl/buffer.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/pipeline/uniform_block.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/pipeline/glsl_program.h"

using namespace std;
using namespace Qor::GL;
using QorTest::GlslProgram;

namespace {

using UniformBlockTest = QorTest::CheckedGLDeviceTest;

// Declares no uniforms, so whatever is reflected in these tests comes from the vertex shader.
const char plain_fragment[] =
	"#version 450 core\n"
	"out vec4 color;\n"
	"void main() { color = vec4(1.0); }\n";

// Selects both how test values are encoded and which glGetUniform variant reads them back.
enum Kind { F, I, U };

struct UploadCase
{
	const char* glsl_type;
	DataType type;
	// Scalars in one element, without padding: a mat2x3 has 2 columns of 3 rows, hence 6.
	unsigned components;
	Kind kind;
};

// Every type with an upload call.
const UploadCase upload_cases[] =
{
	{ "float", FLOAT, 1, F }, { "vec2", FLOAT_VEC2, 2, F }, { "vec3", FLOAT_VEC3, 3, F }, { "vec4", FLOAT_VEC4, 4, F },
	{ "int", INT, 1, I }, { "ivec2", INT_VEC2, 2, I }, { "ivec3", INT_VEC3, 3, I }, { "ivec4", INT_VEC4, 4, I },
	{ "uint", UNSIGNED_INT, 1, U }, { "uvec2", UNSIGNED_INT_VEC2, 2, U }, { "uvec3", UNSIGNED_INT_VEC3, 3, U },
	{ "uvec4", UNSIGNED_INT_VEC4, 4, U },
	{ "mat2", FLOAT_MAT2, 4, F }, { "mat3", FLOAT_MAT3, 9, F }, { "mat4", FLOAT_MAT4, 16, F },
	{ "mat2x3", FLOAT_MAT2x3, 6, F }, { "mat3x2", FLOAT_MAT3x2, 6, F }, { "mat2x4", FLOAT_MAT2x4, 8, F },
	{ "mat4x2", FLOAT_MAT4x2, 8, F }, { "mat3x4", FLOAT_MAT3x4, 12, F }, { "mat4x3", FLOAT_MAT4x3, 12, F }
};

/** Every case as a plain uniform u_T and as a three-element array a_T, all in use. */
string upload_shader()
{
	// The bool and the double have no row in the table. They are added here, and used in the sum,
	// so that they are active uniforms for which no upload call is expected.
	string declarations = "#version 450 core\nuniform bool u_bool;\nuniform double u_double;\n";
	string sum = "float(u_double)+(u_bool ? 1.0 : 0.0)";
	for(const UploadCase& c: upload_cases)
	{
		declarations += string("uniform ")+c.glsl_type+" u_"+c.glsl_type+";\n";
		declarations += string("uniform ")+c.glsl_type+" a_"+c.glsl_type+"[3];\n";
		// In this table only matrix names start with m. The suffix reduces each type to one
		// scalar: u_mat2[0][0], u_vec3.x or plain u_float.
		const bool matrix = (c.glsl_type[0]=='m');
		const string first = (matrix ? "[0][0]" : c.components>1 ? ".x" : "");
		sum += string("+float(u_")+c.glsl_type+first+")";
		// Each element is read, because a linker may drop unused uniforms and report an array
		// shorter when its last elements are unused.
		for(int k=0; k<3; ++k)
			sum += string("+float(a_")+c.glsl_type+"["+to_string(k)+"]"+first+")";
	}
	return declarations+"void main() { gl_Position = vec4("+sum+"); }\n";
}

/** Distinct values in the case's element format: floats, ints or uints by bits. */
vector<uint32_t> values_for(const UploadCase& c, unsigned count, unsigned seed)
{
	vector<uint32_t> values(c.components*count);
	for(unsigned i=0; i<values.size(); ++i)
	{
		// One call makes at most 4*16 = 64 values, fewer than the 100 between seeds, so different
		// seeds never share a number. Seed 2 starts at n = 201, which becomes 50.25 as a float,
		// -201 as an int and 0x800000C9 as a uint. Such a uint needs more bits than a float's
		// precision, so a detour through float would show.
		const int n = static_cast<int>(seed*100+i+1);
		if(c.kind==F)
		{
			// Quarters of such small integers are exact in a float, which allows the results to be
			// compared bit for bit.
			const float f = n*0.25f;
			memcpy(&values[i], &f, 4);
		}
		else
			values[i] = (c.kind==I ? static_cast<uint32_t>(-n) : 0x80000000U+n);
	}
	return values;
}

// Fetches a single element in the type's own format, so no conversion hides a wrong upload. For
// arrays the caller passes the location of the element it wants.
vector<uint32_t> read_back(GLuint program, GLint location, const UploadCase& c)
{
	vector<uint32_t> values(c.components);
	if(c.kind==F)
		glGetUniformfv(program, location, reinterpret_cast<GLfloat*>(values.data()));
	else if(c.kind==I)
		glGetUniformiv(program, location, reinterpret_cast<GLint*>(values.data()));
	else
		glGetUniformuiv(program, location, values.data());
	return values;
}

} // namespace

TEST_F(UniformBlockTest, DefaultBlockUploadsEveryType)
{
	GlslProgram program(upload_shader(), plain_fragment);
	const ReflectData& data = program.get_reflect_data();
	const ReflectData::UniformBlockInfo& info = data.uniform_blocks.at(0);
	ASSERT_EQ(-1, info.binding);
	UniformBlock block(info);
	ASSERT_EQ(info.data_size, block.get_data_size());

	// Two uploadable uniforms per case; bool and double get no call.
	EXPECT_EQ(2*size(upload_cases), program.get_uniform_calls().size());
	// Both are active and have a location, so the absence of a call is due to their type and not
	// to the linker having removed them.
	for(const char* name: { "u_bool", "u_double" })
	{
		const int location = program.get_uniform_location(name);
		EXPECT_GE(location, 0) << name;
		for(const OpenGLProgram::UniformCall& call: program.get_uniform_calls())
			EXPECT_NE(location, call.location) << name;
	}

	for(unsigned i=0; i<size(upload_cases); ++i)
	{
		const UploadCase& c = upload_cases[i];
		const ReflectData::UniformInfo& plain = program.get_uniform_info(Tag(string("u_")+c.glsl_type));
		const ReflectData::UniformInfo& array = program.get_uniform_info(Tag(string("a_")+c.glsl_type));
		ASSERT_EQ(c.type, plain.type) << c.glsl_type;
		ASSERT_EQ(3u, array.array_size) << c.glsl_type;
		// Seeds i for the plain uniforms and i+50 for the arrays keep all the values apart, so
		// data landing in another uniform's place is noticed.
		block.store(plain, 1, values_for(c, 1, i).data());
		// One element more than the array has: the extra one is ignored.
		block.store(array, 4, values_for(c, 4, i+50).data());
	}

	// The glUniform functions act on the program in use, so it has to be made current before the
	// calls run.
	glUseProgram(program.get_id());
	const uint8_t* bytes = static_cast<const uint8_t*>(block.get_data_pointer());
	// Each call reads its values straight from the block's bytes at its own offset, so this checks
	// the offsets and the choice of function together.
	for(const OpenGLProgram::UniformCall& call: program.get_uniform_calls())
		call.func(call.location, call.size, bytes+call.offset);

	for(unsigned i=0; i<size(upload_cases); ++i)
	{
		const UploadCase& c = upload_cases[i];
		SCOPED_TRACE(c.glsl_type);
		EXPECT_EQ(values_for(c, 1, i), read_back(program.get_id(), program.get_uniform_location(string("u_")+c.glsl_type), c));
		// Generated with the same count of 4 as was stored, though only three elements are
		// compared. For a vec3 array, k = 1 compares values 3 to 5.
		const vector<uint32_t> expected = values_for(c, 4, i+50);
		for(unsigned k=0; k<3; ++k)
		{
			// The element's name, such as a_vec3[1], is passed to GL directly, which gives each
			// array element its own location.
			const string element = string("a_")+c.glsl_type+"["+to_string(k)+"]";
			const vector<uint32_t> got = read_back(program.get_id(), glGetUniformLocation(program.get_id(), element.c_str()), c);
			EXPECT_EQ(vector<uint32_t>(expected.begin()+k*c.components, expected.begin()+(k+1)*c.components), got) << k;
		}
	}
	// A program deleted while in use is only flagged for deletion, so it is released here before
	// its object goes out of scope.
	glUseProgram(0);
}

TEST_F(UniformBlockTest, BufferBlockLandsAtTheReflectedOffsets)
{
	// The vec3 array and the mat3 need padding in std140 while the mat4 does not, so the same
	// tightly packed source has to be spread out for some members and copied evenly for another.
	GlslProgram program(
		"#version 450 core\n"
		"layout(std140) uniform Params { vec3 points[4]; mat3 basis; mat4 transform; float tail; };\n"
		"void main() { gl_Position = transform*vec4(basis*points[3], tail); }\n", plain_fragment);
	const ReflectData& data = program.get_reflect_data();
	const ReflectData::UniformBlockInfo& info = data.uniform_blocks.at(1);
	ASSERT_EQ("Params", info.name);
	UniformBlock block(info);

	const ReflectData::UniformInfo& points = program.get_uniform_info(Tag("points"));
	const ReflectData::UniformInfo& basis = program.get_uniform_info(Tag("basis"));
	const ReflectData::UniformInfo& transform = program.get_uniform_info(Tag("transform"));
	// The checks on the buffer contents below use a literal 16 as the distance between elements
	// and columns, which these expectations justify.
	EXPECT_EQ(16u, points.array_stride);
	EXPECT_EQ(16u, basis.matrix_stride);
	EXPECT_EQ(16u, transform.matrix_stride);

	// Sixteen values serve all three stores: the points take the first 12, the mat3 the first 9
	// and the mat4 all of them. None is zero, so a stray write into the padding can be told from
	// untouched bytes.
	vector<float> values(16);
	for(unsigned i=0; i<values.size(); ++i)
		values[i] = i+1.0f;
	block.store(points, 4, values.data());
	block.store(basis, 1, values.data());
	block.store(transform, 1, values.data());

	Buffer buffer;
	block.use_buffer(&buffer);
	// The buffer needs storage, sized by the block, before refresh can put the block's data into
	// it.
	buffer.storage(block.get_required_buffer_size(false), STATIC);
	block.refresh(0);
	const QorTest::BufferContents contents = QorTest::read_buffer(buffer.get_id());
	ASSERT_EQ(static_cast<int64_t>(info.data_size), contents.size);

	auto floats_at = [&](unsigned offset, unsigned count) {
		vector<float> f(count);
		memcpy(f.data(), contents.bytes.data()+offset, count*4);
		return f;
	};
	for(unsigned k=0; k<4; ++k)
	{
		// For k = 1 the source floats 4, 5 and 6 must lie at 16 bytes past the start of the array.
		EXPECT_EQ(vector<float>(values.begin()+3*k, values.begin()+3*k+3), floats_at(points.offset+16*k, 3)) << k;
		// The padding after each element keeps its bytes.
		EXPECT_EQ(vector<float>{ 0.0f }, floats_at(points.offset+16*k+12, 1)) << k;
	}
	for(unsigned c=0; c<3; ++c)
		EXPECT_EQ(vector<float>(values.begin()+3*c, values.begin()+3*c+3), floats_at(basis.offset+16*c, 3)) << c;
	// A mat4 column fills its 16 bytes completely, so the matrix has no gaps and can be compared
	// in one piece.
	EXPECT_EQ(values, floats_at(transform.offset, 16));
}

// The packed default block takes a mat3 in one piece; count 0 only marks the block dirty.
TEST_F(UniformBlockTest, DefaultBlockStoreEdges)
{
	GlslProgram program(
		"#version 450 core\nuniform mat3 basis;\n"
		"void main() { gl_Position = vec4(basis[2], 1.0); }\n", plain_fragment);
	const ReflectData::UniformInfo& basis = program.get_uniform_info(Tag("basis"));
	UniformBlock block(*basis.block);
	// Nine floats of 4 bytes; columns padded as in std140 would take 48.
	ASSERT_EQ(36u, block.get_data_size());
	vector<float> values(9);
	for(unsigned i=0; i<values.size(); ++i)
		values[i] = i+1.0f;
	block.store(basis, 1, values.data());
	EXPECT_EQ(0, memcmp(values.data(), block.get_data_pointer(), 36));

	Buffer buffer;
	block.use_buffer(&buffer);
	buffer.storage(block.get_required_buffer_size(false), STATIC);
	// Clears the dirty state, so the next store alone accounts for any change in it. That store
	// passes a null pointer, which is acceptable only if a count of 0 reads no data.
	block.refresh(0);
	EXPECT_EQ(0u, block.get_dirty());
	block.store(basis, 0, nullptr);
	EXPECT_NE(0u, block.get_dirty());

	ReflectData::UniformInfo lost = basis;
	lost.location = -1;
	// The store of count 0 left the block dirty. Refreshing first makes the final zero prove that
	// a uniform with location -1 is ignored.
	block.refresh(0);
	block.store(lost, 1, values.data());
	EXPECT_EQ(0u, block.get_dirty());

	// The size keeps its default and no members are added, so the block has no data to hold and
	// its data pointer is expected to be null.
	ReflectData::UniformBlockInfo empty_info;
	empty_info.binding = 3;
	UniformBlock empty(empty_info);
	EXPECT_EQ(0u, empty.get_data_size());
	EXPECT_EQ(nullptr, empty.get_data_pointer());
}
