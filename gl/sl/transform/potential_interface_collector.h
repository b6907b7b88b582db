#ifndef QOR_GL_SL_TRANSFORM_POTENTIAL_INTERFACE_COLLECTOR_H
#define QOR_GL_SL_TRANSFORM_POTENTIAL_INTERFACE_COLLECTOR_H

#include <string>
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

public:
	void apply(Stage&);

	/** "_vs_out_", "_tcs_out_", "_gs_out_" or nothing. */
	static const char* get_output_prefix(int stage_type);
	/** Whether the name is that of the instance of a block without instance
	name, which is named by its key. */
	static bool is_nameless(const std::string&);

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;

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
