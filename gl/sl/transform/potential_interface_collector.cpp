#include "gl/sl/transform/potential_interface_collector.h"
#include "core/format.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool starts_with_gl(const std::string& name)
{
	return !name.compare(0, 3, "gl_");
}

} // namespace

const char* PotentialInterfaceCollector::get_output_prefix(int stage_type)
{
	if(stage_type==Stage::VERTEX)
		return "_vs_out_";
	if(stage_type==Stage::TESS_CONTROL)
		return "_tcs_out_";
	if(stage_type==Stage::GEOMETRY)
		return "_gs_out_";
	return "";
}

bool PotentialInterfaceCollector::is_nameless(const std::string& name)
{
	return name.find(' ')!=std::string::npos;
}

void PotentialInterfaceCollector::apply(Stage& s, const std::unordered_set<std::string>& own, const std::unordered_set<std::string>* next)
{
	stage = &s;
	prefix = get_output_prefix(s.type);
	own_names = &own;
	next_names = next;
	s.content.visit(*this);

	if(s.previous)
		for(auto& kv: s.previous->potential_interfaces)
			forward(kv.second);
}

void PotentialInterfaceCollector::forward(PotentialInterface& prev)
{
	PotentialInterface& entry = stage->potential_interfaces[prev.name];
	entry.name = prev.name;
	/* A block without instance name is handed on without one, but for the
	per-vertex output of a control stage. */
	if(!prev.in_block)
	{
		if(!is_nameless(prev.name))
			entry.interface_name = make_interface_name(prev.name);
		else if(stage->type==Stage::TESS_CONTROL)
			entry.interface_name = make_interface_name(prev.name.substr(prev.name.find(' ')+1));
		else
			entry.interface_name = prev.name;
	}
	entry.in_block = prev.in_block;
	entry.is_input = true;
	entry.referenced = false;
	// Map entries keep their addresses while the module lives.
	entry.previous = &prev;
}

const std::string& PotentialInterfaceCollector::make_interface_name(const std::string& name)
{
	auto i = made_names.find(name);
	if(i!=made_names.end())
		return i->second;
	/* The value is declared under this name in both stages, so a name the
	user wrote in either would be declared twice or link the wrong value. */
	std::string base = (prefix.empty() ? name : make_name(prefix+name));
	std::string candidate = base;
	if(!prefix.empty())
		for(unsigned n=1; own_names->count(candidate) || (next_names && next_names->count(candidate)) || made.count(candidate); ++n)
			candidate = make_name(format("%s_%d", base, n));
	made.insert(candidate);
	return made_names[name] = candidate;
}

void PotentialInterfaceCollector::visit(StructDeclaration& strct)
{
	VariableDeclaration* saved = iface_block;
	iface_block = strct.block_declaration;
	try
	{
		TraversingVisitor::visit(strct);
	}
	catch(...)
	{
		iface_block = saved;
		throw;
	}
	iface_block = saved;
}

void PotentialInterfaceCollector::visit(FunctionDeclaration& func)
{
	// A parameter's direction is no stage interface; only the body's references matter.
	func.body.visit(*this);
}

bool PotentialInterfaceCollector::is_candidate(const VariableDeclaration& var, const VariableDeclaration& holder) const
{
	// The cheap tests first; the outcome does not depend on their order.
	if(stage->type==Stage::FRAGMENT)
		return false;
	if(holder.interface!="in" && holder.interface!="out")
		return false;
	if(starts_with_gl(var.name))
		return false;
	if(var.block_declaration && starts_with_gl(var.block_declaration->block_name))
		return false;
	// Members of a block with an instance name are reached through it.
	if(iface_block && !is_nameless(iface_block->name))
		return false;
	return true;
}

PotentialInterface* PotentialInterfaceCollector::find_handed_on(const VariableDeclaration& input) const
{
	std::map<std::string, PotentialInterface>& previous = stage->previous->potential_interfaces;
	if(!input.block_declaration)
	{
		auto j = stage->previous->content.variables.find(input.name);
		if(j!=stage->previous->content.variables.end() && j->second->interface=="out")
			return nullptr;
		auto i = previous.find(input.name);
		return (i!=previous.end() && i->second.is_input && !i->second.in_block ? &i->second : nullptr);
	}

	// Blocks link by their block name, whatever their instances are called.
	const std::string& block_name = input.block_declaration->block_name;
	if(stage->previous->interface_blocks.count(get_interface_block_key("out", block_name)))
		return nullptr;
	/* Where the stage before declares the block itself, its passthrough hands
	on that input, not the entry forwarded under the writer's instance name. */
	bool declared = stage->previous->interface_blocks.count(get_interface_block_key("in", block_name));
	for(auto& kv: previous)
	{
		if(!kv.second.is_input || kv.second.in_block || (declared && !kv.second.declaration))
			continue;
		for(const PotentialInterface* p=&kv.second; p; p=p->previous)
			if(p->declaration)
			{
				const StructDeclaration* block = p->declaration->block_declaration;
				if(block && block->block_name==block_name)
					return &kv.second;
				break;
			}
	}
	return nullptr;
}

void PotentialInterfaceCollector::visit(VariableDeclaration& var)
{
	/* An input the stage declares may be what a passthrough of the stage
	before hands on, under another name. */
	if(var.interface=="in" && stage->previous && !iface_block && !starts_with_gl(var.name))
		if(PotentialInterface* handed_on = find_handed_on(var))
			mark_referenced(*handed_on);

	VariableDeclaration& holder = (iface_block ? *iface_block : var);
	if(is_candidate(var, holder))
	{
		bool member = (iface_block!=nullptr);
		bool input = (holder.interface=="in");
		PotentialInterface& entry = stage->potential_interfaces[var.name];
		entry.name = var.name;
		entry.interface_name = (member ? std::string() : input ? make_interface_name(var.name) : var.name);
		entry.in_block = member;
		entry.is_input = input;
		entry.referenced = false;
		entry.declaration = &holder;
	}
	TraversingVisitor::visit(var);
}

void PotentialInterfaceCollector::visit(VariableReference& ref)
{
	if(ref.declaration || !stage->previous)
		return;
	std::map<std::string, PotentialInterface>& previous = stage->previous->potential_interfaces;
	auto i = previous.find(ref.name);
	if(i==previous.end())
		return;
	mark_referenced(i->second);
	// A member of a block without instance name is handed on with its block.
	if(i->second.in_block)
		for(const PotentialInterface* p=&i->second; p; p=p->previous)
			if(p->declaration)
			{
				auto j = previous.find(p->declaration->name);
				if(j!=previous.end() && j!=i)
					mark_referenced(j->second);
				break;
			}
}

void PotentialInterfaceCollector::mark_referenced(PotentialInterface& entry)
{
	for(PotentialInterface* p=&entry; p; p=p->previous)
		p->referenced = true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
