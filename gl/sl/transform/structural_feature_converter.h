#ifndef QOR_GL_SL_TRANSFORM_STRUCTURAL_FEATURE_CONVERTER_H
#define QOR_GL_SL_TRANSFORM_STRUCTURAL_FEATURE_CONVERTER_H

#include <set>
#include <string>
#include "gl/sl/transform/feature_converter.h"

namespace Qor {
namespace GL {
namespace SL {

/** Rewrites what an older target spells differently: texture function names,
interface blocks it cannot declare and the declared fragment output.  Whole
copies of values holding arrays raise the version to one that has them.  What
the target cannot express at all becomes an error diagnostic.  The driver
resolves the stage again afterwards: new references carry no links. */
class StructuralFeatureConverter: public FeatureConverter
{
private:
	VariableDeclaration* frag_out = nullptr;
	NodeList<Statement>::iterator insert_point;
	NodeSet nodes_to_remove;
	NodePtr<Expression> replacement;
	bool refers_to_removed = false;
	/** The call just visited returns a vector where the source expects a scalar. */
	bool take_first_component = false;
	/** The top-level statement being visited is built-in code. */
	bool in_builtin = false;
	/** The user's node being checked, where a refusal without a place of its
	own is reported. */
	const Node* user_place = nullptr;
	/** Names already reported, so that each is reported once. */
	std::set<std::string> reported;
	/** Refusals are only noted as reported, as a message of their own was given. */
	bool quiet = false;

public:
	using FeatureConverter::apply;

private:
	using TraversingVisitor::visit;
	void apply() override;

	void visit(Block&) override;
	void visit(NodePtr<Expression>&) override;
	void visit(VariableDeclaration&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;

	/** A stage's own gl_PerVertex block, which carries the clip distances;
	true when it is to be written as loose redeclarations of its arrays. */
	bool check_per_vertex_redeclaration(const VariableDeclaration&);
	/** A nameless output block without qualifiers says nothing that loose
	redeclarations of its members can't. */
	bool can_split_per_vertex_output(const VariableDeclaration&) const;
	/** A storage block on a target without them is refused where it is
	declared. */
	void check_storage_block(VariableDeclaration&);
	void convert_interface_block(VariableDeclaration&);
	/** The members of a block between stages, checked as loose values are. */
	void check_block_members(const VariableDeclaration&);
	/** An input or output of a type or interpolation the target cannot pass
	on, loose or a member of the block given, is refused where it is declared;
	false when refused, here or where the declaration it copies is. */
	bool check_interface_type(const VariableDeclaration&, const VariableDeclaration* block = nullptr);
	/** A built-in variable that only later versions declare. */
	void check_builtin_variable(const std::string& name, const Node&);
	/** An operator of integers alone, which older versions lack. */
	void check_operator(const Expression&);
	/** A subscript of an array of samplers, images or blocks whose index
	is not a constant expression. */
	void check_variable_index(const BinaryExpression&);
	void check_builtin_call(FunctionCall&);
	bool check_function_version(const FunctionCall&);
	void rename_texture_function(FunctionCall&, const ImageTypeDeclaration&);
	void check_type(TypeDeclaration*);
	/** A whole copy of a value of the type, or its return: one that holds an
	array needs a version with array initialisers. */
	void check_whole_copy(const std::string& what, TypeDeclaration*);
	void check_image_type(const ImageTypeDeclaration&);
	/** Reports at the node where one is given: a declaration of the user's
	that the target cannot take, rather than a limit of the target alone. */
	bool require(const std::string& what, const Version& es, const Version& other, bool Features::*fallback = nullptr,
		const Node* where = nullptr);
	std::string get_requirement(const std::string& what, const Version& es, const Version& other) const;
	void report(const std::string& what, const std::string& message, const Node* where = nullptr);
	/** Each thing once per stage, at the first place it is met. */
	void report_at(const std::string& what, const std::string& message, int source, int line);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
