#ifndef QOR_GL_SL_ANALYSIS_VALIDATE_H
#define QOR_GL_SL_ANALYSIS_VALIDATE_H

#include <list>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "gl/sl/features.h"
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Base of the passes that check a resolved stage.  They only append
diagnostics to the stage; they never change the tree and never throw for bad
input. */
class Validator: protected TraversingVisitor
{
protected:
	Stage* stage = nullptr;
	/** The node that provoked the last diagnostic; notes refer to it. */
	Node* last_provoker = nullptr;

	Validator() = default;

	void diagnose(Node&, Node& provoker, Diagnostic::Severity, const std::string& message);
	void error(Node&, const std::string& message);
	/** A note belonging to the last diagnostic. */
	void add_info(Node&, const std::string& message);
};

/** Where layout, storage, interpolation and interface qualifiers may stand,
which types declarations may be built on, where initializers and array sizes
belong, and the stage-wide qualifiers that some stages need. */
class DeclarationValidator: private Validator
{
public:
	enum ScopeType
	{
		GLOBAL,
		STRUCT,
		INTERFACE_BLOCK,
		FUNCTION_PARAM,
		FUNCTION
	};

private:
	Features features;
	ScopeType scope = GLOBAL;
	InterfaceLayout* iface_layout = nullptr;
	VariableDeclaration* iface_block = nullptr;
	VariableDeclaration* variable = nullptr;
	bool have_input_primitive = false;
	bool have_output_primitive = false;
	bool have_output_vertex_count = false;
	bool have_local_size = false;
	/** Structs whose member names were checked, so each is reported once. */
	std::set<const StructDeclaration*> bound_structs;

public:
	void apply(Stage&, const Features&);

private:
	static const char* describe(ScopeType);

	using TraversingVisitor::visit;
	void visit(Layout&) override;
	void visit(InterfaceLayout&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;

	void check_qualifier(Layout&, const Layout::Qualifier&, bool& binding_seen, bool& push_constant_seen);
	void check_bound_names(VariableDeclaration&);
	void check_bound_name(Node&, const std::string&);
	void check_bound_members(StructDeclaration&);
	void check_bound_member_names(TypeDeclaration*);
	void check_interpolation(VariableDeclaration&);
	void check_interface(VariableDeclaration&);
	void check_type(VariableDeclaration&);
	/** A bool, or a struct holding one, where an interface takes neither. */
	void check_bool(VariableDeclaration&, int last_kind, TypeDeclaration* type);
	void check_initializer(VariableDeclaration&);
	void check_stage_requirements();
	// Expressions hold no declarations or layouts.
	void visit(NodePtr<Expression>&) override { }
};

/** Names declared twice in one scope and conflicting function declarations. */
class IdentifierValidator: private Validator
{
private:
	/** A name in a scope, viewing the strings of the tree.  A function is
	keyed by its name and signature apart, as no name holds a parenthesis. */
	struct Key
	{
		const Block* block = nullptr;
		std::string_view name;
		std::string_view signature;

		bool operator==(const Key& k) const
		{ return block==k.block && name==k.name && signature==k.signature; }
	};

	struct KeyHash
	{
		std::size_t operator()(const Key&) const;
	};

	/** The tables serve one stage; their entries need not be freed one by one. */
	std::pmr::monotonic_buffer_resource arena;
	std::pmr::unordered_map<Key, Statement*, KeyHash> declarations{ &arena };
	std::unordered_map<std::string, VariableDeclaration*> interface_blocks;
	std::pmr::unordered_map<Key, FunctionDeclaration*, KeyHash> overloaded_functions{ &arena };
	/** What the stage's own top-level statements may declare: a built-in
	declaration of another name meets none of them, and built-in ones never
	clash among themselves. */
	std::pmr::unordered_set<std::string_view> source_names{ &arena };

public:
	void apply(Stage&);

private:
	bool may_meet(const Statement&, std::string_view name) const;
	void check_definition(std::string_view, Statement&, std::string_view signature = std::string_view());
	void multiple_definition(const std::string& description, Statement&, Node& previous);

	using TraversingVisitor::visit;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	virtual void visit(TypeDeclaration&);
	// Expressions declare nothing.
	void visit(NodePtr<Expression>&) override { }
};

/** Names, types, members, functions and stage inputs the resolvers left
unlinked, and functions that can run but have no body. */
class ReferenceValidator: private Validator
{
public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(FunctionCall&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Block&) override;
	void visit(Iteration&) override;
	void visit(Jump&) override;
	bool is_stage_input(const VariableDeclaration&) const;
	/** The innermost parameter or local of the name declared so far. */
	VariableDeclaration* find_local(const std::string& name) const;
	/** What the functions that can run need: the bodies they call, and a
	fragment stage for their discards. */
	void check_reachable_definitions();
	void check_untyped(VariableDeclaration&);
	void report_untyped_input(Node&, const VariableDeclaration&);
	/** Once per block, at its declaration where the user wrote one. */
	void report_unlinked_block(Node&, VariableDeclaration&);

	FunctionDeclaration* current_function = nullptr;
	/** The parameters and locals in scope, in the order of their declarations. */
	std::vector<VariableDeclaration*> locals;
	/** The calls of user functions in each function, and those outside any. */
	std::map<FunctionDeclaration*, std::vector<FunctionCall*>> calls;
	/** The discard statements of each function, refused where one can run
	outside a fragment stage. */
	std::map<FunctionDeclaration*, std::vector<Jump*>> discards;
	/** Inputs that interface generation made with a type this stage lacks,
	still to report where the user reads them. */
	std::vector<VariableDeclaration*> untyped_inputs;
	std::vector<VariableDeclaration*> untyped_outputs;
	std::set<const VariableDeclaration*> unlinked_blocks;
};

/** Operand and result types, lvalues, constant expressions, array sizes,
conditions and return values. */
class ExpressionValidator: private Validator
{
public:
	enum ConstantKind
	{
		NOT_CONSTANT,
		FIXED_CONSTANT,
		SPEC_CONSTANT
	};

private:
	FunctionDeclaration* current_function = nullptr;
	bool in_struct = false;
	ConstantKind constant_expression = NOT_CONSTANT;

public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;

	void visit_constant(NodePtr<Expression>&, ConstantKind);
	void check_array_size(VariableDeclaration&);
	/** A constant index past the end of an array, vector or matrix of known size, or below 0. */
	void check_constant_index(BinaryExpression&);
	/** An array that specialisation may size otherwise than the member it
	constructs. */
	void check_member_sizes(FunctionCall&, StructDeclaration&);
	/** What makes the storage an lvalue expression denotes read-only, as
	"KIND 'NAME'", or empty when it may be written. */
	std::string describe_read_only(Expression&) const;
};

/** Statements that can never run and functions that can end without
returning their value. */
class FlowControlValidator: private Validator
{
private:
	bool reachable = true;

public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
};

/** Linked inputs against the outputs that feed them, and interface variables
of one stage that share a location. */
class StageInterfaceValidator: private Validator
{
private:
	std::map<std::string, std::map<unsigned, VariableDeclaration*>> used_locations;

public:
	void apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override { }

	void check_link(VariableDeclaration&, VariableDeclaration& linked, int location);
};

/** Uniforms of one name declared differently across the stages of a module,
and different uniforms at one location or binding. */
class GlobalInterfaceValidator: private Validator
{
public:
	struct Uniform
	{
		VariableDeclaration* node = nullptr;
		TypeDeclaration* type = nullptr;
		std::string name;
		int location = -1;
		unsigned loc_count = 1;
		int desc_set = 0;
		int bind_point = -1;
	};

private:
	std::list<Uniform> uniforms;
	std::map<std::string, const Uniform*> used_names;
	std::map<unsigned, const Uniform*> used_locations;
	std::map<unsigned, std::map<unsigned, const Uniform*>> used_bindings;

public:
	void apply(Module&);

private:
	using TraversingVisitor::visit;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override { }

	void check_uniform(const Uniform&);
	void check_consistency(const Uniform&, const Uniform& previous);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
