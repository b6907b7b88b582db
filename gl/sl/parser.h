#ifndef QOR_GL_SL_PARSER_H
#define QOR_GL_SL_PARSER_H

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "gl/sl/preprocessor.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax.h"
#include "gl/sl/tokenizer.h"

namespace Qor {
namespace IO {
class Base;
}

namespace GL {
namespace SL {

class ModuleCache;
struct Operator;

/** Recursive-descent parser of one shading-language module.  Errors are
gathered per declaration or statement; the parse ends with one exception
that lists them all. */
class Parser
{
private:
	/** Forgets the variables declared in a scope when it ends, also by an error. */
	class VariableScope
	{
	private:
		std::vector<const std::string*>& names;
		std::size_t mark;

	public:
		explicit VariableScope(std::vector<const std::string*>& n): names(n), mark(n.size()) { }
		~VariableScope() { names.resize(mark); }
	};

	ModuleCache* cache;
	/** A text read from a stream; a string is parsed where it is. */
	std::string source_text;
	/** The name the text was given, shown beside a pragma's name that had to be escaped. */
	std::string source_name;
	int base_index = 0;
	int current_source = 0;
	Tokenizer tokenizer;
	Preprocessor preprocessor;
	bool allow_stage_change = false;
	Module* module = nullptr;
	std::vector<const Module*> imported_modules;
	Stage* current_stage = nullptr;
	std::unordered_set<std::string> global_types;
	std::unordered_set<std::string> stage_types;
	/** The struct types among them, which a variable may hide. */
	std::unordered_set<std::string> global_structs;
	std::unordered_set<std::string> stage_structs;
	/** The built-in types are looked up where they are, not copied for each parse. */
	const Stage* builtin_globals = nullptr;
	const Stage* builtin_stage = nullptr;
	std::vector<std::string> errors;
	NodePtr<VariableDeclaration> pending_declaration;
	/** The last number given to a block struct name in this section; names
	below it are taken, so many blocks of one name do not take quadratic time. */
	std::map<std::string, unsigned> block_name_counters;
	/** Levels of expressions and statements being read; bounded so that
	the passes that recurse over the tree stay within the stack. */
	unsigned nesting = 0;
	/** The parameters and locals in scope that are named like a struct: a
	statement starting with such a name uses the variable.  Most functions
	have none, so declarations cost nothing to look up. */
	std::vector<const std::string*> struct_named_variables;

public:
	explicit Parser(ModuleCache*);
	Parser(const Parser&) = delete;
	Parser& operator=(const Parser&) = delete;

	void parse(Module&, const std::string& text, const std::string& name, int index);
	void parse(Module&, IO::Base&, const std::string& name, int index);

private:
	/** Parses the text, which stays alive and unchanged meanwhile. */
	void parse_source(const std::string& text, const std::string& name, int index);
	void set_required_version(const Version&);
	void source_reference(unsigned, const std::string&);
	void pragma_source(unsigned, const std::string&);
	void stage_change(Stage::Type);
	void line_change(int, unsigned);

	std::string expect_type();
	std::string expect_identifier();
	int expect_integer();
	bool check(std::string_view);
	static bool is_interface_qualifier(std::string_view);
	static bool is_sampling_qualifier(std::string_view);
	static bool is_interpolation_qualifier(std::string_view);
	static bool is_precision_qualifier(std::string_view);
	static bool is_qualifier(std::string_view);
	bool is_type(const std::string&) const;
	/** A type name that no variable in scope hides. */
	bool starts_declaration(const std::string&) const;
	void declare_variable(const std::string&);
	static bool is_identifier(const std::string&);

	/** A node stamped with the current source and line. */
	template<typename T>
	NodePtr<T> create_node()
	{
		NodePtr<T> node(new T);
		node->source = current_source;
		node->line = tokenizer.get_location().line;
		return node;
	}
	[[noreturn]] static void source_too_large(const std::string& name);
	/** Keeps the message of an error; past the limit, ends the parse. */
	void record_error(const std::string&);
	NodePtr<Statement> parse_with_recovery(NodePtr<Statement> (Parser::*)());
	void skip_after_error();
	void enter_nesting();

	void add_stage_types(const Stage*);
	void declare_type(TypeDeclaration*);
	void add_type_name(const std::string&, const TypeDeclaration&, bool shared);

	NodePtr<Statement> parse_global_declaration();
	NodePtr<Statement> parse_import();
	NodePtr<Statement> parse_precision();
	NodePtr<Layout> parse_layout();
	NodePtr<Statement> parse_interface_layout(Layout&);
	NodePtr<Statement> parse_type_declaration();
	void parse_basic_type(BasicTypeDeclaration&);
	void parse_image_type(ImageTypeDeclaration&);
	NodePtr<Statement> parse_struct_declaration();
	NodePtr<Statement> parse_interface_block(NodePtr<Layout>);
	NodePtr<Statement> parse_block_member();
	NodePtr<Statement> parse_variable_declaration();
	NodePtr<Statement> parse_function_declaration();
	void parse_block(Block&, bool require_braces, NodePtr<Statement> (Parser::*)());

	NodePtr<Statement> parse_statement();
	NodePtr<Statement> parse_conditional();
	NodePtr<Statement> parse_for();
	NodePtr<Statement> parse_while();
	NodePtr<Statement> parse_passthrough();
	NodePtr<Statement> parse_return();
	NodePtr<Statement> parse_jump();
	NodePtr<Expression> parse_expression(const Operator* outer = nullptr);
	NodePtr<Expression> parse_literal();
	NodePtr<Expression> parse_function_call(const VariableReference&);
	NodePtr<Expression> parse_binary(NodePtr<Expression>, const Operator&);
	NodePtr<Expression> parse_ternary(NodePtr<Expression>, const Operator&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
