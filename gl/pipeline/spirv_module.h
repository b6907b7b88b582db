#ifndef QOR_GL_PIPELINE_SPIRV_MODULE_H
#define QOR_GL_PIPELINE_SPIRV_MODULE_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/backends/opengl/opengl_spirv_module.h"
#include "gl/data_type.h"
#include "gl/pipeline/module.h"

namespace Qor {
namespace GL {

/** SPIR-V code that cannot be read; the message says what is wrong. */
class invalid_module: public std::runtime_error
{
public:
	explicit invalid_module(const std::string& what): std::runtime_error(what) { }
};

/**
A module kept as SPIR-V code words with the records that programs and
specialisation need, read once from the code.  Records point at records of
the same module and stay valid for its lifetime.
*/
class SpirVModule: public Module, public OpenGLSpirVModule
{
public:
	struct Variable;
	struct Struct;

	struct EntryPoint
	{
		std::string name;
		std::uint32_t id = 0;
		/** The execution model, 0 vertex to 5 compute. */
		std::uint32_t stage = 0;
		std::vector<const Variable*> interface_variables;
		std::uint32_t compute_local_size[3] = { 0, 0, 0 };
	};

	struct StructMember
	{
		std::string name;
		/** 0 for a structure. */
		DataType type = static_cast<DataType>(0);
		const Struct* struct_type = nullptr;
		std::uint32_t offset = 0;
		/** 0 for no array. */
		std::uint32_t array_size = 0;
		std::uint32_t array_stride = 0;
		std::uint32_t matrix_stride = 0;
		/** The matrix is stored row after row, matrix_stride apart. */
		bool row_major = false;
		std::int32_t builtin = -1;
	};

	struct Struct
	{
		std::string name;
		std::uint32_t id = 0;
		/** Bytes, rounded up to 16; 0 without members. */
		std::uint32_t size = 0;
		std::vector<StructMember> members;
	};

	struct Variable
	{
		std::string name;
		std::uint32_t id = 0;
		DataType type = static_cast<DataType>(0);
		const Struct* struct_type = nullptr;
		/** The storage class, -1 when no pointer type gave one. */
		std::int32_t storage = -1;
		std::uint32_t array_size = 0;
		std::int32_t location = -1;
		std::uint32_t descriptor_set = 0;
		std::int32_t binding = -1;
		std::int32_t builtin = -1;
	};

	struct Constant
	{
		std::string name;
		std::uint32_t id = 0;
		/** -1 for a plain constant. */
		std::int32_t constant_id = -1;
		DataType type = static_cast<DataType>(0);
		union
		{
			std::int32_t i_value;
			float f_value;
		};

		Constant(): i_value(0) { }
	};

	struct Block
	{
		std::uint32_t id = 0;
		/** The block runs when its condition is false. */
		bool negate_condition = false;
		/** Null when the block does not depend on a specialisation constant. */
		const Constant* condition = nullptr;
		std::vector<const Variable*> accessed_variables;
		std::vector<const Block*> successors;
	};

	struct TypeInfo
	{
		DataType type = static_cast<DataType>(0);
		const Struct* struct_type = nullptr;
		std::uint32_t array_size = 0;
		std::uint32_t array_stride = 0;
		std::int32_t storage = -1;
	};

private:
	struct Reflection;

	std::vector<std::uint32_t> code;
	std::vector<EntryPoint> entry_points;
	std::vector<Struct> structs;
	std::vector<Variable> variables;
	std::vector<Constant> spec_constants;
	std::vector<Block> blocks;
	bool specializable = false;

public:
	SpirVModule() = default;

	Format get_format() const override { return SPIRV; }

	/** Reads code words until the stream ends, then reflects them;
	invalid_module for code that cannot be read. */
	void load_code(IO::Base&);

private:
	void compile(SL::Compiler&) override;
	void reflect();

public:
	const std::vector<std::uint32_t>& get_code() const { return code; }
	const std::vector<EntryPoint>& get_entry_points() const { return entry_points; }
	const std::vector<Struct>& get_structs() const { return structs; }
	const std::vector<Variable>& get_variables() const { return variables; }
	const std::vector<Constant>& get_spec_constants() const { return spec_constants; }
	const std::vector<Block>& get_blocks() const { return blocks; }
	/** Whether some block can only run for certain specialisation values. */
	bool is_specializable() const { return specializable; }

	/** A copy without the blocks that the values make unreachable and the
	variables only they use; boolean constants with a value become plain
	constants.  Names that match no constant are ignored. */
	std::unique_ptr<SpirVModule> specialize(const std::map<std::string, int>&) const;
};

} // namespace GL
} // namespace Qor

#endif
