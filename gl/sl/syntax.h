#ifndef QOR_GL_SL_SYNTAX_H
#define QOR_GL_SL_SYNTAX_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "core/variant.h"
#include "gl/sl/pointer_set.h"

namespace Qor {
namespace GL {
namespace SL {

class NodeVisitor;
struct Operator;

/** Owns one node.  Copying clones the node, so a tree never shares a node;
every other pointer between nodes is a link that nobody owns. */
template<typename T>
class NodePtr: public std::unique_ptr<T>
{
public:
	NodePtr() noexcept = default;
	NodePtr(std::nullptr_t) noexcept { }
	explicit NodePtr(T* p) noexcept: std::unique_ptr<T>(p) { }
	NodePtr(const NodePtr& other): std::unique_ptr<T>(clone_of(other.get())) { }
	NodePtr(NodePtr&&) noexcept = default;
	template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	NodePtr(std::unique_ptr<U>&& other) noexcept: std::unique_ptr<T>(other.release()) { }

	NodePtr& operator=(const NodePtr& other)
	{
		if(&other!=this)
			this->reset(clone_of(other.get()));
		return *this;
	}
	NodePtr& operator=(NodePtr&&) noexcept = default;
	NodePtr& operator=(std::nullptr_t) noexcept { this->reset(); return *this; }
	template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	NodePtr& operator=(std::unique_ptr<U>&& other) noexcept { this->reset(other.release()); return *this; }

private:
	static T* clone_of(const T* p) { return p ? static_cast<T*>(p->clone()) : nullptr; }
};

/** Statements of a block: entries keep their addresses while others are
inserted, removed or moved. */
template<typename T>
using NodeList = std::list<NodePtr<T>>;

template<typename T>
using NodeArray = std::vector<NodePtr<T>>;

/** Base of every syntax tree node.  A node has exactly one owner; copying a
node clones its owned children and resets or keeps its links as each class
says. */
struct Node
{
	/** Parsed source index (1 or more), 0 generated, -1 built-in, -2 made by
	type resolution. */
	int source = 0;
	int line = 1;

protected:
	Node() = default;
	Node(const Node&) = default;

public:
	Node& operator=(const Node&) = delete;
	virtual ~Node() = default;

	/** A new heap copy of the node, owned by the caller. */
	virtual Node* clone() const = 0;
	/** Calls the visitor's operation for the node's own class, only that. */
	virtual void visit(NodeVisitor&) = 0;
};

struct TypeDeclaration;
struct VariableDeclaration;
struct FunctionDeclaration;
struct StructDeclaration;
struct ImageTypeDeclaration;
struct BasicTypeDeclaration;

/** The function definitions whose bodies a pass changed.  A resolve limited
to them walks the other bodies not at all: their last resolve left them
settled, and nothing they read changed. */
using FunctionScope = PointerSet<const FunctionDeclaration*>;

struct Statement;

/** The statements at the top of changed bodies that a pass left as they
were.  A resolve walks past them, as what they read did not change; it still
enters the variables they declare. */
using StatementSet = PointerSet<const Statement*>;

struct Statement: Node
{
protected:
	Statement() = default;
	Statement(const Statement&) = default;
};

struct Expression: Node
{
	const Operator* oper = nullptr;
	TypeDeclaration* type = nullptr;
	bool lvalue = false;

protected:
	Expression() = default;
	Expression(const Expression&) = default;
};

struct Block: Node
{
	NodeList<Statement> body;
	bool use_braces = false;
	/** Looked up for every reference on every resolve pass, hence hashed;
	get_sorted_variables gives them in name order. */
	std::unordered_map<std::string, VariableDeclaration*> variables;
	Block* parent = nullptr;

	Block() = default;
	/** Clones the statements; the copy is unresolved (no variables, no parent). */
	Block(const Block&);
	~Block();

	Block* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Layout: Node
{
	struct Qualifier
	{
		std::string name;
		bool has_value = false;
		int value = 0;
	};

	std::vector<Qualifier> qualifiers;

	Layout() = default;
	Layout(const Layout&) = default;

	Layout* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Literal: Expression
{
	std::string token;
	Variant value;

	Literal() = default;
	Literal(const Literal&) = default;

	Literal* clone() const override;
	void visit(NodeVisitor&) override;
};

struct VariableReference: Expression
{
	std::string name;
	VariableDeclaration* declaration = nullptr;

	VariableReference() = default;
	VariableReference(const VariableReference&);

	VariableReference* clone() const override;
	void visit(NodeVisitor&) override;
};

struct MemberAccess: Expression
{
	NodePtr<Expression> left;
	std::string member;
	VariableDeclaration* declaration = nullptr;
	int index = -1;

	MemberAccess() = default;
	MemberAccess(const MemberAccess&);

	MemberAccess* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Swizzle: Expression
{
	NodePtr<Expression> left;
	std::string component_group;
	std::uint32_t count = 0;
	std::uint8_t components[4] = { };

	Swizzle() = default;
	Swizzle(const Swizzle&) = default;

	Swizzle* clone() const override;
	void visit(NodeVisitor&) override;
};

/** Prefix or postfix, as told by oper. */
struct UnaryExpression: Expression
{
	NodePtr<Expression> expression;

	UnaryExpression() = default;
	UnaryExpression(const UnaryExpression&) = default;

	UnaryExpression* clone() const override;
	void visit(NodeVisitor&) override;
};

/** Also a subscript, whose oper is the "[" row and whose right is the index. */
struct BinaryExpression: Expression
{
	NodePtr<Expression> left;
	NodePtr<Expression> right;
	/** A subscript of an array of opaque values or of blocks whose index
	the source gives as no constant expression; kept once the optimiser folds
	the index, as the version the stage needs is the source's. */
	bool variable_index = false;

	BinaryExpression() = default;
	BinaryExpression(const BinaryExpression&) = default;

	BinaryExpression* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Assignment: BinaryExpression
{
	/** The part of a variable an assignment writes: the declaration and the
	access steps from it outward. */
	struct Target
	{
		enum ChainType: std::uint8_t
		{
			MEMBER = 0x40,
			SWIZZLE = 0x80,
			ARRAY = 0xC0
		};

		/** The count of steps stops here and means this many or more. */
		static constexpr std::uint8_t MAX_CHAIN_LEN = 255;

		Statement* declaration = nullptr;
		/** Counts every step up to MAX_CHAIN_LEN, although only seven are stored. */
		std::uint8_t chain_len = 0;
		/** Step kind in the top two bits, index (63 for any) below. */
		std::uint8_t chain[7] = { };

		Target() = default;
		explicit Target(Statement* d): declaration(d) { }

		void add_to_chain(ChainType, unsigned index);
		/** Sets the components of the last step, a swizzle, to a mask of the
		vector's own components. */
		void narrow_swizzle(unsigned mask);
		bool operator<(const Target&) const;
	};

	bool self_referencing = false;
	Target target;

	Assignment() = default;
	Assignment(const Assignment&);

	Assignment* clone() const override;
	void visit(NodeVisitor&) override;
};

struct TernaryExpression: Expression
{
	NodePtr<Expression> condition;
	NodePtr<Expression> true_expr;
	NodePtr<Expression> false_expr;

	TernaryExpression() = default;
	TernaryExpression(const TernaryExpression&) = default;

	TernaryExpression* clone() const override;
	void visit(NodeVisitor&) override;
};

struct FunctionCall: Expression
{
	/** The called function or the constructed type. */
	std::string name;
	bool constructor = false;
	NodeArray<Expression> arguments;
	FunctionDeclaration* declaration = nullptr;

	FunctionCall() = default;
	FunctionCall(const FunctionCall&);

	FunctionCall* clone() const override;
	void visit(NodeVisitor&) override;
};

struct ExpressionStatement: Statement
{
	NodePtr<Expression> expression;

	ExpressionStatement() = default;
	ExpressionStatement(const ExpressionStatement&) = default;

	ExpressionStatement* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Import: Statement
{
	std::string module;

	Import() = default;
	Import(const Import&) = default;

	Import* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Precision: Statement
{
	std::string precision;
	std::string type;

	Precision() = default;
	Precision(const Precision&) = default;

	Precision* clone() const override;
	void visit(NodeVisitor&) override;
};

/** A stage-wide layout statement for one interface. */
struct InterfaceLayout: Statement
{
	std::string interface;
	Layout layout;

	InterfaceLayout() = default;
	InterfaceLayout(const InterfaceLayout&) = default;

	InterfaceLayout* clone() const override;
	void visit(NodeVisitor&) override;
};

struct TypeDeclaration: Statement
{
	std::string name;

	/* Kind tests for the passes that ask on every expression: a dynamic_cast
	that fails compares type names. */
	virtual BasicTypeDeclaration* as_basic() { return nullptr; }
	virtual ImageTypeDeclaration* as_image() { return nullptr; }
	virtual StructDeclaration* as_struct() { return nullptr; }

protected:
	TypeDeclaration() = default;
	TypeDeclaration(const TypeDeclaration&) = default;
};

struct BasicTypeDeclaration: TypeDeclaration
{
	enum Kind: int
	{
		ALIAS = 0,
		VOID = 1,
		BOOL = 2,
		INT = 3,
		FLOAT = 4,
		VECTOR = 5,
		MATRIX = 6,
		ARRAY = 7
	};

	Kind kind = ALIAS;
	/** Scalar bits, vector or array element count (0 unsized), or a
	matrix's two dimensions: first in the low 16 bits, second in the high. */
	std::uint32_t size = 0;
	bool sign = true;
	bool extended_alignment = false;
	std::string base;
	TypeDeclaration* base_type = nullptr;

	BasicTypeDeclaration() = default;
	BasicTypeDeclaration(const BasicTypeDeclaration&);

	BasicTypeDeclaration* clone() const override;
	void visit(NodeVisitor&) override;
	BasicTypeDeclaration* as_basic() override { return this; }
};

struct ImageTypeDeclaration: TypeDeclaration
{
	enum Dimensions: int
	{
		ONE = 1,
		TWO = 2,
		THREE = 3,
		CUBE = 4
	};

	Dimensions dimensions = TWO;
	bool array = false;
	bool sampled = false;
	bool shadow = false;
	bool multisample = false;
	std::string base;
	/** Texel format name; empty when none. */
	std::string format;
	/** Both links are kept by a copy. */
	TypeDeclaration* base_type = nullptr;
	/** The declared image type a format-qualified variant was made from. */
	ImageTypeDeclaration* base_image = nullptr;

	ImageTypeDeclaration() = default;
	ImageTypeDeclaration(const ImageTypeDeclaration&) = default;

	ImageTypeDeclaration* clone() const override;
	void visit(NodeVisitor&) override;
	ImageTypeDeclaration* as_image() override { return this; }
};

/** The type as a basic type, or null. */
inline BasicTypeDeclaration* as_basic_type(TypeDeclaration* type)
{
	return (type ? type->as_basic() : nullptr);
}

inline const BasicTypeDeclaration* as_basic_type(const TypeDeclaration* type)
{
	return (type ? const_cast<TypeDeclaration*>(type)->as_basic() : nullptr);
}

/** The type as an image type, or null. */
inline ImageTypeDeclaration* as_image_type(TypeDeclaration* type)
{
	return (type ? type->as_image() : nullptr);
}

inline const ImageTypeDeclaration* as_image_type(const TypeDeclaration* type)
{
	return (type ? const_cast<TypeDeclaration*>(type)->as_image() : nullptr);
}

struct StructDeclaration: TypeDeclaration
{
	/** One VariableDeclaration per member. */
	Block members;
	/** For an interface block, its name as written; empty for a plain struct. */
	std::string block_name;
	bool extended_alignment = false;
	VariableDeclaration* block_declaration = nullptr;

	StructDeclaration();
	StructDeclaration(const StructDeclaration&);

	StructDeclaration* clone() const override;
	void visit(NodeVisitor&) override;
	StructDeclaration* as_struct() override { return this; }
};

/** The type as a struct or interface block, or null. */
inline StructDeclaration* as_struct_type(TypeDeclaration* type)
{
	return (type ? type->as_struct() : nullptr);
}

struct VariableDeclaration: Statement
{
	NodePtr<Layout> layout;
	bool constant = false;
	std::string sampling;
	std::string interpolation;
	/** The compiler made it flat, as it holds an integer; the user wrote no interpolation. */
	bool implicit_flat = false;
	std::string interface;
	std::string precision;
	/** Memory qualifiers of an image, which only a GLSL ES program needs. */
	bool readonly = false;
	bool writeonly = false;
	std::string type;
	std::string name;
	bool array = false;
	NodePtr<Expression> array_size;
	NodePtr<Expression> init_expression;
	TypeDeclaration* type_declaration = nullptr;
	StructDeclaration* block_declaration = nullptr;
	/** The matching interface variable of the neighbouring stage, linking back. */
	VariableDeclaration* linked_declaration = nullptr;
	/** Where the user redeclared the built-in this is, whose declaration
	then stands for both; source 0 where no one did. */
	int redeclared_source = 0;
	int redeclared_line = 0;

	VariableDeclaration() = default;
	VariableDeclaration(const VariableDeclaration&);
	/** Clears the partner's link when it points back here. */
	~VariableDeclaration();

	VariableDeclaration* clone() const override;
	void visit(NodeVisitor&) override;
};

struct FunctionDeclaration: Statement
{
	std::string return_type;
	std::string name;
	NodeArray<VariableDeclaration> parameters;
	bool is_virtual = false;
	bool is_override = false;
	/** A prototype has a body without statements. */
	Block body;
	/** Appended to the name to key the function by its parameter types. */
	std::string signature;
	/** The declaration with the body; a copy of a self-defined function
	points at itself. */
	FunctionDeclaration* definition = nullptr;
	TypeDeclaration* return_type_declaration = nullptr;
	/** Whether no parameter holds a layout, initializer or array size, once
	asked; unknown (-1) in a copy. */
	mutable signed char plain_parameters = -1;
	/** What a call does besides returning, for a declaration without a
	definition, once asked: see FunctionEffects; unknown (-1) in a copy. */
	mutable signed char undefined_effects = -1;

	FunctionDeclaration() = default;
	FunctionDeclaration(const FunctionDeclaration&);

	FunctionDeclaration* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Conditional: Statement
{
	NodePtr<Expression> condition;
	Block body;
	/** Empty when there is no else branch. */
	Block else_body;

	Conditional() = default;
	Conditional(const Conditional&) = default;

	Conditional* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Iteration: Statement
{
	/** A declaration or an expression statement; each of the three may be null. */
	NodePtr<Node> init_statement;
	NodePtr<Expression> condition;
	NodePtr<Expression> loop_expression;
	Block body;

	Iteration() = default;
	Iteration(const Iteration&) = default;

	Iteration* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Passthrough: Statement
{
	NodePtr<Expression> subscript;

	Passthrough() = default;
	Passthrough(const Passthrough&) = default;

	Passthrough* clone() const override;
	void visit(NodeVisitor&) override;
};

struct Return: Statement
{
	NodePtr<Expression> expression;

	Return() = default;
	Return(const Return&) = default;

	Return* clone() const override;
	void visit(NodeVisitor&) override;
};

/** "discard", "break" or "continue". */
struct Jump: Statement
{
	std::string keyword;

	Jump() = default;
	Jump(const Jump&) = default;

	Jump* clone() const override;
	void visit(NodeVisitor&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
