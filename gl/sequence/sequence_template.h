#ifndef QOR_GL_SEQUENCE_SEQUENCE_TEMPLATE_H
#define QOR_GL_SEQUENCE_SEQUENCE_TEMPLATE_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/collection_object_loader.h"
#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/color.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/stencil_test.h"
#include "gl/sequence/effect.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {

namespace DataFile {
class Collection;
}

namespace GL {

class Lighting;
class Renderable;

/**
The description of a render sequence as a ".seq" file gives it: renderable slots, the
steps that draw them, the post-processors that follow, clearing, HDR and the acceptable
sample counts.  SequenceBuilder turns it into a Sequence.
*/
class SequenceTemplate
{
public:
	/// Reads an "effect" or "postprocessor" block: "type" chooses the class, its loader reads the rest.
	template<typename T>
	class TemplateLoader: public DataFile::DynamicObjectLoader<typename T::Template>
	{
	public:
		using Base = DataFile::DynamicObjectLoader<typename T::Template>;

		explicit TemplateLoader(DataFile::Collection* c): Base(c) { }

		/// The template that "type" made, or null without a "type" statement.
		std::unique_ptr<typename T::Template> take_object() { return std::move(this->object); }

	protected:
		const typename Base::TypeRegistry& get_type_registry() const override { return T::Template::get_registry(); }
	};

	/// A renderable slot: named by the file, made by an effect or a nested sequence, or left to the caller.
	struct Renderable
	{
		std::unique_ptr<Effect::Template> effect_template;
		GL::Renderable* renderable = nullptr;
		const SequenceTemplate* sequence_template = nullptr;
		/// Slot of the nested template to slot of this one.
		std::map<std::string, std::string> sequence_renderables;
		std::string slot_name;
	};

	struct Step
	{
		/// Reads a step's block: its tests and lighting.
		class Loader: public DataFile::CollectionObjectLoader<Step>
		{
		public:
			Loader(Step&, DataFile::Collection*);

		protected:
			void init_actions() override;

		private:
			void depth_test();
			void depth_compare(Predicate);
			void lighting(const std::string&);
			void lighting_inline();
			void stencil_test();
		};

		std::string tag;
		const Lighting* lighting = nullptr;
		DepthTest depth_test;
		StencilTest stencil_test;
		std::string renderable_slot;
	};

	struct PostProcessorEntry
	{
		std::unique_ptr<PostProcessor::Template> postprocessor_template;
		/// Empty, or a slot that the builder's caller may fill with a ready post-processor.
		std::string slot_name;
	};

	/// Reads a whole template; nested templates and named renderables come from the collection.
	class Loader: public DataFile::CollectionObjectLoader<SequenceTemplate>
	{
	public:
		Loader(SequenceTemplate&, DataFile::Collection&);
		/// Without a collection only what needs no lookup can be read.
		Loader(SequenceTemplate&, DataFile::Collection*);

	protected:
		void init_actions() override;

	private:
		void clear();
		void effect(const std::string&);
		void multisample(unsigned);
		void multisample_range(unsigned, unsigned);
		void postprocessor();
		void postprocessor_slot(const std::string&);
		void renderable(const std::string&);
		void renderable_named(const std::string&, const std::string&);
		void sequence(const std::string&, const std::string&);
		void step(const std::string&, const std::string&);
	};

	/// Reads a "clear" block.
	class ClearLoader: public DataFile::ObjectLoader<SequenceTemplate>
	{
	public:
		explicit ClearLoader(SequenceTemplate&);

	protected:
		void init_actions() override;

	private:
		void color(float, float, float, float);
		void depth(float);
		void stencil(int);
	};

	/// Reads a "sequence" block: bindings of the nested template's slots.
	class SequenceLoader: public DataFile::ObjectLoader<Renderable>
	{
	public:
		explicit SequenceLoader(Renderable&);

	protected:
		void init_actions() override;

	private:
		void renderable(const std::string&, const std::string&);
	};

private:
	bool hdr = false;
	unsigned required_multisample = 0;
	unsigned max_multisample = 0;
	std::vector<Renderable> renderables;
	std::vector<Step> steps;
	std::vector<PostProcessorEntry> postprocessors;
	bool clear_enabled = false;
	std::vector<Color> clear_colors;
	float clear_depth = 1.0f;
	int clear_stencil = 0;

public:
	SequenceTemplate() = default;
	SequenceTemplate(SequenceTemplate&&) = default;
	SequenceTemplate& operator=(SequenceTemplate&&) = default;

	bool get_hdr() const { return hdr; }
	unsigned get_required_multisample() const { return required_multisample; }
	unsigned get_maximum_multisample() const { return max_multisample; }
	const std::vector<Renderable>& get_renderables() const { return renderables; }
	const std::vector<Step>& get_steps() const { return steps; }
	const std::vector<PostProcessorEntry>& get_postprocessors() const { return postprocessors; }
	bool get_clear_enabled() const { return clear_enabled; }
	const std::vector<Color>& get_clear_colors() const { return clear_colors; }
	float get_clear_depth() const { return clear_depth; }
	int get_clear_stencil() const { return clear_stencil; }
};

} // namespace GL
} // namespace Qor

#endif
