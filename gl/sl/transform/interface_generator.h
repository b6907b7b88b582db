#ifndef QOR_GL_SL_TRANSFORM_INTERFACE_GENERATOR_H
#define QOR_GL_SL_TRANSFORM_INTERFACE_GENERATOR_H

#include <string>
#include <unordered_set>
#include <vector>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Declares the inputs a stage uses without declaring them, turns outputs
declared in functions into global ones, expands passthrough into
assignments and links inputs to the previous stage's outputs.  Generated
declarations carry only names; the resolvers that follow bind them. */
class InterfaceGenerator: private TraversingVisitor
{
private:
	using Position = NodeList<Statement>::iterator;

	Stage* stage = nullptr;
	bool function_scope = false;
	std::vector<std::string> declared_inputs;
	Block* target_block = nullptr;
	Position top_level_position;
	/** The block whose statement is being visited and that statement. */
	Block* statement_block = nullptr;
	Position statement_position;
	NodeSet nodes_to_remove;
	FunctionDeclaration* current_function = nullptr;
	FunctionScope changed_functions;
	bool declared_global = false;
	/** The locals of a control stage's function that became the invocation's
	element of a per-vertex output. */
	std::unordered_set<const VariableDeclaration*> vertex_outputs;
	/** The user's statement that the assignments being inserted stand for. */
	const Node* generated_at = nullptr;
	/** The names of inputs already refused, reported once. */
	std::vector<std::string> refused_inputs;
	/** The names the user wrote in the stage and the shared section. */
	const std::unordered_set<std::string>* user_names = nullptr;
	std::unordered_set<std::string> made_types;
	std::unordered_set<std::string> made_locals;

public:
	void apply(Stage&, const std::unordered_set<std::string>& user_names);
	/** The bodies the last run changed, and those with a reference still
	unlinked when it added a global. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }

	/** Declares a variable like the source one under the interface and
	name, before the top-level statement being visited; null when the name
	is taken or an input would read an array output per vertex. */
	VariableDeclaration* generate_interface(VariableDeclaration&, const std::string& interface, const std::string& name);
	/** Assigns the value to the target ("name" or "name.member...") before
	the statement being visited. */
	ExpressionStatement& insert_assignment(const std::string& target, NodePtr<Expression> value);
	ExpressionStatement& insert_assignment(NodePtr<Expression> target, NodePtr<Expression> value);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(VariableReference&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Passthrough&) override;
	void visit(NodePtr<Expression>&) override;

	/** Makes the stage's own integer inputs and outputs, and the integer
	members of its blocks, flat where no interpolation qualifier is written. */
	void make_integers_flat();
	void make_flat(VariableDeclaration&);
	void function_changed();
	void error(const Node&, const std::string& message);
	/** False, and reported at the node for the first of that name, when
	this stage would read the output per vertex, which an array output
	cannot be. */
	bool check_per_vertex_read(const VariableDeclaration& output, const std::string& name, const Node&);
	void link_to_previous(VariableDeclaration&);
	/** Gives the input and its references the name, unless another
	variable of the stage has it. */
	void rename_input(VariableDeclaration&, const std::string& name);
	/** Renames the locals around the passthrough that have the name, which
	its copies give a global. */
	void unshadow(const std::string& name);
	/** Whether an input this run may make could take the name. */
	bool is_previous_interface_name(const std::string&) const;
	/** Assigns each member of the block value to that of the block target. */
	void assign_members(const StructDeclaration&, const NodePtr<Expression>& target, const NodePtr<Expression>& value);
	void set_array(VariableDeclaration& decl, const VariableDeclaration& source, const std::string& interface) const;
	void generate_block_type(VariableDeclaration& decl, const VariableDeclaration& source, const std::string& interface, const std::string& name);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
