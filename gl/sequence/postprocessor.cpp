#include "gl/sequence/postprocessor.h"
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/sequence/ambient_occlusion.h"
#include "gl/sequence/bloom.h"
#include "gl/sequence/color_curve.h"

namespace Qor {
namespace GL {

PostProcessor::Template::Loader::Loader(Template& t):
	ObjectLoader<Template>(t)
{
	// Each loader has its own table, which the loaders of concrete templates extend.
	add("size_divisor", &Loader::size_divisor);
}

namespace {

void check_size_divisor(unsigned d)
{
	// The templates divide the sequence's size by it.
	if(!d)
		throw std::invalid_argument("PostProcessor::Template::Loader::size_divisor");
}

} // namespace

void PostProcessor::Template::Loader::size_divisor(unsigned d)
{
	// Data gets words; the function's name is for code that fills the field itself.
	if(!d)
		throw std::invalid_argument("size_divisor 0; the sequence's size is divided by it, so it must be at least 1");
	obj.size_divisor = d;
}

unsigned PostProcessor::Template::divide_size(unsigned size) const
{
	// The field is public, so a template filled in code may still hold 0.
	check_size_divisor(size_divisor);
	return size/size_divisor;
}

PostProcessor::Template::Registry& PostProcessor::Template::get_registry()
{
	static Registry registry;
	static bool builtins = false;
	if(!builtins)
	{
		registry.add_type<AmbientOcclusion::Template>("ambient_occlusion");
		registry.add_type<Bloom::Template>("bloom");
		registry.add_type<ColorCurve::Template>("colorcurve");
		builtins = true;
	}
	return registry;
}

} // namespace GL
} // namespace Qor
