/*
 * Links variable references and member accesses to their declarations, turns component accesses
 * into swizzles and records what each assignment writes. The walk fills each block's name map as
 * it meets declarations, so a reference finds only what was declared before it. An expression that
 * must become another node leaves the new one in a shared field, and the visit of the owning
 * pointer swaps it in. Top-level redeclarations are merged into the first declaration during the
 * walk, and the merged nodes are removed after it. Callers repeat the pass with the expression
 * pass until neither has work left.
 */
#include <cstring>
#include <typeinfo>
#include "core/format.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The member of a struct by name, and its position among the members. */
VariableDeclaration* find_member(StructDeclaration& strct, const std::string& name, int* index = nullptr)
{
	int i = 0;
	for(const auto& s: strct.members.body)
	{
		auto* member = leaf_cast<VariableDeclaration>(s.get());
		if(member && member->name==name)
		{
			if(index)
				*index = i;
			return member;
		}
		++i;
	}
	return nullptr;
}

// No GLSL identifier can hold a space, so one in the name marks a block without an instance name,
// whose members are found by their bare names.
bool is_nameless_block(const VariableDeclaration& var)
{
	return var.name.find(' ')!=std::string::npos;
}

/** Neither orders before the other; asked of every assignment on every pass. */
bool same_target(const Assignment::Target& a, const Assignment::Target& b)
{
	if(a.declaration!=b.declaration || a.chain_len!=b.chain_len)
		return false;
	// At most seven steps are compared; longer chains of equal length that agree that far count as
	// the same target.
	for(unsigned i=0; (i<a.chain_len && i<7); ++i)
		if(a.chain[i]!=b.chain[i])
			return false;
	return true;
}

// The three letter sets share their indices: 'y', 'g' and 't' all give 1. Any other letter gives
// -1.
int get_component_index(char c)
{
	switch(c)
	{
	case 'x': case 'r': case 's': return 0;
	case 'y': case 'g': case 't': return 1;
	case 'z': case 'b': case 'p': return 2;
	case 'w': case 'a': case 'q': return 3;
	default: return -1;
	}
}

}

bool VariableResolver::apply(Stage& s, const FunctionScope* sc, const StatementSet* settled)
{
	stage = &s;
	scope = sc;
	// Statements can be skipped only when the walk is limited to given functions; without a scope
	// everything is walked.
	settled_statements = (sc ? settled : nullptr);
	/* The map is rebuilt in place, as the block maps are: most keys come
	back on every run. */
	for(auto& kv: s.interface_blocks)
		kv.second = nullptr;
	changed = false;
	replaced = false;
	changes = ResolveChanges();
	replaced_bodies.clear();
	s.content.visit(*this);
	// An entry that is still null was not declared in this walk.
	for(auto i=s.interface_blocks.begin(); i!=s.interface_blocks.end(); )
	{
		if(i->second)
			++i;
		else
			i = s.interface_blocks.erase(i);
	}
	// Source -1 marks a built-in that redeclare may still merge into. Leaving that state only now
	// lets several redeclarations in one walk merge; on later runs the variable is handled like a
	// user's own.
	for(VariableDeclaration* var: redeclared_builtins)
		var->source = 0;
	// Removal waits for the end of the walk, which iterates over the body that holds these nodes.
	if(!nodes_to_remove.empty())
		NodeRemover().apply(s, nodes_to_remove);
	if(!redeclared_builtins.empty() || !nodes_to_remove.empty())
	{
		replaced = true;
		changes.elsewhere = true;
	}
	return changed;
}

void VariableResolver::enter(Block& block)
{
	/* The map is rebuilt in place: the names of the last pass keep their
	nodes, null until declared again, and those not declared are dropped when
	the block is left. */
	for(auto& kv: block.variables)
		kv.second = nullptr;
}

void VariableResolver::visit(Block& block)
{
	// Only the top statements of the function body being walked can be settled; blocks nested in
	// an unsettled statement take the ordinary path.
	if(settled_statements && &block==current_body)
	{
		Block* saved = current_block;
		current_block = &block;
		// A settled declaration is not walked but still enters its name, so that the unsettled
		// statements after it can find it.
		for_each_unsettled(block, settled_statements, [this](auto i){ (*i)->visit(*this); },
			[this](Statement& s){
				// Compared exactly: most settled statements are not declarations.
				if(typeid(s)==typeid(VariableDeclaration))
					declare(static_cast<VariableDeclaration&>(s));
			});
		current_block = saved;
	}
	else if(&block==&stage->content)
	{
		// Which statement each change was made in.
		enter(block);
		Block* saved = current_block;
		current_block = &block;
		for(NodePtr<Statement>& s: block.body)
		{
			// The flag is cleared to learn what this statement alone changed, then joined with the
			// earlier result.
			bool was_changed = changed;
			changed = false;
			s->visit(*this);
			if(changed)
				changes.add(*s, false);
			changed |= was_changed;
		}
		current_block = saved;
	}
	else
		TraversingVisitor::visit(block);
	for(auto i=block.variables.begin(); i!=block.variables.end(); )
	{
		if(i->second)
			++i;
		else
			i = block.variables.erase(i);
	}
}

// Visits an expression through the pointer that owns it, which is what allows a visit method to
// have its own node replaced.
void VariableResolver::visit(NodePtr<Expression>& expr)
{
	replacement = nullptr;
	expr->visit(*this);
	if(replacement)
	{
		expr = std::move(replacement);
		// The target recorded so far lacks the new node's part, so it is given up. The next run
		// visits the new node and records the target in full; the list of replaced bodies tells
		// the caller where that run is needed.
		target.declaration = nullptr;
		changed = true;
		replaced = true;
		// Functions are walked one after another, so comparing with the last entry is enough to
		// keep duplicates out.
		if(current_function && (replaced_bodies.empty() || replaced_bodies.back()!=current_function))
			replaced_bodies.push_back(current_function);
	}
}

void VariableResolver::visit(VariableReference& ref)
{
	// Most blocks declare nothing: spare them hashing the name.
	VariableDeclaration* decl = nullptr;
	// Searches from the innermost block outwards. A name that is null because this pass has not
	// reached its declaration does not stop the search: in { y = x; float x; } the first x links
	// to an outer one.
	for(Block* b=current_block; (b && !decl); b=b->parent)
		if(!b->variables.empty())
		{
			auto i = b->variables.find(ref.name);
			if(i!=b->variables.end())
				decl = i->second;
		}

	// A bare member name of a nameless block becomes an explicit access through the block's
	// instance. Ordinary variables are tried first and so hide such members.
	if(!decl && !nameless_members.empty())
	{
		if(const NamelessMember* nameless = find_nameless_member(ref.name))
		{
			auto* block_ref = new VariableReference;
			block_ref->source = ref.source;
			block_ref->line = ref.line;
			block_ref->name = *nameless->key;
			block_ref->declaration = nameless->instance;

			auto* access = new MemberAccess;
			access->source = ref.source;
			access->line = ref.line;
			access->oper = &Operator::get_operator(".", Operator::POSTFIX);
			access->left = NodePtr<Expression>(block_ref);
			access->member = ref.name;
			replacement = NodePtr<Expression>(access);
		}
	}

	if(decl!=ref.declaration)
		changed = true;
	ref.declaration = decl;

	if(record_target)
	{
		// The first variable met on the left side is the base of the target; subscripts are
		// visited with recording off and do not count.
		if(!target_found)
		{
			target.declaration = decl;
			target_found = true;
		}
		else
		{
			// Two variables on the left: no single target.
			target.declaration = nullptr;
			record_target = false;
		}
	}
	else if(decl && target.declaration==decl)
		self_referencing = true;
}

void VariableResolver::visit(MemberAccess& access)
{
	// The operand goes first because its type decides what the member means. That type comes from
	// the expression pass, so an access may stay unlinked until a later run.
	visit(access.left);

	VariableDeclaration* decl = nullptr;
	int index = -1;
	if(auto* strct = as_struct_type(access.left->type))
	{
		decl = find_member(*strct, access.member, &index);
		if(decl && record_target)
			target.add_to_chain(Assignment::Target::MEMBER, index);
	}
	else if(auto* basic = as_basic_type(access.left->type))
	{
		std::size_t n = access.member.size();
		bool scalar = (basic->kind==BasicTypeDeclaration::INT || basic->kind==BasicTypeDeclaration::FLOAT);
		// A scalar takes one letter and a vector up to four. For v.zyx the components become 2, 1,
		// 0 with a count of 3, and the unused fourth stays 0.
		if((scalar && n==1) || (basic->kind==BasicTypeDeclaration::VECTOR && n>=1 && n<=4))
		{
			std::uint8_t components[4] = { };
			bool valid = true;
			for(std::size_t i=0; (valid && i<n); ++i)
			{
				int c = get_component_index(access.member[i]);
				valid = (c>=0);
				components[i] = c;
			}
			if(valid)
			{
				auto* swizzle = new Swizzle;
				swizzle->source = access.source;
				swizzle->line = access.line;
				swizzle->oper = access.oper;
				// The access gives up its operand here and is itself dropped once the swizzle
				// takes its place, so nothing below may read access.left.
				swizzle->left = std::move(access.left);
				swizzle->component_group = access.member;
				swizzle->count = n;
				std::memcpy(swizzle->components, components, 4);
				replacement = NodePtr<Expression>(swizzle);
			}
		}
	}

	if(decl!=access.declaration || index!=access.index)
		changed = true;
	access.declaration = decl;
	access.index = index;
}

void VariableResolver::visit(Swizzle& swizzle)
{
	visit(swizzle.left);
	if(record_target)
	{
		if(dynamic_cast<Swizzle*>(swizzle.left.get()))
			// The inner swizzle's step narrows to what this one takes of it.
			target.narrow_swizzle(get_swizzle_mask(swizzle));
		else
			target.add_to_chain(Assignment::Target::SWIZZLE, get_swizzle_mask(swizzle));
	}
}

void VariableResolver::visit(BinaryExpression& binary)
{
	if(!binary.oper || std::strcmp(binary.oper->token, "["))
	{
		TraversingVisitor::visit(binary);
		return;
	}

	// A subscript is read, not written: in a[i] = x the target is a, and i must not be taken for a
	// second variable on the left.
	bool saved = record_target;
	record_target = false;
	visit(binary.right);
	record_target = saved;
	visit(binary.left);

	// Asked again after the left side, which switches recording off when it meets a second
	// variable.
	if(record_target)
		target.add_to_chain(Assignment::Target::ARRAY, get_subscript_index(*binary.right));
}

void VariableResolver::visit(Assignment& assign)
{
	// An assignment inside another one's subscript or value has its own target.
	Assignment::Target outer_target = target;
	bool outer_found = target_found;
	bool outer_self = self_referencing;
	bool saved = record_target;
	record_target = true;
	target_found = false;
	target = Assignment::Target();
	visit(assign.left);

	if(!same_target(target, assign.target))
		changed = true;
	assign.target = target;

	record_target = saved;
	self_referencing = false;
	visit(assign.right);
	// A compound operator such as += reads its target even if the value never names it. A missing
	// operator counts as plain assignment.
	assign.self_referencing = (self_referencing || std::strcmp(assign.oper ? assign.oper->token : "=", "="));
	// An assignment whose value holds another one is taken to read its own target, without a
	// closer look: a = (b = c) marks the outer assignment as self-referencing.
	target = outer_target;
	target_found = outer_found;
	// What this value read was not compared with the outer target.
	self_referencing = (outer_self || (!saved && outer_target.declaration));
}

void VariableResolver::visit(VariableDeclaration& var)
{
	// The initialiser is visited before the name is entered, so in float x = x; the second x is an
	// outer variable.
	TraversingVisitor::visit(var);
	declare(var);
}

void VariableResolver::declare(VariableDeclaration& var)
{
	VariableDeclaration* existing = nullptr;
	VariableDeclaration* block = nullptr;
	auto i = current_block->variables.find(var.name);
	if(i!=current_block->variables.end() && i->second)
		existing = i->second;
	else if(current_block==&stage->content)
	{
		if(const NamelessMember* nameless = find_nameless_member(var.name))
		{
			existing = nameless->member;
			block = nameless->instance;
		}
	}

	if(existing)
	{
		// The map keeps the first declaration of a name. Only at the top level can a second one be
		// a redeclaration to merge; in inner blocks it is left alone.
		if(!current_block->parent)
			redeclare(*existing, block, var);
		return;
	}

	if(i!=current_block->variables.end())
		i->second = &var;
	else
		current_block->variables.emplace(var.name, &var);
	// A block is entered under its interface and block name, such as "uniform Material", and also
	// under its instance name if it has one. Otherwise its members are made available by bare
	// name, once per key.
	if(var.block_declaration)
	{
		// The key of get_interface_block_key, built in place.
		key_buffer.assign(var.interface);
		key_buffer += ' ';
		key_buffer += var.block_declaration->block_name;
		auto emplaced = enter_interface_block(key_buffer, var);
		if(!is_nameless_block(var))
			enter_interface_block(var.name, var);
		else if(emplaced.second)
			add_nameless_members(emplaced.first->first, var);
	}
}

// Returns the entry and whether this call filled it. The first declaration of a walk wins, and a
// null left from the last pass counts as free.
std::pair<std::map<std::string, VariableDeclaration*>::iterator, bool> VariableResolver::enter_interface_block(
	const std::string& key, VariableDeclaration& var)
{
	auto& blocks = stage->interface_blocks;
	auto i = blocks.lower_bound(key);
	if(i!=blocks.end() && i->first==key)
	{
		if(i->second)
			return std::make_pair(i, false);
		i->second = &var;
		return std::make_pair(i, true);
	}
	return std::make_pair(blocks.emplace_hint(i, key, &var), true);
}

VariableResolver::NamelessMember* VariableResolver::find_nameless_member(const std::string& name)
{
	for(NamelessMember& m: nameless_members)
		if(m.member->name==name)
			return &m;
	return nullptr;
}

void VariableResolver::visit(Iteration& iter)
{
	/* The increment is written before the body, so the body's locals do not
	hide what it names, although it runs after the body. */
	enter(iter.body);
	Block* saved = current_block;
	current_block = &iter.body;
	// A variable declared here enters the body's map, where the condition, the increment and the
	// body find it.
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	if(iter.condition)
		visit(iter.condition);
	if(iter.loop_expression)
		visit(iter.loop_expression);
	iter.body.visit(*this);
	current_block = saved;
}

void VariableResolver::visit(FunctionDeclaration& func)
{
	// Without a scope every function is walked. With one, a function outside it is still walked if
	// its body lost its names, since its parameters must be declared again.
	if(!scope || scope->count(&func) || is_emptied(func))
	{
		current_function = &func;
		current_body = &func.body;
		TraversingVisitor::visit(func);
		current_body = nullptr;
		current_function = nullptr;
	}
}

// Parameters are declared in the body's map, so a function that has parameters but an empty map
// has not had them declared since it was emptied.
bool VariableResolver::is_emptied(const FunctionDeclaration& func) const
{
	return emptied && func.body.variables.empty() && !func.parameters.empty() &&
		(!emptied_within || emptied_within->count(&func));
}

// Declares only the parameters of emptied functions and links no references, for use when the
// links in the bodies still hold.
void VariableResolver::redeclare_emptied(Stage& s, const FunctionScope* within)
{
	stage = &s;
	walk_emptied(within);
	for(const NodePtr<Statement>& st: s.content.body)
		if(typeid(*st)==typeid(FunctionDeclaration))
		{
			auto& func = static_cast<FunctionDeclaration&>(*st);
			if(is_emptied(func))
			{
				// As the walk of a body that holds nothing.
				current_block = &func.body;
				for(const NodePtr<VariableDeclaration>& p: func.parameters)
					declare(*p);
			}
		}
	current_block = nullptr;
}

// The entries keep the key's address, so it must be the key stored in the stage's map, whose nodes
// do not move, and not the reused buffer.
void VariableResolver::add_nameless_members(const std::string& key, VariableDeclaration& instance)
{
	// A name found in several blocks belongs to the one with the lowest key.
	for(const auto& s: instance.block_declaration->members.body)
		if(auto* member = leaf_cast<VariableDeclaration>(s.get()))
		{
			if(NamelessMember* entry = find_nameless_member(member->name))
			{
				if(key<*entry->key)
					*entry = { &key, &instance, member };
			}
			else
				nameless_members.push_back({ &key, &instance, member });
		}
}

// Merges a second top-level declaration into the first. Each early return leaves var in the tree;
// only a merged one is listed for removal.
void VariableResolver::redeclare(VariableDeclaration& existing, VariableDeclaration* block, VariableDeclaration& var)
{
	const std::string& interface = (block ? block : &existing)->interface;
	if(interface!=var.interface || existing.array!=var.array)
		return;

	// For user variables, float a[]; followed by float a[4]; moves the size 4 to the first
	// declaration and drops the second.
	if(existing.source!=-1)
	{
		// Only the sizing of an unsized array.
		if(existing.array && !existing.array_size && existing.type==var.type && !var.layout && !var.init_expression)
		{
			existing.array_size = std::move(var.array_size);
			nodes_to_remove.insert(&var);
			changed = true;
		}
		return;
	}

	if(!var.block_declaration)
	{
		if(existing.block_declaration || existing.type!=var.type)
			return;
		merge_redeclaration(var, existing);
		// Redeclaring one member of a nameless block takes the block and all its members out of
		// the built-in state together.
		if(block)
		{
			redeclared_builtins.push_back(block);
			for(const auto& s: block->block_declaration->members.body)
				if(auto* member = leaf_cast<VariableDeclaration>(s.get()))
					redeclared_builtins.push_back(member);
		}
		nodes_to_remove.insert(&var);
		changed = true;
		return;
	}

	// A redeclared built-in block: every member must match one of the original.
	StructDeclaration* original = existing.block_declaration;
	if(!original || original->block_name!=var.block_declaration->block_name)
		return;
	// In name order: a mismatch stops the merge part way.
	for(const auto* kv: get_sorted_variables(var.block_declaration->members))
	{
		VariableDeclaration* member = find_member(*original, kv->first);
		if(!member || member->type!=kv->second->type || member->array!=kv->second->array)
			return;
		merge_redeclaration(*kv->second, *member);
	}
	note_redeclaration(var, existing);
	redeclared_builtins.push_back(&existing);
	nodes_to_remove.insert(&var);
}

void VariableResolver::note_redeclaration(const VariableDeclaration& from, VariableDeclaration& into)
{
	// What the target cannot take of it is refused at the user's line.
	if(from.source>0)
	{
		into.redeclared_source = from.source;
		into.redeclared_line = from.line;
	}
}

// Copies what the redeclaration states and keeps the rest. With location=0, index=1 present and
// location=2 given, the result is location=2, index=1; a qualifier not yet present is appended.
void VariableResolver::merge_redeclaration(VariableDeclaration& from, VariableDeclaration& into)
{
	if(from.layout)
	{
		if(!into.layout)
			into.layout = from.layout;
		else
			for(const Layout::Qualifier& q: from.layout->qualifiers)
			{
				auto i = into.layout->qualifiers.begin();
				for(; (i!=into.layout->qualifiers.end() && i->name!=q.name); ++i) ;
				if(i!=into.layout->qualifiers.end())
				{
					i->value = q.value;
					i->has_value = q.has_value;
				}
				else
					into.layout->qualifiers.push_back(q);
			}
	}
	if(from.array_size)
		into.array_size = from.array_size;
	note_redeclaration(from, into);
	redeclared_builtins.push_back(&into);
}

} // namespace SL
} // namespace GL
} // namespace Qor
