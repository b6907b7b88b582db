#ifndef QOR_GL_SL_TRANSFORM_POTENTIAL_INTERFACE_COLLECTOR_H
#define QOR_GL_SL_TRANSFORM_POTENTIAL_INTERFACE_COLLECTOR_H

#include <map>
#include <string>
#include <unordered_set>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

struct PotentialInterface;

/** Records the variables of a stage that a later stage could use without
declaring them, forwards every candidate of the previous stage and marks
those this stage references. */
class PotentialInterfaceCollector: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	std::string prefix;
	/** The instance of the interface block whose members are being visited. */
	VariableDeclaration* iface_block = nullptr;
	const std::unordered_set<std::string>* own_names = nullptr;
	const std::unordered_set<std::string>* next_names = nullptr;
	/** The name each candidate travels under, once chosen. */
	std::map<std::string, std::string> made_names;
	std::unordered_set<std::string> made;

public:
	/** The names are those the user wrote in the stage and in the next one
	(null for none), each with the shared section's. */
	void apply(Stage&, const std::unordered_set<std::string>& own_names, const std::unordered_set<std::string>* next_names);

	/** "_vs_out_", "_tcs_out_", "_gs_out_" or nothing. */
	static const char* get_output_prefix(int stage_type);

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;

	/** The prefixed name, or one made from it that neither stage uses. */
	const std::string& make_interface_name(const std::string& name);
	bool is_candidate(const VariableDeclaration&, const VariableDeclaration& holder) const;
	void forward(PotentialInterface&);
	/** The previous stage's candidate that a passthrough there hands on to
	this stage's input, where no output of its name or block links to it. */
	PotentialInterface* find_handed_on(const VariableDeclaration& input) const;
	static void mark_referenced(PotentialInterface&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
