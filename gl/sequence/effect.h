#ifndef QOR_GL_SEQUENCE_EFFECT_H
#define QOR_GL_SEQUENCE_EFFECT_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/collection_object_loader.h"
#include "datafile/dynamic_object_loader.h"
#include "gl/render/renderable.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

/**
A renderable that wraps a content renderable and adds its own textures, shader data
or drawing when rendered with a tag enabled on it; for other tags it only renders
the content.  A new effect is enabled for the empty tag.
*/
class Effect: public Renderable
{
public:
	/// The loaded description of an effect: its content slot and enabled tags.
	class Template
	{
	public:
		/// Reads "content" and "enable_for_method"; the loaders of concrete templates derive from it.
		class Loader: public DataFile::CollectionObjectLoader<Template>
		{
		public:
			Loader(Template&, DataFile::Collection&);

		private:
			void enable_for_method(const std::string&);
		};

		using Registry = DataFile::DynamicObjectLoader<Template>::TypeRegistry;

		/// The slot of the sequence template whose renderable the effect wraps.
		std::string content;
		/// In load order; duplicates collapse on the effect.
		std::vector<Tag> enabled_methods;

		virtual ~Template() = default;

		/// An effect on the renderable of the content slot.
		virtual std::unique_ptr<Effect> create(const std::map<std::string, Renderable*>&) const = 0;

		/// The process-wide registry of template classes by keyword, with the built-in ones.
		static Registry& get_registry();

	protected:
		void apply_enabled_methods(Effect&) const;
		/** The renderable of the content slot; key_error for a missing slot and
		invalid_operation with caller for an empty one. */
		Renderable& get_content(const std::map<std::string, Renderable*>&, const char* caller) const;
	};

protected:
	Renderable& renderable;
	/// Sorted, without duplicates.
	std::vector<Tag> enabled_methods;

	explicit Effect(Renderable&);

public:
	void enable_for_method(Tag);
	void disable_for_method(Tag);
	bool is_enabled_for_method(Tag) const;

	const Matrix* get_matrix() const override { return renderable.get_matrix(); }
	const Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override
	{ return renderable.get_bounding_sphere(); }
	void setup_frame(Renderer& r) override { renderable.setup_frame(r); }
	void finish_frame() override { renderable.finish_frame(); }

	virtual void set_debug_name(const std::string&) = 0;
};

} // namespace GL
} // namespace Qor

#endif
