#ifndef QOR_GL_SL_TRANSFORM_LOCATION_ALLOCATOR_H
#define QOR_GL_SL_TRANSFORM_LOCATION_ALLOCATOR_H

#include <map>
#include <set>
#include <string>
#include <vector>
#include "gl/sl/features.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

struct Module;
struct SourceMap;

/** Gives interface variables their locations and blocks, samplers and
storage images their bindings (and on Vulkan their descriptor sets).
Places written in the source are shared with linked and same-named
declarations; the final run also allocates what is still missing. */
class LocationAllocator: private TraversingVisitor
{
public:
	/** No location range may end beyond this; larger declarations get none. */
	static const int MAX_LOCATION = 65535;

private:
	struct UniformInfo
	{
		int location = -1;
		unsigned desc_set = 0;
		int bind_point = -1;
	};

	Features features;
	const SourceMap* source_map = nullptr;
	bool final = false;
	bool block_locations = false;
	const Stage* stage = nullptr;
	std::map<std::string, std::set<unsigned>> used_locations;
	std::map<std::string, UniformInfo> uniforms;
	std::map<unsigned, std::set<unsigned>> used_bindings;
	std::vector<VariableDeclaration*> unplaced;
	std::vector<VariableDeclaration*> unbound_textures;
	std::vector<VariableDeclaration*> unbound_blocks;
	std::set<unsigned> vertex_inputs;

public:
	/** invalid_shader_source when a binding range has no free value left.
	With block_locations, interface blocks between stages take locations
	too; a stored module goes without, as its language takes none on such a
	block and the compile for a target places them. */
	void apply(Module&, const Features&, bool final, bool block_locations = false);

private:
	using TraversingVisitor::visit;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override { }

	void apply_stage(Stage&);
	void collect_variable(VariableDeclaration&);
	bool record_binding(VariableDeclaration&, const std::string& name, NodePtr<Layout>&);
	void allocate_locations(const std::string& interface);
	/** The first free window at or after the hint; -1 when none fits. */
	int find_free_window(const std::set<unsigned>& used, bool flat, int hint, int count) const;
	/** The declaration gives the position of an error. */
	void bind(VariableDeclaration&, NodePtr<Layout>&, const std::string& name, unsigned range);

	/** The locations a declaration of the current stage takes; -1 when they
	cannot be given. */
	int get_location_count(VariableDeclaration&) const;
	/** The bindings a block or resource declaration takes: one per element
	of an array, from its own binding on. */
	unsigned get_binding_count(VariableDeclaration&) const;
	static bool is_image(const VariableDeclaration&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
