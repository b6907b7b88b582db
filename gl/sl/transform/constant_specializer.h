#ifndef QOR_GL_SL_TRANSFORM_CONSTANT_SPECIALIZER_H
#define QOR_GL_SL_TRANSFORM_CONSTANT_SPECIALIZER_H

#include <map>
#include <string>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Turns specialization constants into ordinary constants.  Those with a
given value get it as their initializer; the others keep theirs. */
class ConstantSpecializer: private TraversingVisitor
{
private:
	const std::map<std::string, int>* values = nullptr;

public:
	void apply(Stage&, const std::map<std::string, int>&);

private:
	using TraversingVisitor::visit;
	void visit(VariableDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
