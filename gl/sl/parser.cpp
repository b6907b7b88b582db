// Module structure, declarations and error recovery.
#include "gl/sl/parser.h"
#include <climits>
#include "core/format.h"
#include "core/io/base.h"
#include "core/lexical_cast.h"
#include "core/string_utils.h"
#include "gl/sl/builtins.h"
#include "gl/sl/detail/parser_limits.h"
#include "gl/sl/module_cache.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace std::string_view_literals;

namespace {

// Raised when reading cannot go on at all (the tokenizer refuses the same
// character again); the parse loop then reports what it has gathered.
struct parse_stopped { };

// Keeps a value for the duration of a scope.
template<typename T>
class SetForScope
{
private:
	T& ref;
	T old;

public:
	SetForScope(T& r, const T& v): ref(r), old(r) { ref = v; }
	// Runs on an exception too, so a failed declaration cannot leave allow_stage_change false or
	// module set.
	~SetForScope() { ref = old; }
};

} // namespace

// The slots keep the address of this parser and of its preprocessor, so the object has to stay
// where it is while they are connected.
Parser::Parser(ModuleCache* c):
	cache(c),
	preprocessor(tokenizer)
{
	tokenizer.signal_preprocess.connect(sigc::mem_fun(preprocessor, &Preprocessor::preprocess));
	preprocessor.signal_version.connect(sigc::mem_fun(this, &Parser::set_required_version));
	preprocessor.signal_source.connect(sigc::mem_fun(this, &Parser::pragma_source));
	preprocessor.signal_stage_change.connect(sigc::mem_fun(this, &Parser::stage_change));
	preprocessor.signal_line.connect(sigc::mem_fun(this, &Parser::line_change));
}

void Parser::parse(Module& m, const std::string& text, const std::string& name, int index)
{
	SetForScope<Module*> set_module(module, &m);
	if(text.size()>Detail::max_source_size)
		source_too_large(name);
	parse_source(text, name, index);
}

void Parser::parse(Module& m, IO::Base& io, const std::string& name, int index)
{
	SetForScope<Module*> set_module(module, &m);
	source_text.clear();
	while(!io.eof())
	{
		char buffer[4096];
		std::size_t len = io.read(buffer, sizeof(buffer));
		// A stream that stops giving data without reaching its end must not hold the parse.
		if(!len && !io.eof())
			break;
		// Refused while reading, so that a huge file is neither read nor held whole.
		if(len>Detail::max_source_size-source_text.size())
			source_too_large(name);
		// The test above keeps source_text at or below max_source_size, so its subtraction cannot
		// wrap around.
		source_text.append(buffer, len);
	}
	parse_source(source_text, name, index);
}

void Parser::source_too_large(const std::string& name)
{
	throw invalid_shader_source(format("%s: Source larger than %d bytes", name, Detail::max_source_size));
}

// Called from handlers of invalid_shader_source. parse_stopped is an unrelated type, so it passes
// the handlers in parse_with_recovery and parse_block and ends up in parse_source, which then
// reports the list.
void Parser::record_error(const std::string& message)
{
	if(errors.size()>=Detail::max_errors)
	{
		errors.push_back(invalid_shader_source(tokenizer.get_location(), "Too many errors").what());
		throw parse_stopped();
	}
	errors.push_back(message);
}

// Loops over the global declarations: peek at a token, parse one declaration and push it to the
// current stage, or record the error and skip on. Directives met while peeking may switch
// current_stage between two rounds.
void Parser::parse_source(const std::string& text, const std::string& name, int index)
{
	base_index = current_source = index;
	source_name = name;
	current_stage = &module->shared;
	if(index>=0)
		source_reference(1, name);
	builtin_globals = get_builtins(Stage::SHARED);
	for(const auto& kvp: current_stage->types)
		global_types.insert(kvp.first);

	tokenizer.begin(text, name);
	allow_stage_change = true;

	try
	{
		while(1)
		{
			// skip_after_error uses the progress since this point to tell a token of the broken
			// declaration from one that came before it.
			tokenizer.clear_progress();
			NodePtr<Statement> statement;
			try
			{
				if(tokenizer.peek_token().empty())
					break;
				// The peek above ran with stage changes allowed. Inside a declaration they are
				// refused, so current_stage is still the same when the result is pushed below.
				SetForScope<bool> disallow(allow_stage_change, false);
				statement = parse_global_declaration();
			}
			catch(const invalid_shader_source& e)
			{
				// Unwinding has restored allow_stage_change by now, so a stage directive met while
				// skipping is not refused for its place.
				record_error(e.what());
				skip_after_error();
				continue;
			}

			if(statement)
				current_stage->content.body.push_back(std::move(statement));
			// An interface block yields two nodes. Its struct was pushed just above, so the type
			// stands before the variable that uses it. The move has to leave pending_declaration
			// empty, or the next round would push it again.
			if(pending_declaration)
				current_stage->content.body.push_back(std::move(pending_declaration));
		}
	}
	catch(const parse_stopped&)
	{ }

	if(!errors.empty())
	{
		std::string message;
		for(const std::string& e: errors)
			append(message, "\n", e);
		throw invalid_shader_source(message);
	}
}

void Parser::set_required_version(const Version& version)
{
	current_stage->required_features.glsl_version = version;
	current_stage->version_source = current_source;
	current_stage->version_line = tokenizer.get_location().line;
}

// Numbers count from 1 within this text: with base_index 10, number 1 names source 10 and number 3
// names source 12. Number 0, a number past the limit or a negative base_index is an error.
void Parser::source_reference(unsigned number, const std::string& name)
{
	if(!number || base_index<0 || number>Detail::max_source_reference)
		throw invalid_shader_source(tokenizer.get_location(), "Invalid source reference");
	module->source_map.set_name(base_index+number-1, name);
}

void Parser::pragma_source(unsigned number, const std::string& name)
{
	/* Every later message of the source starts with this name: its unprintable bytes are
	escaped, and as the name read is then none that a file has, the text's own name stands
	beside it. */
	std::string shown = escape_unprintable(name);
	if(shown!=name)
		shown = format("%s[%s]", source_name, shown);
	source_reference(number, shown);
}

// Sections have to come in rising order of Stage::Type, so a stage cannot appear twice, and
// nothing here leads back to the shared section.
void Parser::stage_change(Stage::Type type)
{
	if(!allow_stage_change)
		throw invalid_shader_source(tokenizer.get_location(), "Changing stage not allowed here");
	if(type<=current_stage->type)
		throw invalid_shader_source(tokenizer.get_location(), "Stage '%s' not allowed here", Stage::get_stage_name(type));

	module->stages.emplace_back(type);
	// current_stage and previous keep pointers to entries of stages, so the container must not
	// move them when it grows.
	Stage& stage = module->stages.back();
	if(current_stage!=&module->shared)
		stage.previous = current_stage;
	current_stage = &stage;
	stage.pragma_source = current_source;
	stage.pragma_line = tokenizer.get_location().line;

	stage_types.clear();
	stage_structs.clear();
	block_name_counters.clear();
	builtin_stage = get_builtins(type);
	// Imports add their shared types at once, but their stage types wait until a stage of the same
	// type begins.
	for(const Module* m: imported_modules)
		for(const Stage& s: m->stages)
			if(s.type==type)
				add_stage_types(&s);
}

void Parser::line_change(int index, unsigned line)
{
	if(index>static_cast<int>(Detail::max_source_reference))
		throw invalid_shader_source(tokenizer.get_location(), "Invalid source reference");
	// The counter has to reach the end of the text without overflowing.
	if(line>static_cast<unsigned>(INT_MAX) || INT_MAX-line<tokenizer.get_remaining())
		throw invalid_shader_source(tokenizer.get_location(), "Line number out of range");

	// Same numbering as in source_reference: with base_index 10, index 2 selects source 11. Index
	// 0 selects source 0 whatever the base, and a negative index keeps the current source.
	if(index>=1)
		current_source = base_index+index-1;
	else if(index==0)
		current_source = 0;

	std::string name;
	if(current_source>=0)
		name = module->source_map.get_name(current_source);
	if(name.empty())
		name = format("<%d>", index<0 ? current_source : index);

	Location loc;
	loc.name = name;
	loc.line = line;
	tokenizer.set_location(loc);
}

void Parser::add_stage_types(const Stage* stage)
{
	if(!stage)
		return;
	for(const auto& kvp: stage->types)
		add_type_name(kvp.first, *kvp.second, stage->type==Stage::SHARED);
}

// types holds a plain pointer, and a second declaration of a name replaces the first. Callers
// declare a type once nothing more in it can fail, because an error would free the node and leave
// the pointer behind.
void Parser::declare_type(TypeDeclaration* type)
{
	current_stage->types[type->name] = type;
	add_type_name(type->name, *type, current_stage==&module->shared);
}

void Parser::add_type_name(const std::string& name, const TypeDeclaration& type, bool shared)
{
	(shared ? global_types : stage_types).insert(name);
	auto* strct = dynamic_cast<const StructDeclaration*>(&type);
	// A struct made for an interface block has a block_name and stays out of the struct sets, so
	// declare_variable does not let a variable hide it. block_name must therefore be set before
	// declare_type runs.
	if(strct && strct->block_name.empty())
		(shared ? global_structs : stage_structs).insert(name);
}

// The level is taken back before the throw, so a caller lowers nesting just for calls that
// succeeded.
void Parser::enter_nesting()
{
	if(++nesting>Detail::max_nesting)
	{
		--nesting;
		throw syntax_error(tokenizer.get_location(), tokenizer.peek_token(), "Nesting too deep");
	}
}

std::string Parser::expect_type()
{
	const std::string& token = tokenizer.parse_token();
	if(!is_type(token))
		throw parse_error(tokenizer.get_location(), token, "a type");
	return token;
}

bool Parser::is_identifier(const std::string& token)
{
	// The tokenizer reads a name as far as its characters go, so its first one tells.
	if(token.empty())
		return false;
	char c = token[0];
	return (c>='a' && c<='z') || (c>='A' && c<='Z') || c=='_';
}

std::string Parser::expect_identifier()
{
	const std::string& token = tokenizer.parse_token();
	if(!is_identifier(token))
		throw parse_error(tokenizer.get_location(), token, "an identifier");
	return token;
}

int Parser::expect_integer()
{
	const std::string& token = tokenizer.parse_token();
	// Too large a number is a fault of the text like any other.
	if(token.empty() || !is_all_digits(token) || token.size()>10)
		throw parse_error(tokenizer.get_location(), token, "an integer literal");
	// Ten digits fit in 64 bits, so stoull cannot overflow. 2147483647 is accepted; 2147483648
	// also has ten digits and is refused below.
	unsigned long long value = std::stoull(token);
	if(value>static_cast<unsigned long long>(INT_MAX))
		throw parse_error(tokenizer.get_location(), token, "an integer literal");
	return static_cast<int>(value);
}

bool Parser::check(std::string_view token)
{
	if(tokenizer.peek_token()!=token)
		return false;
	tokenizer.parse_token();
	return true;
}

bool Parser::is_interface_qualifier(std::string_view token)
{
	return token=="in"sv || token=="out"sv || token=="buffer"sv || token=="uniform"sv;
}

bool Parser::is_sampling_qualifier(std::string_view token)
{
	return token=="centroid"sv || token=="sample"sv || token=="patch"sv;
}

bool Parser::is_interpolation_qualifier(std::string_view token)
{
	return token=="smooth"sv || token=="flat"sv || token=="noperspective"sv;
}

bool Parser::is_precision_qualifier(std::string_view token)
{
	return token=="highp"sv || token=="mediump"sv || token=="lowp"sv;
}

bool Parser::is_qualifier(std::string_view token)
{
	return token=="const"sv || is_interface_qualifier(token) || is_sampling_qualifier(token) ||
		is_interpolation_qualifier(token) || is_precision_qualifier(token);
}

bool Parser::is_type(const std::string& token) const
{
	return global_types.count(token) || stage_types.count(token) ||
		(builtin_globals && builtin_globals->types.count(token)) || (builtin_stage && builtin_stage->types.count(token));
}

bool Parser::starts_declaration(const std::string& token) const
{
	if(!is_type(token))
		return false;
	for(const std::string* name: struct_named_variables)
		if(*name==token)
			return false;
	return true;
}

// Keeps the address of name, so callers must pass the string inside a node that outlives the
// scope, not a temporary. A name that is no struct's leaves no entry.
void Parser::declare_variable(const std::string& name)
{
	// A basic type's name stays the type where a local takes it (renamed in the output).
	if(global_structs.count(name) || stage_structs.count(name))
		struct_named_variables.push_back(&name);
}

// Turns a failed item into null after skipping it, so parse_block can go on with the next one and
// several errors show up in one run.
NodePtr<Statement> Parser::parse_with_recovery(NodePtr<Statement> (Parser::*parse_item)())
{
	try
	{
		return (this->*parse_item)();
	}
	catch(const invalid_shader_source& e)
	{
		record_error(e.what());
		skip_after_error();
		return nullptr;
	}
}

// Moves on to where the next item can start: past a ';' or a closing brace that ends the broken
// item, or in front of the '}' of the block around it.
void Parser::skip_after_error()
{
	// In "float; int b;" the error is raised on the first ';', which is already read, and skipping
	// on would lose b. Without progress the ';' belongs to the item before.
	if(tokenizer.get_last_token()==";"sv && tokenizer.get_progress())
		return;
	// A directive refused before the item began spoils nothing past its line.
	if(tokenizer.get_directive_failed() && !tokenizer.get_progress())
		return;

	// In "{ a; { b; } c; }" depth goes 1, 2, 1, 0. The semicolons inside do not stop the skip; the
	// last brace does.
	unsigned depth = 0;
	while(1)
	{
		std::size_t remaining = tokenizer.get_remaining();
		try
		{
			if(!depth && tokenizer.peek_token()=="}"sv)
			{
				// With progress the brace is left for parse_block, whose block it closes. Without
				// progress it has to be taken, or the caller would come back to the same brace
				// without end.
				if(!tokenizer.get_progress())
					tokenizer.parse_token();
				return;
			}

			const std::string& token = tokenizer.parse_token();
			if(token.empty())
				return;
			else if(token=="{"sv)
				++depth;
			else if(token=="}"sv)
			{
				// depth is at least 1 here, as a '}' at depth 0 is caught above, so the unsigned
				// counter cannot wrap.
				if(!--depth)
					return;
			}
			else if(token==";"sv && !depth)
				return;
		}
		catch(const invalid_shader_source& e)
		{
			// A character the tokenizer refuses stays in place: it was reported already
			// when it ended the item, and nothing can be read past it.
			bool stuck = (tokenizer.get_remaining()==remaining);
			if(!stuck || errors.empty() || errors.back()!=e.what())
				record_error(e.what());
			if(stuck)
				throw parse_stopped();
		}
	}
}

NodePtr<Statement> Parser::parse_global_declaration()
{
	const std::string& token = tokenizer.peek_token();
	if(token=="import"sv)
		return parse_import();
	else if(token=="layout"sv)
	{
		NodePtr<Layout> layout = parse_layout();
		const std::string& t0 = tokenizer.peek_token(0);
		// After the layout, "uniform;" applies it to the interface itself, "uniform Name {" starts
		// a block, and the rest is read as a variable.
		if(is_interface_qualifier(t0))
		{
			if(tokenizer.peek_token(1)==";"sv)
				return parse_interface_layout(*layout);
			if(tokenizer.peek_token(2)=="{"sv)
				return parse_interface_block(std::move(layout));
		}
		NodePtr<Statement> var = parse_variable_declaration();
		static_cast<VariableDeclaration&>(*var).layout = std::move(layout);
		return var;
	}
	else if(token=="precision"sv)
		return parse_precision();
	else if(token=="typedef"sv)
		return parse_type_declaration();
	else if(token=="struct"sv)
		return parse_struct_declaration();
	else if(is_interface_qualifier(token))
	{
		const std::string& next = tokenizer.peek_token(1);
		// A type or another qualifier next means a variable, as in "uniform float x;". Otherwise
		// the next token is taken as a block name.
		if(is_type(next) || is_qualifier(next))
		{
			if(tokenizer.peek_token()=="buffer"sv)
				throw parse_error(tokenizer.get_location(), tokenizer.peek_token(), "buffer block declaration");
			return parse_variable_declaration();
		}
		return parse_interface_block(nullptr);
	}
	else if(is_qualifier(token))
		return parse_variable_declaration();
	else if(token=="virtual"sv)
		return parse_function_declaration();
	else if(is_type(token))
	{
		// Token 0 is the type and token 1 the name: "float f(" is a function, while "float f;" and
		// "float f[" are variables.
		if(tokenizer.peek_token(2)=="("sv)
			return parse_function_declaration();
		return parse_variable_declaration();
	}
	else if(token.empty())
		return nullptr;
	else
		throw parse_error(tokenizer.get_location(), token, "a global declaration");
}

NodePtr<Statement> Parser::parse_import()
{
	// This also means that imported_modules is complete before the first stage_change reads it.
	if(current_stage!=&module->shared)
		throw invalid_shader_source(tokenizer.get_location(), "Imports are only allowed in the shared section");

	tokenizer.expect("import");
	NodePtr<Import> import = create_node<Import>();
	import->module = expect_identifier();
	// Saved before the ';' is read, so that a missing module is reported where its name stands.
	const Location name_location = tokenizer.get_location();
	tokenizer.expect(";");

	if(cache)
	{
		if(cache->is_parsing(import->module))
			throw invalid_shader_source(tokenizer.get_location(), "Circular import of module '%s'", import->module);
		const Module* imported = nullptr;
		try
		{
			imported = &cache->get_module(import->module);
		}
		catch(const module_not_found& e)
		{
			// Named at the innermost import; the missing types would only bury it under more errors.
			if(e.is_located())
				throw;
			throw module_not_found(name_location, e);
		}
		imported_modules.push_back(imported);
		add_stage_types(&imported->shared);
	}

	return std::move(import);
}

NodePtr<Statement> Parser::parse_precision()
{
	tokenizer.expect("precision");
	NodePtr<Precision> precision = create_node<Precision>();
	precision->precision = tokenizer.parse_token();
	if(!is_precision_qualifier(precision->precision))
		throw parse_error(tokenizer.get_location(), precision->precision, "a precision qualifier");
	precision->type = expect_type();
	tokenizer.expect(";");
	return std::move(precision);
}

NodePtr<Layout> Parser::parse_layout()
{
	tokenizer.expect("layout");
	tokenizer.expect("(");
	NodePtr<Layout> layout = create_node<Layout>();
	while(1)
	{
		const std::string& token = tokenizer.parse_token();
		// Refuses both "layout()" and a trailing comma as in "layout(a,)"; the ')' that ends a
		// list is taken by the check further down.
		if(token==")"sv)
			throw parse_error(tokenizer.get_location(), token, "a layout qualifier name");

		Layout::Qualifier qual;
		qual.name = token;
		if(check("="))
		{
			qual.has_value = true;
			// expect_integer gives no negative number, so -1 cannot come from a written value.
			if(qual.name=="constant_id"sv && check("auto"))
				qual.value = -1;
			else
				qual.value = expect_integer();
		}
		layout->qualifiers.push_back(qual);

		if(check(")"))
			break;
		tokenizer.expect(",");
	}
	return layout;
}

// The caller has already seen an interface qualifier and a ';' ahead, so the token is taken
// unchecked. The qualifiers are copied, as the caller still owns its Layout and frees it on
// return.
NodePtr<Statement> Parser::parse_interface_layout(Layout& layout)
{
	NodePtr<InterfaceLayout> iface = create_node<InterfaceLayout>();
	iface->interface = tokenizer.parse_token();
	iface->layout.source = layout.source;
	iface->layout.line = layout.line;
	iface->layout.qualifiers = layout.qualifiers;
	tokenizer.expect(";");
	return std::move(iface);
}

NodePtr<Statement> Parser::parse_type_declaration()
{
	tokenizer.expect("typedef");
	NodePtr<TypeDeclaration> type;
	if(tokenizer.peek_token()=="image"sv)
	{
		NodePtr<ImageTypeDeclaration> image = create_node<ImageTypeDeclaration>();
		parse_image_type(*image);
		type = std::move(image);
	}
	else
	{
		NodePtr<BasicTypeDeclaration> basic = create_node<BasicTypeDeclaration>();
		parse_basic_type(*basic);
		type = std::move(basic);
	}
	tokenizer.expect(";");
	declare_type(type.get());
	return std::move(type);
}

// Reads one of three forms: "vector(3) float v" is a VECTOR of size 3, "float a[]" an ARRAY and
// "float f" an ALIAS. A '[' after a vector is not read here and fails at the caller's ';'.
void Parser::parse_basic_type(BasicTypeDeclaration& type)
{
	type.kind = BasicTypeDeclaration::ALIAS;
	type.sign = true;
	if(check("vector"))
	{
		type.kind = BasicTypeDeclaration::VECTOR;
		tokenizer.expect("(");
		type.size = expect_integer();
		tokenizer.expect(")");
	}
	type.base = expect_type();
	type.name = expect_identifier();
	if(type.kind==BasicTypeDeclaration::ALIAS && check("["))
	{
		tokenizer.expect("]");
		type.kind = BasicTypeDeclaration::ARRAY;
	}
}

// Attributes may come in any order, but at least one is needed. "dimensions=2[]" gives TWO with
// array set, and a repeated dimensions replaces the earlier number.
void Parser::parse_image_type(ImageTypeDeclaration& type)
{
	tokenizer.expect("image");
	tokenizer.expect("(");
	while(1)
	{
		std::string token = tokenizer.parse_token();
		if(token=="dimensions"sv)
		{
			tokenizer.expect("=");
			const std::string& dims = tokenizer.parse_token();
			if(dims=="1"sv)
				type.dimensions = ImageTypeDeclaration::ONE;
			else if(dims=="2"sv)
				type.dimensions = ImageTypeDeclaration::TWO;
			else if(dims=="3"sv)
				type.dimensions = ImageTypeDeclaration::THREE;
			else if(dims=="cube"sv)
				type.dimensions = ImageTypeDeclaration::CUBE;
			else
				throw parse_error(tokenizer.get_location(), dims, "dimensions");
			if(check("["))
			{
				tokenizer.expect("]");
				type.array = true;
			}
		}
		else if(token=="sampled"sv)
			type.sampled = true;
		else if(token=="shadow"sv)
			type.shadow = true;
		else if(token=="multisample"sv)
			type.multisample = true;
		else
			throw parse_error(tokenizer.get_location(), token, "image type attribute");

		if(check(")"))
			break;
		tokenizer.expect(",");
	}
	type.base = expect_type();
	type.name = expect_identifier();
}

NodePtr<Statement> Parser::parse_struct_declaration()
{
	tokenizer.expect("struct");
	NodePtr<StructDeclaration> strct = create_node<StructDeclaration>();
	strct->name = expect_identifier();
	parse_block(strct->members, true, &Parser::parse_variable_declaration);
	tokenizer.expect(";");
	declare_type(strct.get());
	return std::move(strct);
}

// Splits a block into a struct that holds the members and a variable of that struct type. The
// struct is returned; the variable waits in pending_declaration for parse_source.
NodePtr<Statement> Parser::parse_interface_block(NodePtr<Layout> layout)
{
	NodePtr<StructDeclaration> strct = create_node<StructDeclaration>();
	NodePtr<VariableDeclaration> var = create_node<VariableDeclaration>();

	var->interface = tokenizer.parse_token();
	if(!is_interface_qualifier(var->interface))
		throw parse_error(tokenizer.get_location(), var->interface, "an interface qualifier");

	strct->block_name = expect_identifier();
	std::string first_name = make_name(format("_%s_%s", var->interface, strct->block_name));
	strct->name = first_name;
	// When "_uniform_Light" is already a type, the next try is built from "_uniform_Light_1". The
	// reference into the map keeps the count for the next block of that name.
	unsigned& counter = block_name_counters[first_name];
	while(is_type(strct->name))
		strct->name = make_name(format("%s_%d", first_name, ++counter));
	var->type = strct->name;

	parse_block(strct->members, true, &Parser::parse_block_member);

	if(check(";"))
		var->name = get_interface_block_key(var->interface, strct->block_name);
	else
	{
		var->name = expect_identifier();
		if(check("["))
		{
			var->array = true;
			if(!check("]"))
			{
				var->array_size = parse_expression();
				tokenizer.expect("]");
			}
		}
		tokenizer.expect(";");
	}

	strct->block_declaration = var.get();
	declare_type(strct.get());
	if(layout)
		var->layout = std::move(layout);
	pending_declaration = std::move(var);
	return std::move(strct);
}

NodePtr<Statement> Parser::parse_block_member()
{
	NodePtr<Layout> layout;
	if(tokenizer.peek_token()=="layout"sv)
		layout = parse_layout();
	NodePtr<Statement> var = parse_variable_declaration();
	static_cast<VariableDeclaration&>(*var).layout = std::move(layout);
	return var;
}

NodePtr<Statement> Parser::parse_variable_declaration()
{
	NodePtr<VariableDeclaration> var = create_node<VariableDeclaration>();

	// Qualifiers come in any order, and a later one of the same kind replaces the earlier. The
	// final else takes what is left of is_qualifier, the precisions, so a new kind there needs a
	// branch here.
	while(is_qualifier(tokenizer.peek_token()))
	{
		const std::string& token = tokenizer.parse_token();
		if(token=="const"sv)
			var->constant = true;
		else if(is_interface_qualifier(token))
			var->interface = token;
		else if(is_sampling_qualifier(token))
			var->sampling = token;
		else if(is_interpolation_qualifier(token))
			var->interpolation = token;
		else
			var->precision = token;
	}

	var->type = expect_type();
	var->name = expect_identifier();

	if(check("["))
	{
		var->array = true;
		if(!check("]"))
		{
			var->array_size = parse_expression();
			tokenizer.expect("]");
		}
	}

	if(check("="))
		var->init_expression = parse_expression();

	tokenizer.expect(";");
	return std::move(var);
}

NodePtr<Statement> Parser::parse_function_declaration()
{
	NodePtr<FunctionDeclaration> func = create_node<FunctionDeclaration>();
	// Opened ahead of the parameters, so that they go on hiding struct names through the whole
	// body; parse_block opens its own scope inside for the locals.
	VariableScope scope(struct_named_variables);

	func->is_virtual = check("virtual");
	func->return_type = expect_type();
	func->name = expect_identifier();
	tokenizer.expect("(");
	while(tokenizer.peek_token()!=")"sv)
	{
		if(!func->parameters.empty())
			tokenizer.expect(",");

		NodePtr<VariableDeclaration> param = create_node<VariableDeclaration>();
		const std::string& token = tokenizer.peek_token();
		if(token=="in"sv || token=="out"sv || token=="inout"sv)
			param->interface = tokenizer.parse_token();
		param->type = expect_type();
		param->name = expect_identifier();
		// Points into the parameter's node, which has to stay in place when param is moved into
		// the list.
		declare_variable(param->name);
		func->parameters.push_back(std::move(param));
	}
	tokenizer.expect(")");
	func->is_override = check("override");

	const std::string& token = tokenizer.peek_token();
	if(token=="{"sv)
	{
		func->definition = func.get();
		parse_block(func->body, true, &Parser::parse_statement);
	}
	else if(token==";"sv)
		tokenizer.parse_token();
	else
		throw parse_error(tokenizer.get_location(), token, "'{' or ';'");

	return std::move(func);
}

void Parser::parse_block(Block& block, bool require_braces, NodePtr<Statement> (Parser::*parse_item)())
{
	VariableScope scope(struct_named_variables);
	if(!require_braces && tokenizer.peek_token()!="{"sv)
	{
		block.body.push_back((this->*parse_item)());
		block.use_braces = (block.body.size()!=1);
		return;
	}

	tokenizer.expect("{");
	while(1)
	{
		tokenizer.clear_progress();
		NodePtr<Statement> item;
		// Peeking can fail by itself, for example on a refused directive, before
		// parse_with_recovery has an item to guard.
		try
		{
			const std::string& token = tokenizer.peek_token();
			if(token=="}"sv || token.empty())
				break;
		}
		catch(const invalid_shader_source& e)
		{
			record_error(e.what());
			skip_after_error();
			continue;
		}
		item = parse_with_recovery(parse_item);
		if(item)
			block.body.push_back(std::move(item));
	}

	// Optional braces around one statement are dropped, but kept for none or several: "{ a; }"
	// gives false, "{ }" gives true.
	block.use_braces = (require_braces || block.body.size()!=1);
	// The loop also ends at the end of the text, and a missing '}' is then reported here.
	tokenizer.expect("}");
}

} // namespace SL
} // namespace GL
} // namespace Qor
