#ifndef QOR_GL_SL_TRANSFORM_CONSTANT_ID_ASSIGNER_H
#define QOR_GL_SL_TRANSFORM_CONSTANT_ID_ASSIGNER_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

struct Features;
struct Module;

/** Gives every specialization constant declared with constant_id=auto an
id hashed from its name, the same for the same name in every stage and
the explicit id of a same-named constant when there is one. */
class ConstantIdAssigner: private TraversingVisitor
{
private:
	std::set<std::uint32_t> used_ids;
	std::map<std::string, std::uint32_t> name_ids;
	std::vector<VariableDeclaration*> auto_declarations;

public:
	void apply(Module&, const Features&);

	/** The 32-bit FNV-1a hash of the bytes. */
	static std::uint32_t hash32(const std::string&);

private:
	using TraversingVisitor::visit;
	void visit(VariableDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
