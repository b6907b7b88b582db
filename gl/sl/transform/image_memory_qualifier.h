#ifndef QOR_GL_SL_TRANSFORM_IMAGE_MEMORY_QUALIFIER_H
#define QOR_GL_SL_TRANSFORM_IMAGE_MEMORY_QUALIFIER_H

#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

struct FunctionDeclaration;
struct Stage;
struct VariableDeclaration;

/** Gives the images of a GLSL ES program the memory qualifiers that every
format but r32f, r32i and r32ui needs there: readonly where no stage of the
program stores to the image, else writeonly where none loads from it.  An
image parameter takes the qualifiers of every image passed to it, as a
parameter must not lack one of its argument's.  The stages' uses are
gathered first, so that a uniform is qualified alike in each. */
class ImageMemoryQualifier
{
public:
	enum Use: unsigned
	{
		LOAD = 1,
		STORE = 2
	};

private:
	struct Image
	{
		Stage* stage;
		VariableDeclaration* var;
	};

	std::vector<Image> images;
	std::unordered_map<const VariableDeclaration*, unsigned> uses;
	/** Parameters of function definitions and the images passed to them. */
	std::vector<std::pair<VariableDeclaration*, VariableDeclaration*>> arguments;
	/** Declarations without the body, whose parameters follow the definition's. */
	std::vector<FunctionDeclaration*> prototypes;

public:
	/** A uniform of an image type. */
	void add_image(Stage&, VariableDeclaration&);
	void add_use(VariableDeclaration&, unsigned);
	void add_argument(VariableDeclaration& parameter, VariableDeclaration& argument);
	void add_prototype(FunctionDeclaration&);

	/** Sets the qualifiers; an image that must have one and is both loaded
	and stored is refused at its declaration. */
	void apply();

private:
	static bool needs_qualifier(const VariableDeclaration&);
	void qualify_parameters();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
