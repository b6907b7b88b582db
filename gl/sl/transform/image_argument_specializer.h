#ifndef QOR_GL_SL_TRANSFORM_IMAGE_ARGUMENT_SPECIALIZER_H
#define QOR_GL_SL_TRANSFORM_IMAGE_ARGUMENT_SPECIALIZER_H

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Gives a function called with an image of a format a copy for each image
passed, without that parameter, whose body names the image itself: a GLSL
parameter carries no format, so the argument's format does not match, and in
SPIR-V the parameter's type is not the argument's.  An element of an image
array passes its index instead, or is named with it where it is constant,
as GLSL ES indexes image arrays only with constants. */
class ImageArgumentSpecializer: private TraversingVisitor
{
private:
	/** Function, parameter, image and constant index (-1 for none, -2 for
	one passed as an argument). */
	using Key = std::tuple<FunctionDeclaration*, std::size_t, VariableDeclaration*, long long>;

	Stage* stage = nullptr;
	std::map<Key, FunctionDeclaration*> copies;
	/** The calls each specialised function kept in the last run. */
	std::unordered_map<FunctionDeclaration*, unsigned> remaining_calls;
	bool changed = false;

public:
	/** Specialises the calls whose arguments are resolved; true when one
	changed, after which the stage is resolved and run again. */
	bool apply(Stage&);
	/** Deletes the specialised functions that the last run left uncalled;
	true when one went. */
	bool remove_uncalled(Stage&);

private:
	static bool has_format_images(const Stage&);
	FunctionDeclaration& get_copy(FunctionDeclaration&, std::size_t, VariableDeclaration&, const Expression* index);
	using TraversingVisitor::visit;
	void visit(FunctionCall&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
