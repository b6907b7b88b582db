#ifndef QOR_GL_SL_DUMP_TREE_H
#define QOR_GL_SL_DUMP_TREE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "core/stringcodec/ustring.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

struct Stage;

/** Draws one stage's syntax tree as indented text, one line per node, for
inspecting what the compiler made of a shader.  Declarations get numbered
labels so references can be matched with what they resolved to.  Serves one
apply; the tree is only read. */
class DumpTree: private TraversingVisitor
{
public:
	/** One entry of a labelled child list; an empty text means the node
	writes its own line. */
	struct Branch
	{
		std::string text;
		Node* node = nullptr;

		Branch(const std::string& t, Node* n = nullptr): text(t), node(n) { }
	};

private:
	std::map<const Node*, std::uint32_t> labels;
	std::string output;
	std::vector<StringCodec::unichar> branches;
	const char* const* colours;

public:
	explicit DumpTree(bool colour);

	std::string apply(Stage&);

private:
	void append(const std::string&);
	void append_node(const Node&, const std::string&);
	void begin_sub();
	void last_branch();
	void end_sub();
	void append_subtree(Node&);
	void append_subtree(const std::vector<Branch>&);
	std::string get_label(const Node&);
	std::string format_type(const std::string&) const;
	std::string format_type(const TypeDeclaration*) const;
	std::string format_name(const std::string&) const;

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
	void visit(ExpressionStatement&) override;
	void visit(Import&) override;
	void visit(Precision&) override;
	void visit(Layout&) override;
	void visit(InterfaceLayout&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Passthrough&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
