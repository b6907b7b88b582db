#include "gl/sl/transform/interface_generator.h"
#include <algorithm>
#include <functional>
#include "core/format.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/potential_interface_collector.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

NodePtr<Expression> make_name_reference(const std::string& name)
{
	auto* ref = new VariableReference;
	ref->name = name;
	return NodePtr<Expression>(ref);
}

NodePtr<Expression> make_subscript(NodePtr<Expression> array, const NodePtr<Expression>& index)
{
	auto* sub = new BinaryExpression;
	sub->oper = &Operator::get_operator("[", Operator::BINARY);
	sub->left = std::move(array);
	sub->right = index;
	return NodePtr<Expression>(sub);
}

NodePtr<Expression> make_member_access(NodePtr<Expression> left, const std::string& member)
{
	auto* access = new MemberAccess;
	access->oper = &Operator::get_operator(".", Operator::POSTFIX);
	access->left = std::move(left);
	access->member = member;
	return NodePtr<Expression>(access);
}

/** Hands every variable reference of a stage to a function, with the
function declaration it is in (null outside one). */
class ReferenceWalker: private TraversingVisitor
{
public:
	using Callback = std::function<void(VariableReference&, const FunctionDeclaration*)>;

private:
	const FunctionDeclaration* current_function = nullptr;
	Callback callback;

public:
	explicit ReferenceWalker(Callback c): callback(std::move(c)) { }

	void apply(Block& content) { content.visit(*this); }

private:
	using TraversingVisitor::visit;

	void visit(FunctionDeclaration& func) override
	{
		current_function = &func;
		func.body.visit(*this);
		current_function = nullptr;
	}

	void visit(VariableReference& ref) override { callback(ref, current_function); }
};

/** Puts a statement and its expressions at the user's node they stand for. */
class PositionStamper: private TraversingVisitor
{
private:
	const Node& place;

public:
	explicit PositionStamper(const Node& p): place(p) { }

	void apply(ExpressionStatement& statement)
	{
		stamp(statement);
		statement.visit(*this);
	}

private:
	using TraversingVisitor::visit;

	void stamp(Node& node) const
	{
		node.source = place.source;
		node.line = place.line;
	}

	void visit(NodePtr<Expression>& expr) override
	{
		stamp(*expr);
		TraversingVisitor::visit(expr);
	}
};

} // namespace

void InterfaceGenerator::apply(Stage& s, const std::unordered_set<std::string>& names)
{
	stage = &s;
	user_names = &names;
	target_block = &s.content;
	make_integers_flat();
	s.content.visit(*this);

	NodeRemover().apply(s, nodes_to_remove);

	/* A new global may be what any body failed to find, before or after the
	function that declared it and in a stage with no previous one too. */
	if(declared_global)
		ReferenceWalker([this](VariableReference& ref, const FunctionDeclaration* func)
			{
				if(!ref.declaration && func)
					changed_functions.insert(func);
			}).apply(s.content);
}

void InterfaceGenerator::make_integers_flat()
{
	for(const NodePtr<Statement>& s: stage->content.body)
	{
		auto* var = leaf_cast<VariableDeclaration>(s.get());
		if(!var || var->source<0 || !var->name.compare(0, 3, "gl_") || var->sampling=="patch")
			continue;
		bool interpolated = ((var->interface=="in" && stage->type!=Stage::VERTEX) ||
			(var->interface=="out" && stage->type!=Stage::FRAGMENT));
		if(!interpolated || stage->type==Stage::COMPUTE)
			continue;
		if(StructDeclaration* block = var->block_declaration)
		{
			if(!block->block_name.compare(0, 3, "gl_"))
				continue;
			for(const NodePtr<Statement>& m: block->members.body)
				if(auto* member = leaf_cast<VariableDeclaration>(m.get()))
					make_flat(*member);
		}
		else
			make_flat(*var);
	}
}

void InterfaceGenerator::make_flat(VariableDeclaration& var)
{
	/* An integer is never interpolated, and a fragment stage must say so:
	the user's integers between stages are flat as generated ones are,
	whether one side, both or neither wrote it. */
	if(var.interpolation.empty() && holds_integer(var.type_declaration))
	{
		var.interpolation = "flat";
		var.implicit_flat = true;
	}
}

void InterfaceGenerator::visit(Block& block)
{
	Block* saved_current = current_block;
	Block* saved_block = statement_block;
	Position saved_position = statement_position;
	current_block = &block;
	statement_block = &block;
	for(Position i=block.body.begin(); i!=block.body.end(); ++i)
	{
		statement_position = i;
		if(&block==&stage->content)
			top_level_position = i;
		(*i)->visit(*this);
	}
	current_block = saved_current;
	statement_block = saved_block;
	statement_position = saved_position;
}

void InterfaceGenerator::visit(FunctionDeclaration& func)
{
	bool saved = function_scope;
	function_scope = true;
	current_function = &func;
	func.body.visit(*this);
	current_function = nullptr;
	function_scope = saved;
}

void InterfaceGenerator::function_changed()
{
	if(current_function)
		changed_functions.insert(current_function);
}

void InterfaceGenerator::error(const Node& node, const std::string& message)
{
	stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, node.source, node.line, message));
}

void InterfaceGenerator::visit(NodePtr<Expression>& expr)
{
	VariableReference* ref = (vertex_outputs.empty() ? nullptr : leaf_cast<VariableReference>(expr.get()));
	if(ref && vertex_outputs.count(ref->declaration))
	{
		// The resolvers bind it to the global output.
		ref->declaration = nullptr;
		expr = make_subscript(std::move(expr), make_name_reference("gl_InvocationID"));
		function_changed();
	}
	TraversingVisitor::visit(expr);
}

void InterfaceGenerator::visit(VariableReference& ref)
{
	if(ref.declaration || !stage->previous)
		return;
	// Declared by this run; apply() marks the readers.
	if(stage->content.variables.count(ref.name))
		return;
	// A member of a block without instance name that a passthrough hands on.
	auto own = stage->potential_interfaces.find(ref.name);
	if(own!=stage->potential_interfaces.end() && own->second.in_block && own->second.declaration &&
		own->second.declaration->interface=="out")
		return;

	auto i = stage->previous->potential_interfaces.find(ref.name);
	if(i==stage->previous->potential_interfaces.end())
		return;
	const PotentialInterface& entry = i->second;
	if(!entry.declaration || entry.declaration->interface!="out")
		return;
	// Refused at the first read, if at all.
	check_per_vertex_read(*entry.declaration, entry.interface_name, ref);

	VariableDeclaration* input = generate_interface(*entry.declaration, "in", entry.interface_name);
	// A passthrough later in the stage hands on this input rather than making another.
	if(input && own!=stage->potential_interfaces.end() && !own->second.declaration)
		own->second.declaration = input;
	if(!entry.in_block)
		ref.name = entry.interface_name;
	function_changed();
}

void InterfaceGenerator::visit(VariableDeclaration& var)
{
	if(var.interface=="out" && function_scope)
	{
		/* A control stage's invocation writes its own vertex of each output,
		which the language has no second array level to give an array. */
		bool per_vertex = (stage->type==Stage::TESS_CONTROL && var.sampling!="patch");
		if(per_vertex && var.array)
		{
			error(var, format("Array output '%s' cannot be written per vertex by the %s stage", var.name,
				Stage::get_stage_name(stage->type)));
			return;
		}
		if(VariableDeclaration* out = generate_interface(var, "out", var.name))
		{
			out->source = var.source;
			out->line = var.line;
			auto i = stage->potential_interfaces.find(var.name);
			if(i!=stage->potential_interfaces.end())
				i->second.declaration = out;
			nodes_to_remove.insert(&var);
			function_changed();
			if(var.init_expression)
			{
				/* The user wrote the assignment as the declaration, so what is
				wrong with it is reported there, not at a generated place. */
				NodePtr<Expression> target = make_name_reference(var.name);
				if(per_vertex)
					target = make_subscript(std::move(target), make_name_reference("gl_InvocationID"));
				ExpressionStatement& assign = insert_assignment(std::move(target), var.init_expression);
				auto& expr = static_cast<Assignment&>(*assign.expression);
				Node* written[] = { &assign, &expr, expr.left.get() };
				for(Node* node: written)
				{
					node->source = var.source;
					node->line = var.line;
				}
			}
			// The references that follow are the invocation's element too.
			if(per_vertex)
				vertex_outputs.insert(&var);
			return;
		}
	}
	else if(var.interface=="in" && statement_block==&stage->content)
	{
		if(var.name.compare(0, 3, "gl_"))
			declared_inputs.push_back(var.name);
		if(!var.linked_declaration && stage->previous)
			link_to_previous(var);
	}

	TraversingVisitor::visit(var);
}

void InterfaceGenerator::link_to_previous(VariableDeclaration& var)
{
	VariableDeclaration* partner = nullptr;
	if(var.block_declaration)
	{
		auto i = stage->previous->interface_blocks.find("out "+var.block_declaration->block_name);
		if(i!=stage->previous->interface_blocks.end())
			partner = i->second;
	}
	else
	{
		auto i = stage->previous->content.variables.find(var.name);
		if(i!=stage->previous->content.variables.end())
			partner = i->second;
		if(!partner || partner->interface!="out")
		{
			/* A passthrough hands the value on under a name of its own, which
			the input takes to link to it by name. */
			auto j = stage->previous->potential_interfaces.find(var.name);
			if(j!=stage->previous->potential_interfaces.end() && j->second.is_input && !j->second.in_block)
				partner = j->second.declaration;
			if(partner && partner->interface=="out")
				rename_input(var, partner->name);
		}
	}

	if(partner && partner->interface=="out")
	{
		var.linked_declaration = partner;
		partner->linked_declaration = &var;
	}
}

void InterfaceGenerator::rename_input(VariableDeclaration& var, const std::string& name)
{
	if(stage->content.variables.count(name))
		return;
	stage->content.variables.erase(var.name);
	stage->content.variables[name] = &var;
	var.name = name;
	ReferenceWalker([this, &var](VariableReference& ref, const FunctionDeclaration* func)
		{
			if(ref.declaration!=&var)
				return;
			ref.name = var.name;
			if(func)
				changed_functions.insert(func);
		}).apply(stage->content);
}

void InterfaceGenerator::visit(Passthrough& pass)
{
	/* An evaluation stage makes one vertex of a patch, and neither a
	fragment nor a compute stage has a next stage to hand inputs on to. */
	if(stage->type==Stage::TESS_EVAL || stage->type==Stage::FRAGMENT || stage->type==Stage::COMPUTE)
	{
		error(pass, format("Passthrough not allowed in the %s stage", Stage::get_stage_name(stage->type)));
		return;
	}
	// What the copies refuse is reported at the passthrough.
	generated_at = &pass;
	if(stage->type==Stage::GEOMETRY && pass.subscript)
	{
		NodePtr<Expression> vertex = make_subscript(make_name_reference("gl_in"), pass.subscript);
		insert_assignment("out gl_PerVertex.gl_Position", make_member_access(std::move(vertex), "gl_Position"));
	}
	/* A control stage's invocation may write only its own vertex, and
	hands on the input vertex of the same place in the patch. */
	NodePtr<Expression> own_vertex;
	if(stage->type==Stage::TESS_CONTROL)
	{
		own_vertex = make_name_reference("gl_InvocationID");
		insert_assignment(make_member_access(make_subscript(make_name_reference("gl_out"), own_vertex), "gl_Position"),
			make_member_access(make_subscript(make_name_reference("gl_in"), own_vertex), "gl_Position"));
	}
	const NodePtr<Expression>& vertex = (own_vertex ? own_vertex : pass.subscript);

	for(auto& kv: stage->potential_interfaces)
	{
		PotentialInterface& entry = kv.second;
		// A member of a block without instance name goes with its block.
		if(!entry.referenced || !entry.is_input || entry.in_block)
			continue;

		const std::string input = get_input_name(entry);
		if(!entry.declaration)
		{
			if(!entry.previous || !entry.previous->declaration)
				continue;
			entry.declaration = generate_interface(*entry.previous->declaration, "in", input);
			if(!entry.declaration)
				continue;
		}

		/* An input this run made is bound only later; the output is made like
		the one the input copies, a block of its own members. */
		VariableDeclaration* source = entry.declaration;
		if(!source->type_declaration && entry.previous && entry.previous->declaration)
			source = entry.previous->declaration;
		const StructDeclaration* block = source->block_declaration;
		// An output an earlier passthrough made is not bound yet either.
		auto copied = copied_blocks.find(source);
		if(!block && copied!=copied_blocks.end())
			block = copied->second;

		bool nameless = PotentialInterfaceCollector::is_nameless(entry.interface_name);
		if(entry.declaration->interface!="out")
		{
			entry.declaration = generate_interface(*source, "out", entry.interface_name);
			if(nameless && block && entry.declaration)
				hand_on_members(*block, *entry.declaration);
		}

		if(std::find(declared_inputs.begin(), declared_inputs.end(), input)!=declared_inputs.end())
		{
			unshadow(input);
			unshadow(entry.interface_name);
			NodePtr<Expression> value = make_name_reference(input);
			if(vertex)
				value = make_subscript(std::move(value), vertex);
			NodePtr<Expression> target = (nameless ? nullptr : make_name_reference(entry.interface_name));
			if(own_vertex)
				target = make_subscript(std::move(target), own_vertex);
			if(block)
				assign_members(*block, target, value);
			else
				insert_assignment(std::move(target), std::move(value));
		}
	}

	generated_at = nullptr;
	nodes_to_remove.insert(&pass);
	function_changed();
}

bool InterfaceGenerator::is_previous_interface_name(const std::string& name) const
{
	if(!stage->previous)
		return false;
	for(const auto& kv: stage->previous->potential_interfaces)
		if(kv.first==name || kv.second.interface_name==name)
			return true;
	return false;
}

void InterfaceGenerator::unshadow(const std::string& name)
{
	/* The copies name the stage's globals; a local of that name around the
	passthrough would take them, in the tree and in GLSL alike, and a local
	is the user's to rename. */
	for(Block* b=statement_block; (b && b!=&stage->content); b=b->parent)
	{
		auto i = b->variables.find(name);
		if(i==b->variables.end())
			continue;
		VariableDeclaration& local = *i->second;
		// Every name of the stage is the user's or made here.
		std::string fresh = name;
		for(unsigned n=1; user_names->count(fresh) || made_locals.count(fresh) || stage->content.variables.count(fresh) ||
			is_previous_interface_name(fresh); ++n)
			fresh = make_name(format("%s_%d", name, n));
		made_locals.insert(fresh);
		b->variables.erase(i);
		b->variables[fresh] = &local;
		local.name = fresh;
		ReferenceWalker([this, &local](VariableReference& ref, const FunctionDeclaration*)
			{
				if(ref.declaration==&local)
					ref.name = local.name;
			}).apply(*b);
		function_changed();
	}
}

void InterfaceGenerator::assign_members(const StructDeclaration& block, const NodePtr<Expression>& target, const NodePtr<Expression>& value)
{
	/* GLSL assigns no whole block, but a member of any type, array or struct;
	those of a block without instance name by their own names. */
	for(const NodePtr<Statement>& s: block.members.body)
		if(auto* member = leaf_cast<VariableDeclaration>(s.get()))
			insert_assignment((target ? make_member_access(target, member->name) : make_name_reference(member->name)),
				make_member_access(value, member->name));
}

void InterfaceGenerator::hand_on_members(const StructDeclaration& block, VariableDeclaration& output)
{
	for(const NodePtr<Statement>& s: block.members.body)
		if(auto* member = leaf_cast<VariableDeclaration>(s.get()))
		{
			auto i = stage->potential_interfaces.find(member->name);
			if(i!=stage->potential_interfaces.end() && i->second.in_block && !i->second.declaration)
				i->second.declaration = &output;
		}
}

std::string InterfaceGenerator::get_input_name(const PotentialInterface& entry) const
{
	if(!entry.previous)
		return entry.name;
	const std::string& name = entry.previous->interface_name;
	if(!PotentialInterfaceCollector::is_nameless(name))
		return name;
	// Read per vertex, a block needs an instance name.
	return make_name(PotentialInterfaceCollector::get_output_prefix(stage->previous->type)+name.substr(name.find(' ')+1));
}

bool InterfaceGenerator::check_per_vertex_read(const VariableDeclaration& var, const std::string& name, const Node& where)
{
	/* The stage before writes no vertex arrays: the outer level of an input
	read per vertex would be its vertices, and the language has no array of
	arrays to keep the output's own level. */
	bool per_vertex = (stage->type==Stage::TESS_CONTROL || stage->type==Stage::GEOMETRY);
	if(!per_vertex || var.interface!="out" || !var.array)
		return true;
	if(std::find(refused_inputs.begin(), refused_inputs.end(), name)==refused_inputs.end())
	{
		refused_inputs.push_back(name);
		error(where, format("Array output '%s' cannot be read per vertex by the %s stage", var.name,
			Stage::get_stage_name(stage->type)));
	}
	return false;
}

VariableDeclaration* InterfaceGenerator::generate_interface(VariableDeclaration& var, const std::string& interface, const std::string& name)
{
	if(target_block->variables.count(name))
		return nullptr;
	/* A block the stage reads under an instance name of its own is not read
	again under another: what the next stage asks for by that name is not
	handed on. */
	if(interface=="in" && var.block_declaration &&
		stage->interface_blocks.count(get_interface_block_key(interface, var.block_declaration->block_name)))
		return nullptr;
	if(interface=="in" && !check_per_vertex_read(var, name, var))
		return nullptr;

	NodePtr<VariableDeclaration> decl(new VariableDeclaration);
	decl->sampling = var.sampling;
	/* The user's qualifier stays; a block's members carry their own, and a
	patch value is not interpolated at all.  A generated input's type is bound
	only later, so the output that passes it on takes flat from the input,
	which had it from the integer output it reads. */
	bool flat = (!var.block_declaration && var.sampling!="patch" && holds_integer(var.type_declaration));
	decl->interpolation = (flat ? "flat" : var.interpolation);
	decl->interface = interface;
	decl->type = var.type;
	decl->name = name;
	set_array(*decl, var, interface);

	if(interface=="in")
	{
		decl->layout = var.layout;
		decl->linked_declaration = &var;
		var.linked_declaration = decl.get();
	}

	if(var.block_declaration)
		generate_block_type(*decl, var, interface, name);

	VariableDeclaration* result = decl.get();
	target_block->variables[name] = result;
	declared_global = true;
	if(target_block==&stage->content && interface=="in")
		declared_inputs.push_back(name);
	target_block->body.insert(top_level_position, std::move(decl));
	return result;
}

void InterfaceGenerator::set_array(VariableDeclaration& decl, const VariableDeclaration& var, const std::string& interface) const
{
	bool per_vertex = false;
	switch(stage->type)
	{
	case Stage::TESS_CONTROL:
		per_vertex = (var.sampling!="patch");
		// A patch output is one for the patch, an array only as declared.
		decl.array = (var.array || per_vertex);
		break;
	case Stage::TESS_EVAL:
		/* An input is the array the control stage wrote, and the stage writes
		one vertex, so an output is an array only as declared. */
		decl.array = (var.array && var.interface=="out");
		per_vertex = (interface=="in" && var.sampling!="patch");
		break;
	case Stage::GEOMETRY:
		decl.array = ((var.array && var.interface!="in") || interface=="in");
		per_vertex = (interface=="in");
		break;
	default:
		decl.array = var.array;
	}
	/* A per-vertex array made from the other side of an interface is left
	for the array sizer to size for its own stage: an evaluation stage reads
	gl_MaxPatchVertices inputs from a control stage's patch of 3. */
	if(decl.array && (!per_vertex || var.interface==interface))
		decl.array_size = var.array_size;
}

void InterfaceGenerator::generate_block_type(VariableDeclaration& decl, const VariableDeclaration& var, const std::string& interface, const std::string& name)
{
	const std::string& block_name = var.block_declaration->block_name;
	copied_blocks[&decl] = var.block_declaration;
	NodePtr<StructDeclaration> strct(var.block_declaration->clone());
	// A type of the user's name would be declared twice.
	const std::string base = make_name(format("_%s_%s", interface, block_name));
	strct->name = base;
	for(unsigned n=1; user_names->count(strct->name) || stage->types.count(strct->name) || made_types.count(strct->name); ++n)
		strct->name = make_name(format("%s_%d", base, n));
	made_types.insert(strct->name);
	decl.type = strct->name;
	if(name.empty())
		decl.name = get_interface_block_key(interface, block_name);

	stage->interface_blocks.emplace(get_interface_block_key(interface, block_name), &decl);
	if(!name.empty())
		stage->interface_blocks.emplace(name, &decl);
	target_block->body.insert(top_level_position, std::move(strct));
}

ExpressionStatement& InterfaceGenerator::insert_assignment(const std::string& target, NodePtr<Expression> value)
{
	std::string::size_type dot = target.find('.');
	NodePtr<Expression> left = make_name_reference(target.substr(0, dot));
	while(dot!=std::string::npos)
	{
		std::string::size_type next = target.find('.', dot+1);
		left = make_member_access(std::move(left), target.substr(dot+1, (next==std::string::npos ? next : next-dot-1)));
		dot = next;
	}
	return insert_assignment(std::move(left), std::move(value));
}

ExpressionStatement& InterfaceGenerator::insert_assignment(NodePtr<Expression> target, NodePtr<Expression> value)
{
	auto* assign = new Assignment;
	assign->oper = &Operator::get_operator("=", Operator::BINARY);
	assign->left = std::move(target);
	assign->right = std::move(value);

	auto* statement = new ExpressionStatement;
	statement->expression = NodePtr<Expression>(assign);
	statement_block->body.insert(statement_position, NodePtr<Statement>(statement));
	if(generated_at)
		PositionStamper(*generated_at).apply(*statement);
	function_changed();
	statement->visit(*this);
	return *statement;
}

} // namespace SL
} // namespace GL
} // namespace Qor
