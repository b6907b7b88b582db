/*
 * Numbers shader variables and resources in two phases: it collects the places the source gives,
 * then fills in the rest around them. A stage's inputs and outputs are settled right after its own
 * walk; uniform locations and bindings wait until all stages are seen, because same-named
 * declarations share one entry in uniforms. The unplaced and unbound lists carry declarations from
 * one phase to the next, and the used sets keep new ranges off taken ones. New locations and
 * bindings are chosen only when final is set; otherwise known ones are just copied.
 */
#include "gl/sl/transform/location_allocator.h"
#include <algorithm>
#include <cstdint>
#include "gl/sl/analysis/detail/literal_integer.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// The result depends on the text alone, so a name starts its search for a binding at the same
// place in each run with the same range. Bytes are read as unsigned to hash alike whatever the
// sign of char, and the halves are xored so that the high bits count too.
std::uint32_t fold_hash64(const std::string& text)
{
	std::uint64_t hash = 14695981039346656037ULL;
	for(unsigned char c: text)
	{
		hash ^= c;
		hash *= 1099511628211ULL;
	}
	return static_cast<std::uint32_t>(hash)^static_cast<std::uint32_t>(hash>>32);
}

void add_qualifier(NodePtr<Layout>& layout, const char* name, int value)
{
	add_layout_qualifier(layout, { name, true, value });
}

/** Drops the layout when nothing else is left in it. */
void erase_qualifier(NodePtr<Layout>& layout, const std::string& name)
{
	auto& quals = layout->qualifiers;
	quals.erase(std::remove_if(quals.begin(), quals.end(),
		[&name](const Layout::Qualifier& q){ return q.name==name; }), quals.end());
	if(quals.empty())
		layout = nullptr;
}

void mark_used(std::set<unsigned>& used, int first, int count)
{
	for(int i=0; i<count; ++i)
		used.insert(first+i);
}

} // namespace

void LocationAllocator::apply(Module& module, const Features& f, bool fin, bool blocks)
{
	features = f;
	final = fin;
	block_locations = blocks;
	source_map = &module.source_map;

	for(Stage& stage: module.stages)
		apply_stage(stage);

	// This must follow the loop over the stages: a location written in the last stage also has to
	// reach a same-named uniform in the first.
	if(features.target_api!=VULKAN)
		allocate_locations("uniform");

	for(VariableDeclaration* block: unbound_blocks)
	{
		unsigned range = (block->interface=="buffer" ? features.storage_buffer_binding_range : features.uniform_binding_range);
		bind(*block, block->layout, block->block_declaration->block_name, range);
	}

	for(VariableDeclaration* texture: unbound_textures)
	{
		auto* image = as_image_type(get_ultimate_base_type(texture->type_declaration));
		unsigned range = (image && image->sampled ? features.texture_binding_range : features.storage_texture_binding_range);
		bind(*texture, texture->layout, texture->name, range);
	}
}

void LocationAllocator::apply_stage(Stage& s)
{
	stage = &s;
	// The outputs of the previous stage are this stage's inputs.
	std::swap(used_locations["in"], used_locations["out"]);
	used_locations["out"].clear();

	s.content.visit(*this);

	allocate_locations("in");
	// Vertex input locations are set aside for the flat check in find_free_window. The next stage
	// swaps "in" and "out" and clears "out", which would lose them.
	if(s.type==Stage::VERTEX)
		std::swap(used_locations["in"], vertex_inputs);
	allocate_locations("out");
}

int LocationAllocator::get_location_count(VariableDeclaration& var) const
{
	LocationCounter counter;
	counter.per_vertex = (stage && LocationCounter::is_per_vertex(*stage, var));
	var.visit(counter);
	return counter.count;
}

bool LocationAllocator::is_image(const VariableDeclaration& var)
{
	return as_image_type(get_ultimate_base_type(var.type_declaration));
}

void LocationAllocator::visit(VariableDeclaration& var)
{
	if(!var.name.compare(0, 3, "gl_") || var.interface.empty())
		return;

	if(var.block_declaration)
	{
		/* Stages meet by location alone on SPIR-V, so a block between them
		takes its locations as a loose variable does. */
		if(var.interface=="in" || var.interface=="out")
		{
			if(block_locations && var.block_declaration->block_name.compare(0, 3, "gl_"))
				collect_variable(var);
			return;
		}
		if(var.interface!="uniform" && var.interface!="buffer")
			return;
		if(has_layout_qualifier(var.layout.get(), "push_constant"))
			return;
		if(!record_binding(var, var.block_declaration->block_name, var.layout))
			unbound_blocks.push_back(&var);
		return;
	}

	collect_variable(var);
}

void LocationAllocator::collect_variable(VariableDeclaration& var)
{
	bool resource = (var.interface=="uniform" || var.interface=="buffer") && is_image(var);
	int loc = get_layout_value(var.layout.get(), "location", -1);
	// The declaration's own location wins over the linked one. A copied location is written into
	// the layout as well, so both sides of the link show the same number.
	if(!has_layout_qualifier(var.layout.get(), "location") && var.linked_declaration &&
		has_layout_qualifier(var.linked_declaration->layout.get(), "location"))
	{
		loc = get_layout_value(var.linked_declaration->layout.get(), "location", -1);
		add_qualifier(var.layout, "location", loc);
	}

	if(loc>=0)
	{
		// The end of the range is computed in 64 bits, as a written location near the top of int
		// would overflow. Location 65534 with count 3 would end at 65536 and is refused.
		int count = get_location_count(var);
		// A range that cannot be numbered is left alone; validation reports it.
		if(count<0 || static_cast<std::int64_t>(loc)+count-1>MAX_LOCATION)
			return;
		mark_used(used_locations[var.interface], loc, count);
		if(var.interface=="uniform")
			uniforms[var.name].location = loc;
		// A location written on a sampler does not give it a unit.
		if(resource && !record_binding(var, var.name, var.layout))
			unbound_textures.push_back(&var);
		return;
	}

	if(resource && !record_binding(var, var.name, var.layout))
		unbound_textures.push_back(&var);
	// Samplers and images are kept out of unplaced, so they get a binding but no automatic
	// location.
	if(!resource)
		unplaced.push_back(&var);
}

bool LocationAllocator::record_binding(VariableDeclaration& var, const std::string& name, NodePtr<Layout>& layout)
{
	int set = get_layout_value(layout.get(), "set", -1);
	int binding = get_layout_value(layout.get(), "binding", -1);
	if(features.target_api==VULKAN)
	{
		// On Vulkan a binding without a set means set 0, and it is written out. A set without a
		// binding is remembered under the name, so that bind later searches in that set.
		if(binding>=0 && set<0)
		{
			add_qualifier(layout, "set", 0);
			set = 0;
		}
		if(set>=0)
			uniforms[name].desc_set = set;
	}
	else
	{
		if(set>=0 && binding<0)
			erase_qualifier(layout, "set");
		// Outside Vulkan all bindings share one number space, kept under key 0.
		set = 0;
	}

	if(binding>=0)
	{
		mark_used(used_bindings[std::max(set, 0)], binding, get_binding_count(var));
		uniforms[name].bind_point = binding;
	}
	return binding>=0;
}

void LocationAllocator::allocate_locations(const std::string& interface)
{
	std::set<unsigned>& used = used_locations[interface];
	int hint = 0;
	std::vector<VariableDeclaration*> remaining;
	for(VariableDeclaration* var: unplaced)
	{
		if(var->interface!=interface)
		{
			remaining.push_back(var);
			continue;
		}

		if(interface=="uniform")
		{
			auto i = uniforms.find(var->name);
			if(i!=uniforms.end() && i->second.location>=0)
			{
				add_qualifier(var->layout, "location", i->second.location);
				continue;
			}
		}
		// The variable is not put into remaining, so a run that is not final forgets it and leaves
		// its layout without a location.
		if(!final)
			continue;

		bool flat = (var->interpolation=="flat" || (var->linked_declaration && var->linked_declaration->interpolation=="flat"));
		int count = get_location_count(*var);
		int start = find_free_window(used, flat, hint, count);
		if(start<0)
			continue;

		add_qualifier(var->layout, "location", start);
		if(interface=="uniform")
			uniforms[var->name].location = start;
		mark_used(used, start, count);
		// The search goes on behind the last range and does not return to earlier gaps. With
		// location 1 taken, a variable of count 2 gets 2 and 3, and a following one of count 1
		// gets 4, while 0 stays free.
		hint = start+count;
	}
	unplaced.swap(remaining);
}

int LocationAllocator::find_free_window(const std::set<unsigned>& used, bool flat, int hint, int count) const
{
	// Bounding the count here keeps the sums below within int.
	if(count<0 || count>MAX_LOCATION+1)
		return -1;
	// Each round jumps past the highest conflict, since a window starting at or before it would
	// still contain it. With 2 and 5 taken and count 4, the start moves from 0 to 3 and then to 6.
	// A count of 0 skips the loop and returns the hint if that is within the limit.
	int start = hint;
	while(count>0)
	{
		if(start+count-1>MAX_LOCATION)
			return -1;
		// The highest taken location of the window, if any.
		int conflict = -1;
		auto i = used.upper_bound(start+count-1);
		if(i!=used.begin() && *std::prev(i)>=static_cast<unsigned>(start))
			conflict = *std::prev(i);
		if(flat)
		{
			auto j = vertex_inputs.upper_bound(start+count-1);
			if(j!=vertex_inputs.begin() && *std::prev(j)>=static_cast<unsigned>(start))
				conflict = std::max<int>(conflict, *std::prev(j));
		}
		if(conflict<0)
			break;
		start = conflict+1;
	}
	return (start+std::max(count, 1)-1>MAX_LOCATION ? -1 : start);
}

void LocationAllocator::bind(VariableDeclaration& var, NodePtr<Layout>& layout, const std::string& name, unsigned range)
{
	bool vulkan = (features.target_api==VULKAN);
	unsigned desc_set = 0;
	auto i = uniforms.find(name);
	if(i!=uniforms.end())
		desc_set = i->second.desc_set;
	if(vulkan && !has_layout_qualifier(layout.get(), "set"))
		add_qualifier(layout, "set", desc_set);
	// A binding already known for the name is reused without a search, which gives a resource
	// declared in several stages one binding.
	if(i!=uniforms.end() && i->second.bind_point>=0)
	{
		add_qualifier(layout, "binding", i->second.bind_point);
		return;
	}
	if(!final)
		return;

	std::set<unsigned>& used = used_bindings[desc_set];
	// An array's elements take the bindings after its own, which no other may take.
	const unsigned count = get_binding_count(var);
	auto is_free = [&used, count](unsigned first){
		// The nearest taken binding from first on decides. With 4 taken and count 3, first 2 fails
		// because 4 lies below 5, while first 5 is free.
		auto i = used.lower_bound(first);
		return i==used.end() || *i>=first+count;
	};
	// An array must fit whole: in a range of 16, one with 4 elements may start at 12 at the
	// latest.
	const unsigned last_start = (range>=count ? range-count : 0);
	unsigned key = (range ? fold_hash64(name)%range : 0);
	// Probing would never end in a full or empty range.
	for(unsigned tries=0; (range<count || key>last_start || !is_free(key)); ++tries)
	{
		// The check for a range smaller than count comes before the modulo below, so a range of 0
		// throws instead of dividing by zero. Otherwise the error comes once each of the range's
		// keys has been tried.
		if(range<count || tries+1>=range)
			throw invalid_shader_source(Location{ source_map->get_name(var.source), var.line }, format("No free binding for '%s'", name));
		key = (key+1)%range;
	}

	add_qualifier(layout, "binding", key);
	uniforms[name].bind_point = key;
	mark_used(used, key, count);
}

unsigned LocationAllocator::get_binding_count(VariableDeclaration& var) const
{
	if(var.block_declaration)
	{
		// An array size that is missing, not a literal or not positive counts as one binding. The
		// upper cap keeps a huge literal from filling the used set without end.
		std::int64_t n = 1;
		if(var.array && Detail::get_literal_integer(var.array_size.get(), n) && n>0)
			return static_cast<unsigned>(std::min<std::int64_t>(n, MAX_LOCATION+1));
		return 1;
	}
	// A sampler or image takes one location per element, as it takes one binding.
	const int count = get_location_count(var);
	return (count>0 ? count : 1);
}

} // namespace SL
} // namespace GL
} // namespace Qor
