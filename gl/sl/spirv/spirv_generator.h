#ifndef QOR_GL_SL_SPIRV_SPIRV_GENERATOR_H
#define QOR_GL_SL_SPIRV_SPIRV_GENERATOR_H

#include <cstdint>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "core/variant.h"
#include "gl/sl/features.h"
#include "gl/sl/spirv/spirv_constant_form.h"
#include "gl/sl/spirv/spirv_content.h"
#include "gl/sl/spirv/spirv_writer.h"
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Turns a module compiled for SPIR-V output into one SPIR-V module with an
entry point for every stage.  Types, constants, capabilities and imports are
cached so that each is declared once for the whole module. */
class SpirVGenerator: private NodeVisitor
{
public:
	/** Upper half of the generator word of every module written here. */
	static constexpr std::uint16_t TOOL_ID = 0x5143;

	struct TypeKey
	{
		std::uint32_t first = 0;
		std::uint32_t second = 0;

		TypeKey() = default;
		TypeKey(std::uint32_t f, std::uint32_t s): first(f), second(s) { }
		/** The key of a scalar type. */
		TypeKey(BasicTypeDeclaration::Kind, bool sign);

		bool operator<(const TypeKey& o) const
		{ return first<o.first || (first==o.first && second<o.second); }
	};

	struct ConstantKey
	{
		std::uint32_t type_id = 0;
		std::int32_t value = 0;

		bool operator<(const ConstantKey& o) const
		{ return type_id<o.type_id || (type_id==o.type_id && value<o.value); }
	};

	using BuiltinHandler = void (SpirVGenerator::*)(FunctionCall&, const std::vector<std::uint32_t>&);

	/** How a built-in function becomes SPIR-V: one instruction over its
	arguments, or a handler. */
	struct BuiltinFunctionInfo
	{
		char name[22];
		/** One letter per argument: f, i, u or b; empty for any. */
		char arg_types[5];
		char instruction_set[13];
		std::uint32_t opcode;
		/** 1-based argument numbers in operand order, ending at the first 0. */
		std::uint8_t arg_order[4];
		std::uint32_t capability;
		BuiltinHandler handler;
	};

	/** Ends with a row whose name is empty. */
	static const BuiltinFunctionInfo builtin_functions[];

private:
	using Id = std::uint32_t;
	/** An index of an access chain that names the id of a value. */
	static constexpr Id INDEX_ID_BIT = 0x400000;

	/** Where a store goes, found once so that loading and storing through it
	evaluate its indices once. */
	struct Target
	{
		/** The variable stored into as a whole, or the base of the chain. */
		VariableDeclaration* variable = nullptr;
		/** The access chain; 0 for a whole variable. */
		Id pointer_id = 0;
		/** The type of what the variable or the chain holds. */
		Id type_id = 0;
		/** The same in a block's layout, if it differs. */
		Id stored_type_id = 0;
		/** The vector components written, when not all of them. */
		std::vector<unsigned> components;
		unsigned vector_size = 0;
		/** The type of the written part. */
		Id value_type_id = 0;
		/** The cached value of the chain's base when the target was found,
		and the literal indices that take it apart; good until the first load,
		and only while the cache still holds it for the base. */
		Id cached_value_id = 0;
		std::vector<Id> cached_indices;
		/** The pointer type, base and index ids of an access chain that is
		formed later, while pointer_id is 0. */
		std::vector<Id> pending_chain;
	};

	/** The generator's tables live as long as it does; their entries need
	not be freed one by one. */
	std::pmr::monotonic_buffer_resource arena;
	Features features;
	const SourceMap* source_map = nullptr;
	Stage* stage = nullptr;
	FunctionDeclaration* current_function = nullptr;
	std::vector<InterfaceLayout*> interface_layouts;
	/** The statements of the stage's content, its global declarations, with
	their positions. */
	std::pmr::unordered_map<Node*, unsigned> global_statements{ &arena };
	/** Everything the stage's functions depend on. */
	std::set<Node*> used_declarations;
	SpirVContent content;
	SpirVWriter writer;
	std::pmr::set<std::int32_t> used_capabilities{ &arena };
	std::pmr::map<std::string, Id> instruction_set_ids{ &arena };
	/** Id and type id of every declaration; a type id of 0 marks a type or
	an id handed out before its declaration was generated. */
	std::pmr::unordered_map<Node*, std::pair<Id, Id>> declared_ids{ &arena };
	/** The declared types by address, the order in which an equivalent
	type is looked for. */
	std::pmr::map<TypeDeclaration*, Id> type_ids{ &arena };
	/** What each function definition depends on; the tree does not change
	while it is generated. */
	std::map<FunctionDeclaration*, std::set<Node*>> function_dependencies;
	std::pmr::map<std::string, Id> uniform_variable_ids{ &arena };
	std::pmr::map<std::int32_t, Id> spec_constant_ids{ &arena };
	std::pmr::map<TypeKey, Id> standard_type_ids{ &arena };
	std::pmr::map<Id, Id> image_type_ids{ &arena };
	std::pmr::map<TypeKey, Id> array_type_ids{ &arena };
	std::pmr::map<const Expression*, Id> array_length_ids{ &arena };
	/** Struct types by the id of the plain struct and a block's layout rule. */
	std::pmr::map<TypeKey, Id> laid_out_struct_ids{ &arena };
	std::pmr::map<TypeKey, Id> pointer_type_ids{ &arena };
	std::pmr::map<std::string, Id> function_type_ids{ &arena };
	std::pmr::map<ConstantKey, Id> constant_ids{ &arena };
	/** Constants that only instructions compute, written where they are read. */
	SpirVConstantForm::ConstantSet computed_constants{ &arena };
	/** Constants whose operations read a specialisation constant. */
	SpirVConstantForm::ConstantSet specialised_constants{ &arena };
	/** What each variable's storage holds where code is being generated. */
	std::map<VariableDeclaration*, Id> variable_values;
	Id next_id = 1;
	Id r_expression_result_id = 0;
	bool r_constant_result = false;
	bool constant_expression = false;
	bool spec_constant = false;
	bool reachable = false;
	bool composite_access = false;
	Id r_composite_base_id = 0;
	VariableDeclaration* r_composite_base = nullptr;
	/** The variable whose cached value an access takes apart, if any. */
	VariableDeclaration* r_composite_cached = nullptr;
	/** The expression that produced the value an access takes apart. */
	Expression* r_composite_value = nullptr;
	std::vector<Id> r_composite_chain;
	/** Set while the target of a store is resolved to a pointer. */
	bool target_access = false;
	/** Set while a target's access chain is collected but not formed. */
	bool defer_target_chain = false;
	/** The access chain and its stored type left by a target's visit. */
	Id r_target_pointer_id = 0;
	std::vector<Id> r_target_pending_chain;
	Id r_target_stored_type_id = 0;
	Id r_target_cached_id = 0;
	Id loop_merge_block_id = 0;
	Id loop_continue_target_id = 0;
	/** Built-in functions defined in the shading language that calls need. */
	std::vector<FunctionDeclaration*> pending_builtin_definitions;
	std::pmr::set<FunctionDeclaration*> builtin_definitions{ &arena };
	/** The memory layout rule of the block whose members are being declared. */
	int block_rule = 0;

public:
	SpirVGenerator();
	SpirVGenerator(const SpirVGenerator&) = delete;
	SpirVGenerator& operator=(const SpirVGenerator&) = delete;

	void apply(const Module&, const Features&);
	const std::vector<std::uint32_t>& get_code() const { return content.code; }

private:
	// Ids and declarations.
	Id new_id() { return next_id++; }
	/** Hands out a forward id for a declaration not generated yet. */
	Id get_id(Node&);
	Id allocate_id(Node&, Id type_id);
	void register_id(Node&, Id id, Id type_id);
	const std::pair<Id, Id>& lookup(Node&) const;
	/** Gives a type the id of an equivalent one declared before, if any. */
	bool find_equivalent_type(TypeDeclaration&);
	void register_type(TypeDeclaration&, Id);
	Id allocate_type_id(TypeDeclaration&);
	const std::set<Node*>& get_dependencies(FunctionDeclaration&);

	void add_capability(std::int32_t);
	Id get_instruction_set_id(const std::string&);

	// Types.
	Id get_standard_type_id(BasicTypeDeclaration::Kind, unsigned size, bool sign = true);
	bool is_standard_type(Id, BasicTypeDeclaration::Kind) const;
	Id get_pointer_type_id(Id type_id, std::uint32_t storage_class);
	Id get_array_type_id(TypeDeclaration& element, Id length_id, bool extended_alignment, bool row_major);
	Id get_variable_type_id(VariableDeclaration&);
	Id get_array_length_id(Expression&);
	/** A declared type, or a struct in the layout of the block being declared. */
	Id get_type_id(TypeDeclaration&);
	void write_struct_type(StructDeclaration&, Id id, int rule);
	static std::uint32_t get_format(const std::string&);

	// Constants.
	static ConstantKey get_constant_key(Id type_id, const Variant&);
	Id write_constant(Id type_id, std::uint32_t value, bool spec);
	Id get_constant_id(Id type_id, const Variant&);
	Id get_vector_constant_id(Id type_id, unsigned count, Id component_id);

	// Expression instructions, in a function or as constants.
	Id begin_expression(std::uint16_t opcode, Id type_id, unsigned n_operands);
	void end_expression(std::uint16_t opcode);
	Id write_expression(std::uint16_t opcode, Id type_id, Id operand);
	Id write_expression(std::uint16_t opcode, Id type_id, Id left, Id right);
	Id write_construct(Id type_id, const Id* constituents, unsigned count);
	void write_deconstruct(Id type_id, Id composite_id, Id* out, unsigned count);
	void visit_isolated(Node&);
	/** Drops every cached value made at or after the id. */
	void prune_variable_values(Id);
	/** Keeps the cached values that both paths into a merge agree on and
	that were made before the first id of the construct. */
	void merge_variable_values(const std::map<VariableDeclaration*, Id>& other, Id first);
	void erase_variable_values(const std::set<Node*>&);

	// Variables, interfaces and entry points.
	static std::uint32_t get_interface_storage(const std::string& interface, bool block);
	static std::uint32_t get_builtin_semantic(const std::string& name);
	/** The capability that a built-in needs in the current stage, or -1. */
	std::int32_t get_builtin_capability(std::uint32_t semantic) const;
	void write_builtin_capability(std::uint32_t semantic);
	/** The interpolation and sampling decorations of a variable, or of the
	member of a block type where member is not negative; flat whatever the
	qualifier says where flat is set. */
	void write_interpolation(Id id, int member, const VariableDeclaration&, bool flat);
	void write_entry_point(FunctionDeclaration&, Id function_id);
	void declare_constant(VariableDeclaration&);
	/** The value of a constant that only instructions compute, where it is read. */
	void generate_computed_constant(VariableDeclaration&);
	/** Writes the value of a constant expression as a constant, where it
	can be computed. */
	bool write_folded_constant(Expression&);
	/** The storage class of the pointer type with that id. */
	std::uint32_t get_storage_class(Id pointer_type_id) const;

	// Values and storage access.
	Id load_variable(VariableDeclaration&);
	/** The type of a value, arrays included. */
	Id get_expression_type_id(Expression&);
	void visit_composite(Expression& operand, Id index, Id result_type_id, Expression* index_expr = nullptr);
	void generate_composite_access(Id result_type_id);
	/** Loads from or stores to the access chain from a pointer.  The stored
	type may be a struct in a block's layout; values pass between it and the
	result type by OpCopyLogical. */
	void write_access_chain(Id result_type_id, Id base_id, std::uint32_t storage_class, Id stored_type_id = 0);
	/** An OpAccessChain from its pointer type, base and index ids. */
	Id write_access_chain(const std::vector<Id>& operands);
	/** An access from a value by an index that is not a constant. */
	void generate_dynamic_extract(Id result_type_id);
	/** The literal indices of the access collected, if all are constant. */
	bool get_literal_indices(std::vector<Id>&) const;
	/** With defer_chain, the subscripts are evaluated but the access chain
	is left pending, for form_target_chain. */
	Target resolve_target(Expression&, bool defer_chain = false);
	void form_target_chain(Target&);
	/** The value of the written part. */
	Id load_target(Target&);
	/** Stores the written part; the rest of a vector is loaded anew unless
	nothing ran since the target was found. */
	void store_target(const Target&, Id value);
	/** The whole value that the target's variable or chain holds. */
	Id load_target_storage(const Target&);
	/** Converts between a type and its form in a block's layout. */
	Id copy_logical(Id value, Id from_type_id, Id to_type_id);

	// Operators.
	Id write_negation(BasicTypeDeclaration&, Id type_id, Id value, bool integer);
	Id write_equality(bool equal, BasicTypeDeclaration&, Id type_id, Id left, Id right);
	/** The instruction of a binary operator, or of a compound assignment,
	on operand values. */
	Id write_binary(BinaryExpression&, const std::string& token, Id left_id, Id right_id);
	Id write_arithmetic(std::uint16_t opcode, BasicTypeDeclaration& left, BasicTypeDeclaration& right,
		Id type_id, Id left_id, Id right_id);
	Id write_float_multiply(BasicTypeDeclaration& left, BasicTypeDeclaration& right,
		Id type_id, Id left_id, Id right_id);
	/** Evaluates the right operand of && or || only when it decides. */
	void visit_short_circuit(BinaryExpression&, bool is_and);

	// Calls, constructors and conversions.
	/** An out or inout argument is passed as a variable of the callee's
	parameter type; its target, found at its place among the arguments,
	receives the variable's content after the call.  The target's access
	chain is formed just before the call: Mesa 22.3 miscomputes one formed
	before the calls of later arguments. */
	struct OutputArgument
	{
		Target target;
		Id var_id;
		Id type_id;
	};
	/** The arguments' values, or the variables passed for out and inout
	parameters; true when every value is a constant. */
	bool visit_arguments(FunctionCall&, std::vector<Id>& args, std::vector<OutputArgument>& outputs);
	/** The call of a user function, and the copies back into its out and
	inout arguments. */
	void write_function_call(FunctionDeclaration& definition, Id type_id, const std::vector<Id>& args,
		std::vector<OutputArgument>& outputs);
	void visit_constructor(FunctionCall&, const std::vector<Id>& args, bool all_constant);
	Id write_conversion(FunctionCall&, BasicTypeDeclaration& to, BasicTypeDeclaration& from, Id type_id, Id value);
	void visit_builtin(FunctionCall&, const std::vector<Id>& args, Id type_id);
	/** The image of a sampler argument, or a storage image as it is. */
	Id get_image_id(ImageTypeDeclaration&, Id argument);
	void visit_builtin_matrix_comp_mult(FunctionCall&, const std::vector<Id>&);
	void visit_builtin_texture(FunctionCall&, const std::vector<Id>&);
	void visit_builtin_texel_fetch(FunctionCall&, const std::vector<Id>&);
	void visit_builtin_image_store(FunctionCall&, const std::vector<Id>&);
	void visit_builtin_texture_query(FunctionCall&, const std::vector<Id>&);
	void visit_builtin_interpolate(FunctionCall&, const std::vector<Id>&);

	void visit(Block&) override;
	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(ExpressionStatement&) override;
	void visit(InterfaceLayout&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void generate_function(FunctionDeclaration&);
	/** The parameters' types, out and inout ones as pointers, and the
	function type made of them. */
	Id get_function_type_id(FunctionDeclaration&, Id return_type_id, std::vector<Id>& parameter_type_ids);
	/** A parameter that the body assigns to, and the variable that holds it. */
	struct ParameterCopy
	{
		Id variable_id;
		Id parameter_id;
		Id pointer_type_id;
	};
	std::vector<ParameterCopy> write_parameters(FunctionDeclaration&, const std::vector<Id>& parameter_type_ids);
	/** Closes a body that ends without a return of its own. */
	void end_function_body(Id return_type_id);
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
