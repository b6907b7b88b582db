#ifndef QOR_GL_SEQUENCE_POSTPROCESSOR_H
#define QOR_GL_SEQUENCE_POSTPROCESSOR_H

#include <memory>
#include <string>
#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"

namespace Qor {
namespace GL {

class Renderer;
class Texture2D;

/**
A full-screen pass that a sequence runs after its steps.  It reads the colour and
depth textures of the previous target and draws into the renderer's current
framebuffer.
*/
class PostProcessor
{
public:
	/// The loaded description of a post-processor, creating one per sequence.
	class Template
	{
	public:
		/// Reads "size_divisor"; the loaders of concrete templates derive from it.
		class Loader: public DataFile::ObjectLoader<Template>
		{
		public:
			explicit Loader(Template&);

		private:
			void size_divisor(unsigned);
		};

		using Registry = DataFile::DynamicObjectLoader<Template>::TypeRegistry;

		/// Post-processors with targets of their own divide the sequence's size by it.
		unsigned size_divisor = 1;

		virtual ~Template() = default;

		/// A post-processor for a sequence of the full size given.
		virtual std::unique_ptr<PostProcessor> create(unsigned width, unsigned height) const = 0;

		/// The process-wide registry of template classes by keyword, with the built-in ones.
		static Registry& get_registry();

	protected:
		/** The size divided by size_divisor; a divisor of 0, which the loader refuses,
		is refused here with the loader's error. */
		unsigned divide_size(unsigned) const;
	};

	virtual ~PostProcessor() = default;

	/// Draws the pass into the current framebuffer from the previous target's textures.
	virtual void render(Renderer&, const Texture2D& color, const Texture2D& depth) = 0;
	virtual void set_debug_name(const std::string&) = 0;
};

} // namespace GL
} // namespace Qor

#endif
