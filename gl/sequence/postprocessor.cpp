#include "gl/sequence/postprocessor.h"
#include <stdexcept>

namespace Qor {
namespace GL {

PostProcessor::Template::Loader::Loader(Template& t):
	ObjectLoader<Template>(t)
{
	// Each loader has its own table, which the loaders of concrete templates extend.
	add("size_divisor", &Loader::size_divisor);
}

void PostProcessor::Template::Loader::size_divisor(unsigned d)
{
	// The templates divide the sequence's size by it.
	if(!d)
		throw std::invalid_argument("PostProcessor::Template::Loader::size_divisor");
	obj.size_divisor = d;
}

PostProcessor::Template::Registry& PostProcessor::Template::get_registry()
{
	static Registry registry;
	return registry;
}

} // namespace GL
} // namespace Qor
