#ifndef QOR_GL_SL_ANALYSIS_RESOLVE_H
#define QOR_GL_SL_ANALYSIS_RESOLVE_H

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "gl/sl/fresh_names.h"
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** What a resolver's run changed: the bodies of some functions, and whether
anything that every body may read changed as well (a type, a declaration, a
function's signature, parameters or return type).  Top-level statements are
walked on every run, so a change that only they read is neither. */
struct ResolveChanges
{
	FunctionScope bodies;
	bool elsewhere = false;

	/** Records a change made while visiting a top-level statement. */
	void add(Statement&, bool read_elsewhere);
};

/** Calls visit with the position of each statement of a block that the
settled set lacks, and skip with each one it holds; a null set holds none.
Settled statements of a body keep what earlier runs gave them, so the
resolvers walk past them. */
template<typename Visit, typename Skip>
void for_each_unsettled(Block& block, const StatementSet* settled, Visit&& visit, Skip&& skip)
{
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		if(settled && settled->count(i->get()))
			skip(**i);
		else
			visit(i);
	}
}

template<typename Visit>
void for_each_unsettled(Block& block, const StatementSet* settled, Visit&& visit)
{
	for_each_unsettled(block, settled, visit, [](Statement&){ });
}

/** Links every block to the block that encloses it.  Run as a visit of a
stage's content block; changed tells whether a link moved. */
class BlockHierarchyResolver: public TraversingVisitor
{
public:
	bool changed = false;
	/** Null for every body. */
	const FunctionScope* scope = nullptr;
	/** Statements of the scope's bodies whose blocks keep their places. */
	const StatementSet* settled_statements = nullptr;

private:
	Block* current_body = nullptr;

	void enter(Block&) override;
	void visit(Block&) override;
	void visit(FunctionDeclaration&) override;
};

/** Fills the stage's type map and links every type name of a declaration to
its type.  Turns vectors of vectors into matrices and creates the array and
format-qualified image types that declarations need. */
class TypeResolver: private TraversingVisitor
{
private:
	using Position = NodeList<Statement>::iterator;

	Stage* stage = nullptr;
	std::map<TypeDeclaration*, TypeDeclaration*> aliases;
	std::map<std::pair<TypeDeclaration*, bool>, TypeDeclaration*> array_types;
	std::map<std::pair<TypeDeclaration*, std::string>, TypeDeclaration*> image_types;
	Position type_insert_point;
	Position block_member_insert_point;
	VariableDeclaration* iface_block = nullptr;
	const FunctionScope* scope = nullptr;
	const StatementSet* settled_statements = nullptr;
	Block* current_body = nullptr;
	bool changed = false;
	/** A link of the current function's return or parameter types changed. */
	bool head_changed = false;
	bool body_reached = false;
	/** A link of the current top-level statement that was set before changed. */
	bool relinked = false;
	ResolveChanges changes;

public:
	/** Whether a type link now points to another declaration.  With a scope,
	the bodies of other functions are not walked, nor the settled statements
	of the scope's bodies, and their types stay in the stage's type map from
	the last run.  The links of a declaration follow from its own type name
	and that map, which only gains entries, so they stay as they were. */
	bool apply(Stage&, const FunctionScope* = nullptr, const StatementSet* = nullptr);
	const ResolveChanges& get_changes() const { return changes; }

private:
	void resolve_type(TypeDeclaration*&, std::string& name, bool array, const Layout*);
	TypeDeclaration* get_array_type(TypeDeclaration&);
	TypeDeclaration* get_image_type(ImageTypeDeclaration&, const std::string& format);

	void visit(Block&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
};

/** Builds the variable maps of the blocks and the stage's interface block
map, links references and member accesses, records assignment targets,
makes swizzles of component accesses and merges redeclarations. */
class VariableResolver: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	NodePtr<Expression> replacement;
	bool changed = false;
	bool record_target = false;
	/** A reference has been met on the left side of the current assignment. */
	bool target_found = false;
	bool self_referencing = false;
	Assignment::Target target;
	std::vector<VariableDeclaration*> redeclared_builtins;
	NodeSet nodes_to_remove;
	/** A member of a nameless interface block, reached by its own name. */
	struct NamelessMember
	{
		/** The block's key in the stage's interface block map. */
		const std::string* key = nullptr;
		VariableDeclaration* instance = nullptr;
		VariableDeclaration* member = nullptr;
	};
	/* Few, and built again on every run: searched in order rather than
	hashed into nodes allocated each time. */
	std::vector<NamelessMember> nameless_members;
	std::string key_buffer;
	const FunctionScope* scope = nullptr;
	const StatementSet* settled_statements = nullptr;
	Block* current_body = nullptr;
	bool replaced = false;
	ResolveChanges changes;
	std::vector<const FunctionDeclaration*> replaced_bodies;
	const FunctionDeclaration* current_function = nullptr;

	bool emptied = false;
	const FunctionScope* emptied_within = nullptr;

public:
	/** Makes a run with a scope walk also the functions outside it whose
	parameters have no place in their body's map, as the function pass
	empties the bodies of declarations it links to a later definition.  Only
	those of within, if set. */
	void walk_emptied(const FunctionScope* within) { emptied = true; emptied_within = within; }
	/** Declares the parameters of those functions again: what a run does when
	nothing else it reads changed since the last. */
	void redeclare_emptied(Stage&, const FunctionScope* within);

	/** With a scope, the bodies of other functions are not walked; settled
	statements of the scope's bodies only declare their variables. */
	bool apply(Stage&, const FunctionScope* = nullptr, const StatementSet* = nullptr);
	/** Whether the last run put nodes in place of others, removed or merged
	some.  A run that only linked finds the same links again unless the
	expression pass changed what it reads. */
	bool changed_nodes() const { return replaced; }
	const ResolveChanges& get_changes() const { return changes; }
	/** The bodies of get_changes where the last run put nodes in place of
	others, each once: in the others it only linked, and another run would
	link them alike. */
	const std::vector<const FunctionDeclaration*>& get_replaced_bodies() const { return replaced_bodies; }

private:
	void enter(Block&) override;
	void visit(Block&) override;
	void visit(NodePtr<Expression>&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;

	bool is_emptied(const FunctionDeclaration&) const;
	void declare(VariableDeclaration&);
	/** Enters the block under the key unless this run entered one there. */
	std::pair<std::map<std::string, VariableDeclaration*>::iterator, bool> enter_interface_block(const std::string& key, VariableDeclaration&);
	NamelessMember* find_nameless_member(const std::string& name);
	void add_nameless_members(const std::string& key, VariableDeclaration& instance);
	void redeclare(VariableDeclaration& existing, VariableDeclaration* block, VariableDeclaration& redeclared);
	void merge_redeclaration(VariableDeclaration& from, VariableDeclaration& into);
	/** Keeps where the user redeclared a built-in. */
	static void note_redeclaration(const VariableDeclaration& from, VariableDeclaration& into);
};

/** Gives every expression its type and lvalue flag, inserts implicit
conversions and types constructor calls. */
class ExpressionResolver: private TraversingVisitor
{
private:
	using Position = NodeList<Statement>::iterator;

	Stage* stage = nullptr;
	std::vector<BasicTypeDeclaration*> basic_types;
	FunctionDeclaration* current_function = nullptr;
	/** The statement being visited and the block whose list holds it. */
	Position current_statement;
	Block* statement_block = nullptr;
	/** A loop's condition or loop expression, evaluated on every iteration. */
	bool in_loop_header = false;
	/** A constant's value or an array size, where a temporary must be a constant too. */
	bool in_constant = false;
	bool changed = false;
	bool links_changed = false;
	bool names_changed = false;
	/** Argument types of the calls being visited, to see whether any changed. */
	std::vector<TypeDeclaration*> argument_types;
	const FunctionScope* scope = nullptr;
	const StatementSet* settled_statements = nullptr;
	ResolveChanges changes;
	std::vector<const FunctionDeclaration*> link_bodies;
	std::vector<const FunctionDeclaration*> name_bodies;
	/** The temporaries' names, made at the first temporary of a pass. */
	std::unique_ptr<FreshNames> names;

public:
	/** With a scope, the bodies of other functions are not walked, nor the
	settled statements of the scope's bodies. */
	bool apply(Stage&, const FunctionScope* = nullptr, const StatementSet* = nullptr);
	/** Whether the last pass changed what the variable and function passes
	read: nodes, the type left of a member access or a call's argument types. */
	bool changed_links() const { return links_changed; }
	/** Whether the last pass changed what the variable pass reads: the type
	left of a member access, the target of an assignment or references it
	made.  Conversions and constructors it wrapped around linked nodes are
	read by the function pass alone. */
	bool changed_names() const { return names_changed; }
	const ResolveChanges& get_changes() const { return changes; }
	/** The bodies of get_changes where the last pass changed what the
	function pass reads, each once.  The pass changes nothing that every body
	reads. */
	const std::vector<const FunctionDeclaration*>& get_link_bodies() const { return link_bodies; }
	/** Those where it changed what the variable pass reads. */
	const std::vector<const FunctionDeclaration*>& get_name_bodies() const { return name_bodies; }

private:
	BasicTypeDeclaration* find_type(BasicTypeDeclaration::Kind, unsigned size, bool sign) const;
	BasicTypeDeclaration* find_type(BasicTypeDeclaration& element, BasicTypeDeclaration::Kind, unsigned size) const;
	/** The type with the given element and the shape of another type. */
	BasicTypeDeclaration* find_shaped_type(BasicTypeDeclaration& element, BasicTypeDeclaration& shape) const;
	void set_result(Expression&, TypeDeclaration*, bool lvalue);
	void convert_to(NodePtr<Expression>&, TypeDeclaration&);
	void truncate(NodePtr<Expression>&, unsigned n);

	using TraversingVisitor::visit;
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
	void visit(BasicTypeDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;

	void resolve_binary(BinaryExpression&, bool assign);
	void resolve_shift(BinaryExpression&, BasicTypeDeclaration& er);
	void resolve_arithmetic(BinaryExpression&, bool assign, int c, int e);
	void convert_initializer(NodePtr<Expression>&, TypeDeclaration*);

	/** Constructor calls. */
	void visit_constructor(FunctionCall&);
	void construct_basic(FunctionCall&, BasicTypeDeclaration&);
	void construct_matrix(FunctionCall&, BasicTypeDeclaration&, unsigned total, bool all_same);
	void convert_elements(FunctionCall&, BasicTypeDeclaration& element);
	void read_matrix_columns(FunctionCall&, BasicTypeDeclaration& type);
	bool regroup_columns(FunctionCall&, BasicTypeDeclaration& type);
};

/** Gives functions their signatures, builds the stage's function map, links
prototypes and overridden definitions to the winning definition and calls to
the overload they call. */
class FunctionResolver: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	FunctionIndex* index = nullptr;
	std::string key_buffer;
	bool changed = false;
	/** Every declaration is keyed again, rather than read from the index. */
	bool full = true;
	/** Every declaration went into the index in this full run. */
	bool complete = true;
	bool declarations_changed = false;
	bool emptied = false;
	/** The time of the last declaration met; calls see the map as it stood then. */
	unsigned time = 0;
	std::size_t next_in_sequence = 0;
	const FunctionScope* scope = nullptr;
	const StatementSet* settled_statements = nullptr;
	Block* current_body = nullptr;
	ResolveChanges changes;

public:
	/** With a scope, only the calls in those bodies are linked again, but
	for those in settled statements while the declarations are as the index
	holds them; every declaration still goes into the function map. */
	bool apply(Stage&, const FunctionScope* = nullptr, const StatementSet* = nullptr);
	/** Whether the last run gave a declaration its signature or another
	definition.  A run that only linked calls finds the same links again
	unless the argument types changed. */
	bool changed_declarations() const { return declarations_changed; }
	/** Whether the last run took the declarations from the stage's index
	rather than keying them again. */
	bool reused_index() const { return !full; }
	/** Whether the last run emptied the variables of a declaration it linked
	to a later definition. */
	bool emptied_bodies() const { return emptied; }
	const ResolveChanges& get_changes() const { return changes; }

private:
	/** Whether the stage holds the declarations of the index in its order. */
	bool matches_index() const;
	void update_function_map();

	void visit(Block&) override;
	void visit(FunctionDeclaration&) override;
	void visit(FunctionCall&) override;

	void enter_declaration(FunctionDeclaration&);
	FunctionDeclaration* find_overload(const FunctionCall&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
