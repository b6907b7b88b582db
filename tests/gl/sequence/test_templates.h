/*
 * Lets sequence tests load templates from text held in memory and watch what the resulting objects
 * do. A TemplateCollection registers the types, holds two logging renderables and turns text into
 * a SequenceTemplate through load. That text can name a test pass and a test effect, whose loaders
 * fill template fields and whose create methods build the runtime objects. Renderables write to a
 * vector supplied by the test, so calls on several of them can be checked in one common order.
 */
#ifndef QOR_TESTS_GL_SEQUENCE_TEST_TEMPLATES_H
#define QOR_TESTS_GL_SEQUENCE_TEST_TEMPLATES_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "datafile/derived_object_loader.h"
#include "gl/material/lighting.h"
#include "gl/render/renderable.h"
#include "gl/sequence/effect.h"
#include "gl/sequence/postprocessor.h"
#include "gl/sequence/sequence_template.h"

namespace QorTest {

/// A renderable that records what it is asked to do.
class LogRenderable: public Qor::GL::Renderable
{
public:
	std::string name;
	// Not owned; it must outlive the calls made on this object. While it is null, calls leave no
	// record, which is how the collection's mesh and floor start out.
	std::vector<std::string>* log = nullptr;

	explicit LogRenderable(const std::string& n = std::string(), std::vector<std::string>* l = nullptr): name(n), log(l) { }

	void setup_frame(Qor::GL::Renderer&) override { note("setup"); }
	void finish_frame() override { note("finish"); }
	// The tag is logged by its number, so an entry reads like "mesh render 5" and expectations
	// have to be built from the tag's id.
	void render(Qor::GL::Renderer&, Qor::GL::Tag t) override { note("render "+std::to_string(t.id)); }

	void note(const std::string& what) { if(log) log->push_back(name+" "+what); }
};

/// A pass that only remembers its size and value.
class SizePostProcessor: public Qor::GL::PostProcessor
{
public:
	unsigned width;
	unsigned height;
	float value;

	SizePostProcessor(unsigned w, unsigned h, float v): width(w), height(h), value(v) { }
	void render(Qor::GL::Renderer&, const Qor::GL::Texture2D&, const Qor::GL::Texture2D&) override { }
	void set_debug_name(const std::string&) override { }
};

struct SizeTemplate: Qor::GL::PostProcessor::Template
{
	class Loader: public Qor::DataFile::DerivedObjectLoader<SizeTemplate, Qor::GL::PostProcessor::Template::Loader>
	{
	public:
		explicit Loader(SizeTemplate& t): DerivedObjectLoader(t) { add("value", &SizeTemplate::value); }
	};

	float value = 0.0f;

	// The divisor comes from the base template. The result is cut to whole pixels: a width of 101
	// with a divisor of 2 gives 50.
	std::unique_ptr<Qor::GL::PostProcessor> create(unsigned w, unsigned h) const override
	{ return std::make_unique<SizePostProcessor>(w/size_divisor, h/size_divisor, value); }
};

/// An effect that marks what it wraps.
class WrapEffect: public Qor::GL::Effect
{
public:
	explicit WrapEffect(Qor::GL::Renderable& r): Effect(r) { }
	// Gives tests the wrapped object itself, so they can compare its address with the renderable
	// they put in the slot.
	Qor::GL::Renderable& get_content() const { return renderable; }
	void render(Qor::GL::Renderer& r, Qor::GL::Tag t) override { renderable.render(r, t); }
	void set_debug_name(const std::string&) override { }
};

struct WrapTemplate: Qor::GL::Effect::Template
{
	class Loader: public Qor::DataFile::DerivedObjectLoader<WrapTemplate, Qor::GL::Effect::Template::Loader>
	{
	public:
		Loader(WrapTemplate& t, Qor::DataFile::Collection& c): DerivedObjectLoader(t, c) { }
	};

	std::unique_ptr<Qor::GL::Effect> create(const std::map<std::string, Qor::GL::Renderable*>& slots) const override
	{
		// The content is picked from the slots by the base template, and the methods enabled in
		// the template are applied before the effect is handed over.
		auto effect = std::make_unique<WrapEffect>(get_content(slots, "WrapTemplate::create"));
		apply_enabled_methods(*effect);
		return effect;
	}
};

/// Registers "test_size" with the post-processors and "test_wrap" with the effects, once.
inline void register_test_templates()
{
	// The registries are shared by the whole program while each test builds its own collection, so
	// this flag keeps later collections from adding the same names again.
	static bool done = false;
	if(done)
		return;
	Qor::GL::PostProcessor::Template::get_registry().add_type<SizeTemplate>("test_size");
	Qor::GL::Effect::Template::get_registry().add_type<WrapTemplate>("test_wrap");
	done = true;
}

/// Templates from in-memory files, with two named renderables.
class TemplateCollection: public Qor::DataFile::Collection
{
public:
	Qor::DataFile::BuiltinSource files;
	// These point at objects the collection owns, so they are valid only as long as it lives.
	LogRenderable* mesh;
	LogRenderable* floor;

	TemplateCollection()
	{
		register_test_templates();
		add_type<Qor::GL::SequenceTemplate>().add_suffix(".seq").set_keyword("sequence");
		// There is no suffix here, since these objects are added by hand below; the base makes
		// them available where a Renderable is asked for.
		add_type<LogRenderable>().add_base<Qor::GL::Renderable>();
		add_type<Qor::GL::Lighting>().add_suffix(".lightn").set_keyword("lighting");
		files.add_object("sun.lightn", "");
		// Files may still be added after this, as load does for each text.
		add_source(files);
		auto m = std::make_unique<LogRenderable>("mesh");
		auto f = std::make_unique<LogRenderable>("floor");
		// The plain pointers are taken before the owners are moved into the collection, which
		// leaves m and f empty.
		mesh = m.get();
		floor = f.get();
		add("mesh", std::move(m));
		add("floor", std::move(f));
	}

	const Qor::GL::SequenceTemplate& load(const std::string& name, const char* text)
	{
		// The text has to be registered before get can find it under this name. Errors in it reach
		// the caller of load as exceptions.
		files.add_object(name, text);
		return get<Qor::GL::SequenceTemplate>(name);
	}
};

} // namespace QorTest

#endif
